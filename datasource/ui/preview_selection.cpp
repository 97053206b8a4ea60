// Hit tests and drags of the preview's selection.
#include "ui/preview_selection.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Within kHitTolerance pixels either side, both ends included.
bool Near(LONG a, LONG b) { return std::abs(a - b) <= kHitTolerance; }

bool Inside(const RECT& r, POINT p) { return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom; }

void DragEdges(AreaRect* r, int edges, POINT p, int32_t bedLength)
{
    // Each dragged edge follows the pointer but stays kMinSelection from the opposite edge, then
    // is clamped to the bed, which wins: with right at 300, dragging left gives max(0, -180) = 0,
    // a width of only 300.
    if (edges & kEdgeLeft) r->left = std::max<int32_t>(0, std::min<int32_t>(p.x, r->right - kMinSelection));
    if (edges & kEdgeRight) r->right = std::min<int32_t>(kBedWidth, std::max<int32_t>(p.x, r->left + kMinSelection));
    if (edges & kEdgeTop) r->top = std::max<int32_t>(0, std::min<int32_t>(p.y, r->bottom - kMinSelection));
    if (edges & kEdgeBottom) r->bottom = std::min<int32_t>(bedLength, std::max<int32_t>(p.y, r->top + kMinSelection));
}

// While a new area is drawn the dragged edge changes sides when the pointer
// crosses the opposite one; the old opposite edge becomes the fixed one.
void SwapCrossedEdges(PreviewDrag* drag, AreaRect* r, POINT p)
{
    if ((drag->edges & kEdgeRight) && p.x < r->left) {
        r->right = r->left;
        drag->edges = (drag->edges & ~kEdgeRight) | kEdgeLeft;
    } else if ((drag->edges & kEdgeLeft) && p.x > r->right) {
        r->left = r->right;
        drag->edges = (drag->edges & ~kEdgeLeft) | kEdgeRight;
    }
    if ((drag->edges & kEdgeBottom) && p.y < r->top) {
        r->bottom = r->top;
        drag->edges = (drag->edges & ~kEdgeBottom) | kEdgeTop;
    } else if ((drag->edges & kEdgeTop) && p.y > r->bottom) {
        r->top = r->bottom;
        drag->edges = (drag->edges & ~kEdgeTop) | kEdgeBottom;
    }
}

// Moves by the pointer's offset from the anchor; at a side of the bed the
// area stops and the anchor follows the pointer, so moving back responds at once.
void MoveArea(PreviewDrag* drag, AreaRect* r, POINT p, int32_t bedLength)
{
    const AreaRect& s = drag->startArea;
    // Clamps use the start area, not the current one: a start left of 100 and a pointer 300 left
    // of the anchor give dx = -100, and the anchor moves 200 left with the pointer.
    int32_t dx = p.x - drag->anchor.x;
    int32_t dy = p.y - drag->anchor.y;
    if (s.left + dx < 0) {
        dx = -s.left;
        drag->anchor.x = p.x - dx;
    } else if (s.right + dx > kBedWidth) {
        dx = kBedWidth - s.right;
        drag->anchor.x = p.x - dx;
    }
    if (s.top + dy < 0) {
        dy = -s.top;
        drag->anchor.y = p.y - dy;
    } else if (s.bottom + dy > bedLength) {
        dy = bedLength - s.bottom;
        drag->anchor.y = p.y - dy;
    }
    *r = {s.left + dx, s.top + dy, s.right + dx, s.bottom + dy};
}

}  // namespace

