// What the scan dialog needs from the session that opens it: the module, the
// announcement of a scan, the close request, and the marks around a prescan.
// The session fills it when it opens the dialog.
#ifndef K240_UI_SCAN_DIALOG_HOST_H
#define K240_UI_SCAN_DIALOG_HOST_H

#include <windows.h>

#include <cstdint>

#include "device/scan_engine.h"
#include "settings/scan_dialog_settings.h"
#include "settings/scan_session.h"

struct ScanDialogHost {
    HINSTANCE module;  // templates, texts and pictures
    // Scan pressed: the settings, the unprocessed preview crop (may be null,
    // stays the dialog's) and the show-progress flag.
    void (*announceTransferReady)(const ScanDialogSettings* settings, HGLOBAL preview, int showProgress);
    // The user asked to close the dialog.
    void (*requestClose)();

    // Marks around the prescan, which runs through the acquisition: the
    // coming scan is a preview, and a prescan is running.
    void (*markComingScanIsPreview)(int preview);
    void (*markPreviewRunning)(int running);
    // The prescan itself: `lines` top-down lines of `lineBytes` into
    // `pixels`, `onBand` after each band (the acquisition's AcquirePreview).
    ScanResult (*acquirePreview)(ScanSession* scratch, uint8_t* pixels, uint32_t lineBytes, int32_t lines,
                                 void (*onBand)(void* ctx, int32_t firstLine, int32_t count), void* ctx);
};

#endif  // K240_UI_SCAN_DIALOG_HOST_H
