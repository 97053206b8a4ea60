// The selection on the preview: which drag a button press starts (hit
// tests), how a drag changes `area` or `previewArea`, and the rounding of
// both to 1/100 inch.
#ifndef K240_UI_PREVIEW_SELECTION_H
#define K240_UI_PREVIEW_SELECTION_H

#include <windows.h>

#include <cstdint>

#include "settings/scan_dialog_settings.h"
#include "ui/preview_geometry.h"

enum PreviewDragMode : int {
    kDragNone = 0,
    kDragMove = 1,         // move the area
    kDragDraw = 2,         // draw a new area
    kDragResize = 3,       // resize the area by edges or a corner
    kDragPreviewArea = 4,  // resize the preview area
};

// Edges being dragged.
constexpr int kEdgeLeft = 1;
constexpr int kEdgeTop = 2;
constexpr int kEdgeRight = 4;
constexpr int kEdgeBottom = 8;

// Pixels around a frame's edges that still grab it.
constexpr int kHitTolerance = 5;
// Smallest width and height of a dragged rectangle, in area units (0.4 inch).
constexpr int32_t kMinSelection = 480;
// Areas are kept on multiples of 1/100 inch.
constexpr int32_t kAreaGrid = 12;

struct PreviewDrag {
    int mode;
    int edges;
    POINT anchor;            // area units, for a move
    AreaRect startArea;      // the area when a move began
    AreaRect areaBeforeDraw; // restored when a new area stays too small
    bool pressedInCorner;    // the button went down in the ruler corner
};

// Edges of `frame` (client pixels) under `p`: a corner (two edges), one edge
// or 0, tested in the order bottom-right, top-right, bottom-left, top-left,
// right, bottom, left, top.
int FrameEdgesAt(const RECT& frame, POINT p);

// Starts a drag at client point `p`: resize the area, resize the preview
// area, move the area, draw a new area on the bed, or none. A new area starts
// as the point itself (kept in `settings->area`), dragged by its right and
// bottom edges.
PreviewDrag BeginPreviewDrag(ScanDialogSettings* settings, const AreaMapping& mapping, int32_t bedLength,
                             POINT p);

// Applies the pointer at `point` (area units) to the drag: edges never come
// closer than 480 units and stay on the bed, a move keeps the size and stops
// at the bed's sides; then both rectangles are rounded to the grid.
void ApplyPreviewDrag(PreviewDrag* drag, ScanDialogSettings* settings, POINT point, int32_t bedLength);

// Ends the drag: a new area smaller than 480 × 480 gives way to the old one.
void EndPreviewDrag(PreviewDrag* drag, ScanDialogSettings* settings);

// Rounds every coordinate down to a multiple of 12 area units.
void RoundToAreaGrid(AreaRect* rect);

#endif  // K240_UI_PREVIEW_SELECTION_H