int FrameEdgesAt(const RECT& f, POINT p)
{
    // Corners are tested first, so a point near two edges grabs both; a single edge needs the
    // point strictly between the other two sides.
    if (Near(p.x, f.right) && Near(p.y, f.bottom)) return kEdgeRight | kEdgeBottom;
    if (Near(p.x, f.right) && Near(p.y, f.top)) return kEdgeRight | kEdgeTop;
    if (Near(p.x, f.left) && Near(p.y, f.bottom)) return kEdgeLeft | kEdgeBottom;
    if (Near(p.x, f.left) && Near(p.y, f.top)) return kEdgeLeft | kEdgeTop;
    if (Near(p.x, f.right) && f.top < p.y && p.y < f.bottom) return kEdgeRight;
    if (Near(p.y, f.bottom) && f.left < p.x && p.x < f.right) return kEdgeBottom;
    if (Near(p.x, f.left) && f.top < p.y && p.y < f.bottom) return kEdgeLeft;
    if (Near(p.y, f.top) && f.left < p.x && p.x < f.right) return kEdgeTop;
    return 0;
}

PreviewDrag BeginPreviewDrag(ScanDialogSettings* settings, const AreaMapping& mapping, int32_t bedLength, POINT p)
{
    PreviewDrag drag = {};
    const RECT area = mapping.ToClient(settings->area);
    // The area's frame wins over the preview area's where they overlap; both frames are hit-tested
    // in client pixels, the bed in area units.
    if (int edges = FrameEdgesAt(area, p)) {
        drag.mode = kDragResize;
        drag.edges = edges;
        return drag;
    }
    if (int edges = FrameEdgesAt(mapping.ToClient(settings->previewArea), p)) {
        drag.mode = kDragPreviewArea;
        drag.edges = edges;
        return drag;
    }
    const POINT at = mapping.ToArea(p.x, p.y);
    if (Inside(area, p)) {
        drag.mode = kDragMove;
        drag.anchor = at;
        drag.startArea = settings->area;
        return drag;
    }
    // A press on neither frame nor inside the area, but on the bed, starts a new area; outside the
    // bed the zeroed drag (kDragNone) is returned.
    if (0 <= at.x && at.x <= kBedWidth && 0 <= at.y && at.y <= bedLength) {
        drag.mode = kDragDraw;
        drag.areaBeforeDraw = settings->area;
        settings->area = {at.x, at.y, at.x, at.y};
        drag.edges = kEdgeRight | kEdgeBottom;
    }
    return drag;
}

void ApplyPreviewDrag(PreviewDrag* drag, ScanDialogSettings* settings, POINT point, int32_t bedLength)
{
    AreaRect* r = drag->mode == kDragPreviewArea ? &settings->previewArea : &settings->area;
    switch (drag->mode) {
    case kDragMove:
        MoveArea(drag, r, point, bedLength);
        break;
    case kDragDraw:
        // Swapping first makes the pointer's side the dragged edge before DragEdges moves it.
        SwapCrossedEdges(drag, r, point);
        DragEdges(r, drag->edges, point, bedLength);
        break;
    case kDragResize:
    case kDragPreviewArea:
        DragEdges(r, drag->edges, point, bedLength);
        break;
    // No drag: nothing is changed or rounded.
    default:
        return;
    }
    // Rounding down keeps the 480 gap, as 480 is a multiple of 12: edges at 13 and 493 become 12
    // and 492.
    RoundToAreaGrid(&settings->area);
    RoundToAreaGrid(&settings->previewArea);
}

void EndPreviewDrag(PreviewDrag* drag, ScanDialogSettings* settings)
{
    if (drag->mode == kDragDraw) {
        const AreaRect& a = settings->area;
        // Both sides stay under 480 when no move was applied after the press, the area still being
        // the pressed point; otherwise ApplyPreviewDrag widens a draw to 480 unless the bed's edge
        // stops it.
        if (a.right - a.left < kMinSelection && a.bottom - a.top < kMinSelection) settings->area = drag->areaBeforeDraw;
    }
    *drag = PreviewDrag{};
}

// Negative values go to 0, others down to a multiple of 12: 1535 becomes 127 × 12 = 1524.
void RoundToAreaGrid(AreaRect* rect)
{
    // Coordinates on the bed are never negative: division rounds down.
    auto down = [](int32_t v) { return v < 0 ? 0 : v / kAreaGrid * kAreaGrid; };
    rect->left = down(rect->left);
    rect->top = down(rect->top);
    rect->right = down(rect->right);
    rect->bottom = down(rect->bottom);
}
