// The preview window ("PrevCtl"): the prescan of the bed, the selection with
// its animated frame, zoom and rulers. A child of the main scan dialog.
#ifndef K240_UI_PREVIEW_WINDOW_H
#define K240_UI_PREVIEW_WINDOW_H

#include <windows.h>

#include "settings/scan_dialog_settings.h"

// Registers the window class "PrevCtl" of `module`. True when registered
// (also when it already was).
bool RegisterPreviewWindowClass(HINSTANCE module);
void UnregisterPreviewWindowClass(HINSTANCE module);

// Creates the preview window in `dialog` over the rectangle of the ruler
// placeholders, working on `settings` (stored in settings->previewWindow).
// Null when it cannot be created.
HWND CreatePreviewWindow(HWND dialog, ScanDialogSettings* settings);

#endif  // K240_UI_PREVIEW_WINDOW_H
