// The dialog's prescan: the preview region at 50 dpi in colour, read band by
// band into one image block that the preview window shows as it grows.
#ifndef K240_UI_PREVIEW_SCAN_H
#define K240_UI_PREVIEW_SCAN_H

#include <windows.h>

#include "settings/scan_dialog_settings.h"
#include "settings/scan_session.h"
#include "ui/scan_dialog_host.h"

// Called between bands; false ends the prescan as cancelled.
typedef bool (*PrescanPump)(void* context);

// False while a transfer's job holds the scan engine.
bool PrescanPossible();

// Runs the prescan of `settings->previewArea` into the preview window. On
// success the statistics are computed, previewAvailable set and 1 returned;
// on failure or cancel what arrived stays shown and 0 is returned.
int RunPreviewScan(ScanDialogSettings* settings, const ScanSession* session, const ScanDialogHost* host,
                   HWND qualityPage, PrescanPump pump, void* context);

#endif  // K240_UI_PREVIEW_SCAN_H
