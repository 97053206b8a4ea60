// State of the preview window, shared by its window procedure, painting,
// images and animation files. Attached at creation, released at WM_NCDESTROY.
#ifndef K240_UI_PREVIEW_WINDOW_STATE_H
#define K240_UI_PREVIEW_WINDOW_STATE_H

#include <windows.h>

#include "settings/scan_dialog_settings.h"
#include "ui/preview_geometry.h"
#include "ui/preview_rulers.h"
#include "ui/preview_selection.h"
#include "ui/preview_window.h"

struct PreviewState {
    ScanDialogSettings* settings;
    HINSTANCE module;
    int cornerWidth;
    int cornerHeight;
    // Read by the animation thread as well.
    volatile LONG scrollX;
    volatile LONG scrollY;
    PreviewImage raw;        // image null while there is none
    PreviewImage processed;
    int32_t shownLines;      // lines of the raw image painted so far
    AreaRect prescanArea;    // last UM_SETPRESCANAREA, initially empty
    PreviewDrag drag;
    bool inverting;          // the area frame is drawn inverted during a drag
    bool framesShown;        // the preview-area frame is shown
    RulerGuides guides;
    RulerPictures pictures;
};

PreviewState* PreviewStateOf(HWND window);

// The layout of the window now (client size, corner, zoom and paper source).
PreviewLayout CurrentPreviewLayout(HWND window, const PreviewState& state);

// The selection frame in client pixels and the view; false without state.
// Safe on the animation thread while the window lives.
bool PreviewSelectionFrame(HWND window, RECT* frame, RECT* view);

#endif  // K240_UI_PREVIEW_WINDOW_STATE_H
