// The preview window ("PrevCtl"): the prescan of the bed, the selection with
// its animated frame, zoom and rulers. A child of the main scan dialog.
#ifndef K240_UI_PREVIEW_WINDOW_H
#define K240_UI_PREVIEW_WINDOW_H

#include <windows.h>

#include <cstdint>

#include "settings/scan_dialog_settings.h"

// A preview image: a movable block holding a 40-byte bitmap information
// header and 24-bit top-down pixels (negative height), the prescanned region
// in area units, the size of the pixel data and the lines received so far.
// UM_PREVIEWBAND carries a pointer to the descriptor of the raw image (every
// band of one prescan the same block, `lines` growing) and answers 1 when it
// took the block: the preview window then owns it and frees it on
// UM_PREVIEWRESET or when it is destroyed. A band answered 0 (a block that is
// no 24-bit image of the size its header gives) stays the sender's. A band
// is painted before the message returns, unless its wParam is non-zero: the
// sender has a further band at hand and the lines of both are painted
// together with that one.
// UM_GETRAWCROP and UM_GETPROCESSEDCROP return a new block the caller frees.
struct PreviewImage {
    HGLOBAL image;
    AreaRect rect;
    uint32_t byteSize;
    int32_t lines;
};

// Registers the window class "PrevCtl" of `module`. True when registered
// (also when it already was).
bool RegisterPreviewWindowClass(HINSTANCE module);
void UnregisterPreviewWindowClass(HINSTANCE module);

// Creates the preview window in `dialog` over the rectangle of the ruler
// placeholders, working on `settings` (stored in settings->previewWindow),
// and starts the selection animation. Null when it cannot be created.
HWND CreatePreviewWindow(HWND dialog, ScanDialogSettings* settings);

// Fits the scroll bars to the page at the current zoom and paper source.
void UpdatePreviewScrollBars(HWND preview);

// The processed image shown by the window (null when there is none), for
// the Image Quality page; valid until the next UM_PREVIEWBAND, UM_REPROCESS,
// UM_PREVIEWEND or UM_PREVIEWRESET.
const PreviewImage* PreviewProcessedImage(HWND preview);

#endif  // K240_UI_PREVIEW_WINDOW_H
