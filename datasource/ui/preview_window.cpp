// The preview window: creation, the window procedure and its On... handlers
// for painting, the mouse (selection and zoom), scrolling and the private
// messages of the scan dialog.
#include "ui/preview_window.h"

#include <algorithm>
#include <new>

#include "resources/ids_preview.h"
#include "ui/dialog_messages.h"
#include "ui/preview_animation.h"
#include "ui/preview_images.h"
#include "ui/preview_window_state.h"

namespace {

// Class name used by registration, unregistration and CreatePreviewWindow alike; because
// registration first checks GetClassInfoA, calling it again for the same module is harmless.
const char kClassName[] = "PrevCtl";

// Controls of the main dialog the preview works with.
constexpr int kSelectButton = 1152;
// The zoom-in and zoom-out buttons. ZoomAt moves focus away from either one to the select button
// when the zoom reaches a limit.
constexpr int kZoomInButton = 1153;
constexpr int kZoomOutButton = 1154;
// Corner size in pixels, used only when the dialog has no IDC_RULER_CORNER control to measure.
constexpr int kDefaultCorner = 20;
// Zoom runs from 100 to 800 percent in steps of 100, giving eight levels. OnCreate resets an
// out-of-range stored zoom to 100.
constexpr int kMinZoom = 100;
constexpr int kMaxZoom = 800;
constexpr int kZoomStep = 100;

// PtInRect counts the left and top edges as inside but not the right and bottom edges.
bool InRect(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

// Setting cbSize is required before GetScrollInfo or SetScrollInfo will accept the structure.
SCROLLINFO ScrollInfoFor(UINT mask)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = mask;
    return info;
}

// The coordinates are cast through short so that positions left of or above the window stay
// negative while the mouse is captured. For example, 0xFFF6 becomes -10 rather than 65526.
POINT PointOf(LPARAM lParam)
{
    POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return p;
}

// ---- painting --------------------------------------------------------------

void DrawInvertedAreaFrame(HDC dc, const PreviewState& s, const PreviewLayout& layout)
{
    // The frame is drawn with R2_NOT, so drawing it twice at the same place restores the pixels.
    // DrawDragFrame relies on this to erase and redraw the frame.
    const AreaMapping map(layout, s.scrollX, s.scrollY);
    const RECT f = map.ToClient(s.settings->area);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, layout.view.left, layout.view.top, layout.view.right, layout.view.bottom);
    SetROP2(dc, R2_NOT);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Rectangle leaves out the right and bottom edges, so +1 puts the frame on the pixels at
    // f.right and f.bottom.
    Rectangle(dc, f.left, f.top, f.right + 1, f.bottom + 1);
    RestoreDC(dc, saved);
}

void DrawPreviewAreaFrame(HDC dc, const PreviewState& s, const PreviewLayout& layout)
{
    const AreaMapping map(layout, s.scrollX, s.scrollY);
    const RECT f = map.ToClient(s.settings->previewArea);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, layout.view.left, layout.view.top, layout.view.right, layout.view.bottom);
    // The pen is deleted only after RestoreDC has deselected it, because a pen still selected into
    // a DC should not be deleted.
    HPEN pen = CreatePen(PS_SOLID, 2, kGuideColour);
    // XOR with the guide colour also undoes itself when drawn twice, which lets this frame be
    // erased the same way as the inverted one.
    SetROP2(dc, R2_XORPEN);
    SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, f.left, f.top, f.right + 1, f.bottom + 1);
    RestoreDC(dc, saved);
    DeleteObject(pen);
}

// Stretches only the image rows under the clip box, so that a band repaints
// its strip and not the whole image again.
void StretchRows(HDC dc, const RECT& r, const uint8_t* block, int32_t width, int32_t lines)
{
    RECT clip;
    const long height = r.bottom - r.top;
    // Stops when nothing is clipped in or the target rectangle is empty. The height check also
    // prevents the divisions below from dividing by zero.
    if (GetClipBox(dc, &clip) == NULLREGION || height <= 0 || r.right <= r.left) return;
    int32_t first = 0, last = lines;
    // Maps the clip top to an image row, with one row of margin. For example, with r.top 0, height
    // 200, 100 lines and clip.top 50, first is 50*100/200-1 = 24.
    if (clip.top > r.top) first = static_cast<int32_t>(static_cast<long long>(clip.top - r.top) * lines / height) - 1;
    if (clip.bottom < r.bottom)
        last = static_cast<int32_t>((static_cast<long long>(clip.bottom - r.top) * lines + height - 1) / height) + 1;
    first = std::max<int32_t>(0, first);
    last = std::min(lines, last);
    if (first >= last) return;
    // A copy of the header is changed to describe only the strip. The negative height keeps the
    // rows top-down.
    BITMAPINFOHEADER rows = *reinterpret_cast<const BITMAPINFOHEADER*>(block);
    rows.biHeight = -(last - first);
    // A size of zero makes GDI work the size out from width and height instead of using the full
    // image's size.
    rows.biSizeImage = 0;
    // Rows of 24-bit pixels are padded to four bytes. For example, width 101 gives 303 bytes,
    // rounded up to 304.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    // The strip's destination edges use the same row-to-pixel scale as the whole image, so strips
    // painted by separate bands meet without gaps.
    const int top = r.top + static_cast<int>(static_cast<long long>(first) * height / lines);
    const int bottom = r.top + static_cast<int>(static_cast<long long>(last) * height / lines);
    // The source pointer skips the 40-byte header and the rows before first, so the source y is 0.
    StretchDIBits(dc, r.left, top, r.right - r.left, bottom - top, 0, 0, width, last - first,
                  block + 40 + size_t(first) * stride, reinterpret_cast<const BITMAPINFO*>(&rows), DIB_RGB_COLORS,
                  SRCCOPY);
}

void DrawView(HDC dc, const PreviewState& s, const PreviewLayout& layout)
{
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, layout.view.left, layout.view.top, layout.view.right, layout.view.bottom);
    int32_t width, lines;
    if (PreviewImageSize(s.processed, &width, &lines)) {
        const AreaMapping map(layout, s.scrollX, s.scrollY);
        const RECT r = map.ToClient(s.processed.rect);
        const uint8_t* block = static_cast<const uint8_t*>(GlobalLock(s.processed.image));
        if (block) {
            SetStretchBltMode(dc, HALFTONE);
            SetBrushOrgEx(dc, 0, 0, nullptr);
            StretchRows(dc, r, block, width, lines);
            GlobalUnlock(s.processed.image);
            // Excludes the image so that the white fill below covers only the view around it.
            ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
        }
    }
    FillRect(dc, &layout.view, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The clip is restored before the frames are drawn, because each frame function sets its own
    // clip to the view.
    RestoreDC(dc, saved);
    // The frames are drawn last, over the image, using the same self-erasing raster operations as
    // the drag.
    if (s.inverting) DrawInvertedAreaFrame(dc, s, layout);
    if (s.framesShown) DrawPreviewAreaFrame(dc, s, layout);
}

bool Touches(const RECT& a, const RECT& b)
{
    RECT both;
    return IntersectRect(&both, &a, &b) != FALSE;
}

// Paints the parts of the window that meet `update`.
void PaintAll(HWND window, HDC dc, const PreviewState& s, const RECT& update)
{
    // The layout is computed on every paint from the current client size, zoom and paper source.
    const PreviewLayout layout = CurrentPreviewLayout(window, s);
    if (Touches(update, layout.corner)) DrawRulerCorner(dc, layout, s.settings->displayUnit, s.pictures);
    if (Touches(update, layout.horizontalRuler) || Touches(update, layout.verticalRuler))
        DrawRulers(dc, layout, *s.settings, s.scrollX, s.scrollY, s.pictures, s.guides);
    if (Touches(update, layout.view)) DrawView(dc, s, layout);
}

void OnPaint(HWND window, PreviewState* s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // When BeginPaint fails, the function returns without calling EndPaint.
    if (!dc) return;
    PaintAll(window, dc, *s, ps.rcPaint);
    EndPaint(window, &ps);
}

void RepaintView(HWND window, const PreviewState& s, bool erase, bool now)
{
    const PreviewLayout layout = CurrentPreviewLayout(window, s);
    // With RDW_UPDATENOW the view is painted before the function returns, rather than at the next
    // WM_PAINT.
    RedrawWindow(window, &layout.view, nullptr,
                 RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | (now ? RDW_UPDATENOW : 0));
}

// Repaints the lines that arrived since `shown` lines were painted (all of
// the view when the band does not say), at once (`now`: the prescan runs on
// this thread) or with the next band's.
void RepaintBand(HWND window, PreviewState* s, int32_t shown, bool now)
{
    const UINT update = RDW_INVALIDATE | (now ? RDW_UPDATENOW : 0);
    int32_t width, lines;
    const PreviewLayout layout = CurrentPreviewLayout(window, *s);
    // The whole view is repainted and the count reset when the size cannot be read, when no new
    // lines came, or when the count exceeds the header's height.
    if (!PreviewImageSize(s->processed, &width, &lines) || s->processed.lines <= shown ||
        s->processed.lines > lines) {
        s->shownLines = 0;
        RedrawWindow(window, &layout.view, nullptr, update);
        return;
    }
    const AreaRect& a = s->processed.rect;
    // Line counts are mapped proportionally onto the image rectangle in area units. For example,
    // with top 0, bottom 1000, 500 lines, shown 100 and 150 received, from is 200 and to is 300.
    const int32_t from = a.top + static_cast<int32_t>(static_cast<long long>(shown) * (a.bottom - a.top) / lines);
    const int32_t to =
        a.top + static_cast<int32_t>(static_cast<long long>(s->processed.lines) * (a.bottom - a.top) / lines);
    const AreaMapping map(layout, s->scrollX, s->scrollY);
    RECT strip = map.ToClient(AreaRect{a.left, from, a.right, to});
    // Two pixels of margin cover rounding in the mapping and the one-row margin that StretchRows
    // paints.
    InflateRect(&strip, 2, 2);
    IntersectRect(&strip, &strip, &layout.view);
    // Recorded so that the next band, and UM_PREVIEWEND, know how many lines are already on
    // screen.
    s->shownLines = s->processed.lines;
    RedrawWindow(window, &strip, nullptr, update);
}

// ---- guides on the rulers --------------------------------------------------

void InvalidateGuides(HWND window, const PreviewLayout& layout, const RulerGuides& g)
{
    // Each guide is a one-pixel column in the horizontal ruler and a one-pixel row in the vertical
    // ruler. FALSE leaves the background unerased.
    for (int i = 0; i < g.count; ++i) {
        RECT h = {g.x[i], layout.horizontalRuler.top, g.x[i] + 1, layout.horizontalRuler.bottom};
        RECT v = {layout.verticalRuler.left, g.y[i], layout.verticalRuler.right, g.y[i] + 1};
        InvalidateRect(window, &h, FALSE);
        InvalidateRect(window, &v, FALSE);
    }
}

void MoveGuides(HWND window, PreviewState* s, const PreviewLayout& layout, const RulerGuides& next)
{
    // Both the old and the new positions are invalidated, so the rulers repaint to remove the old
    // guides and draw the new ones from s->guides.
    InvalidateGuides(window, layout, s->guides);
    s->guides = next;
    InvalidateGuides(window, layout, s->guides);
}

RulerGuides GuidesAtArea(const PreviewState& s, const PreviewLayout& layout)
{
    const AreaMapping map(layout, s.scrollX, s.scrollY);
    const RECT f = map.ToClient(s.settings->area);
    // Two guides on each ruler, at the edges of the selection area in client pixels.
    RulerGuides g = {2, {f.left, f.right}, {f.top, f.bottom}};
    return g;
}

// ---- cursor ----------------------------------------------------------------

HCURSOR CursorAt(const PreviewState& s, const PreviewLayout& layout, POINT p)
{
    // Returns null in the ruler corner, so the callers do not call SetCursor there.
    if (InRect(layout.corner, p)) return nullptr;
    // Tool 1 is zoom in and tool 2 is zoom out, which matches the direction chosen in ZoomAt.
    if (s.settings->previewTool == 1) return LoadCursorA(s.module, MAKEINTRESOURCEA(IDC_CURSOR_ZOOMIN));
    if (s.settings->previewTool == 2) return LoadCursorA(s.module, MAKEINTRESOURCEA(IDC_CURSOR_ZOOMOUT));
    const AreaMapping map(layout, s.scrollX, s.scrollY);
    const RECT area = map.ToClient(s.settings->area);
    // The selection area's edges are tested first, so they take precedence where the preview-area
    // frame is also near the pointer.
    int edges = FrameEdgesAt(area, p);
    if (!edges) edges = FrameEdgesAt(map.ToClient(s.settings->previewArea), p);
    LPCSTR shape = nullptr;
    switch (edges) {
    case kEdgeLeft | kEdgeTop:
    case kEdgeRight | kEdgeBottom:
        shape = IDC_SIZENWSE;
        break;
    case kEdgeRight | kEdgeTop:
    case kEdgeLeft | kEdgeBottom:
        shape = IDC_SIZENESW;
        break;
    case kEdgeLeft:
    case kEdgeRight:
        shape = IDC_SIZEWE;
        break;
    case kEdgeTop:
    case kEdgeBottom:
        shape = IDC_SIZENS;
        break;
    default:
        // Inside the area but away from its edges, the move cursor is shown.
        if (InRect(area, p)) shape = IDC_SIZEALL;
    }
    if (shape) return LoadCursorA(nullptr, shape);
    HCURSOR select = LoadCursorA(s.module, MAKEINTRESOURCEA(IDC_CURSOR_SELECT));
    // Falls back to the arrow when the module's select cursor cannot be loaded.
    return select ? select : LoadCursorA(nullptr, IDC_ARROW);
}

void UpdateCursor(HWND window, const PreviewState& s)
{
    POINT p;
    if (!GetCursorPos(&p) || !ScreenToClient(window, &p)) return;
    RECT client;
    GetClientRect(window, &client);
    // Does nothing when the pointer lies outside the client area.
    if (!InRect(client, p)) return;
    if (HCURSOR cursor = CursorAt(s, CurrentPreviewLayout(window, s), p)) SetCursor(cursor);
}

// ---- zoom ------------------------------------------------------------------

void SetScrollPosition(HWND window, PreviewState* s, int bar, int position)
{
    SCROLLINFO info = ScrollInfoFor(SIF_ALL);
    // If the scroll information cannot be read, the range is treated as empty, which forces the
    // position to 0.
    if (!GetScrollInfo(window, bar, &info)) info.nMax = info.nMin = 0, info.nPage = 0;
    // The highest position leaves one full page in view. For example, nMax 999 and nPage 400 give
    // 600.
    const int highest = std::max(0, info.nMax - static_cast<int>(info.nPage) + 1);
    if (info.nPage == 0 || info.nMax <= 0) position = 0;
    position = std::max(0, std::min(position, highest));
    SetScrollPos(window, bar, position, TRUE);
    // The clamped position is stored, so painting and the animation thread use the same offset as
    // the bar.
    if (bar == SB_HORZ) s->scrollX = position;
    else s->scrollY = position;
}

void ZoomAt(HWND window, PreviewState* s, POINT p)
{
    ScanDialogSettings* settings = s->settings;
    const PreviewLayout before = CurrentPreviewLayout(window, *s);
    // Records the bed point under the pointer, in area units, before the zoom changes the scale.
    const POINT bed = AreaMapping(before, s->scrollX, s->scrollY).ToArea(p.x, p.y);
    int zoom = settings->zoomPercent;
    // Tool 1 steps up and any other tool steps down, clamped to 100 to 800.
    zoom = settings->previewTool == 1 ? std::min(kMaxZoom, zoom + kZoomStep) : std::max(kMinZoom, zoom - kZoomStep);
    settings->zoomPercent = static_cast<int16_t>(zoom);
    InvalidateRect(window, nullptr, TRUE);
    HWND dialog = GetParent(window);
    SendMessageA(dialog, UM_REFRESH, 0, 0);
    // The scroll ranges are set for the new page size before the positions, because
    // SetScrollPosition clamps to those ranges.
    UpdatePreviewScrollBars(window);
    // Keep the bed point under the pointer where it was.
    const PreviewLayout after = CurrentPreviewLayout(window, *s);
    const long pageWidth = after.page.right - after.page.left;
    const long pageHeight = after.page.bottom - after.page.top;
    // Puts the bed point back under the pointer. For example, with page width 2000, bed.x at half
    // of kBedWidth (1000 pixels), view.left 20 and p.x 320, the position is 700.
    SetScrollPosition(window, s, SB_HORZ,
                      static_cast<int>(pageWidth * bed.x / kBedWidth + after.view.left - p.x));
    SetScrollPosition(window, s, SB_VERT,
                      static_cast<int>(pageHeight * bed.y / after.bedLength + after.view.top - p.y));
    // At either zoom limit the tool returns to select (0). Focus moves to the select button only
    // if it was on a zoom button or on no control.
    if (zoom == kMinZoom || zoom == kMaxZoom) {
        settings->previewTool = 0;
        HWND select = GetDlgItem(dialog, kSelectButton);
        if (select) InvalidateRect(select, nullptr, TRUE);
        HWND focus = GetFocus();
        if (select && (!focus || focus == GetDlgItem(dialog, kZoomInButton) ||
                       focus == GetDlgItem(dialog, kZoomOutButton)))
            SetFocus(select);
        // The cursor is updated at once instead of waiting for the next mouse move.
        UpdateCursor(window, *s);
    }
}

// ---- selection -------------------------------------------------------------

void DrawDragFrame(HWND window, const PreviewState& s, const PreviewLayout& layout)
{
    HDC dc = GetDC(window);
    if (!dc) return;
    // A drag of the preview area draws only its own frame, and only while frames are shown. Other
    // drags draw the inverted area frame.
    if (s.drag.mode == kDragPreviewArea) {
        if (s.framesShown) DrawPreviewAreaFrame(dc, s, layout);
    } else if (s.inverting) {
        DrawInvertedAreaFrame(dc, s, layout);
    }
    ReleaseDC(window, dc);
}

// Ends a drag of any mode; `restart` brings the animation back after a drag of the area.
void FinishDrag(HWND window, PreviewState* s, bool restart)
{
    // Read before EndPreviewDrag is called on s->drag. The modes from kDragMove to kDragResize are
    // the drags of the selection area.
    const bool areaDrag = s->drag.mode >= kDragMove && s->drag.mode <= kDragResize;
    EndPreviewDrag(&s->drag, s->settings);
    if (areaDrag) {
        // Clears the inverted drawing so the repaint shows the frame normally.
        s->inverting = false;
        if (restart) StartSelectionAnimation();
        RepaintView(window, *s, false, false);
    }
    if (GetCapture() == window) ReleaseCapture();
}

void OnButtonDown(HWND window, PreviewState* s, POINT p)
{
    const PreviewLayout layout = CurrentPreviewLayout(window, *s);
    // A press in the corner only captures the mouse. OnButtonUp counts it as a click only if the
    // button is released inside the corner.
    if (InRect(layout.corner, p)) {
        s->drag = PreviewDrag{};
        s->drag.pressedInCorner = true;
        SetCapture(window);
        return;
    }
    // Presses outside the view, on the rulers, are ignored.
    if (!InRect(layout.view, p)) return;
    // With a zoom tool, a click zooms at the point and starts no drag.
    if (s->settings->previewTool == 1 || s->settings->previewTool == 2) {
        ZoomAt(window, s, p);
        return;
    }
    const AreaMapping map(layout, s->scrollX, s->scrollY);
    s->drag = BeginPreviewDrag(s->settings, map, layout.bedLength, p);
    if (s->drag.mode >= kDragMove && s->drag.mode <= kDragResize) {
        // Stops the animation and repaints the view synchronously with the inverted frame, before
        // the first erase-and-redraw pair in OnMouseMove.
        StopSelectionAnimation();
        s->inverting = true;
        RepaintView(window, *s, false, true);
        // During a move, the ruler guides follow the area's edges instead of the pointer.
        if (s->drag.mode == kDragMove) MoveGuides(window, s, layout, GuidesAtArea(*s, layout));
    }
    // Captures the mouse only when BeginPreviewDrag started a drag.
    if (s->drag.mode != kDragNone) SetCapture(window);
}

void OnMouseMove(HWND window, PreviewState* s, POINT p)
{
    const PreviewLayout layout = CurrentPreviewLayout(window, *s);
    const int mode = s->drag.mode;
    if (mode == kDragNone) {
        // No guides are shown while a corner press is held.
        if (s->drag.pressedInCorner) return;
        RulerGuides next = {};
        // Shows one guide at the pointer while it is over the view. An empty set clears the guides
        // when the pointer is elsewhere.
        if (InRect(layout.view, p)) next = RulerGuides{1, {p.x, 0}, {p.y, 0}};
        MoveGuides(window, s, layout, next);
        return;
    }
    const POINT at = AreaMapping(layout, s->scrollX, s->scrollY).ToArea(p.x, p.y);
    // The first call erases the frame at its old place. The second, after ApplyPreviewDrag, draws
    // it at the new place.
    DrawDragFrame(window, *s, layout);
    ApplyPreviewDrag(&s->drag, s->settings, at, layout.bedLength);
    DrawDragFrame(window, *s, layout);
    if (mode == kDragMove) MoveGuides(window, s, layout, GuidesAtArea(*s, layout));
    // The dialog's readout is updated for every drag except one of the preview area.
    if (mode != kDragPreviewArea) SendMessageA(GetParent(window), UM_UPDATEREADOUT, 0, 0);
}

void OnButtonUp(HWND window, PreviewState* s, POINT p)
{
    if (s->drag.pressedInCorner) {
        s->drag = PreviewDrag{};
        if (GetCapture() == window) ReleaseCapture();
        // The corner acts as a button. The command is posted, so the dialog handles it after this
        // message returns.
        if (InRect(CurrentPreviewLayout(window, *s).corner, p))
            PostMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(IDC_RULER_CORNER, 0), 0);
        return;
    }
    FinishDrag(window, s, true);
}

// ---- scrolling -------------------------------------------------------------

void OnScroll(HWND window, PreviewState* s, int bar, int code)
{
    SCROLLINFO info = ScrollInfoFor(SIF_ALL);
    if (!GetScrollInfo(window, bar, &info)) return;
    const int page = static_cast<int>(info.nPage);
    int position = info.nPos;
    switch (code) {
    // A line step is a third of the visible page.
    case SB_LINEUP: position -= page / 3; break;
    case SB_LINEDOWN: position += page / 3; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = info.nMin; break;
    // SetScrollPosition clamps this to nMax-nPage+1.
    case SB_BOTTOM: position = info.nMax; break;
    // The whole window is repainted once scrolling ends.
    case SB_ENDSCROLL: InvalidateRect(window, nullptr, TRUE); return;
    default: return;
    }
    const int old = bar == SB_HORZ ? s->scrollX : s->scrollY;
    SetScrollPosition(window, s, bar, position);
    const int now = bar == SB_HORZ ? s->scrollX : s->scrollY;
    // When the clamped position did not change, nothing is scrolled.
    if (now == old) return;
    // The view and the ruler along the bar move together; the rest stays.
    const PreviewLayout layout = CurrentPreviewLayout(window, *s);
    RECT moving = layout.view;
    // A horizontal scroll also moves the horizontal ruler by extending the rectangle upward. A
    // vertical scroll extends it leftward to include the vertical ruler.
    if (bar == SB_HORZ) moving.top = layout.horizontalRuler.top;
    else moving.left = layout.verticalRuler.left;
    // The content moves opposite to the position. For example, a position increased by 30 shifts
    // the pixels 30 left or up.
    ScrollWindowEx(window, bar == SB_HORZ ? old - now : 0, bar == SB_VERT ? old - now : 0, &moving, &moving,
                   nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
    // The stored guides are cleared because their client positions no longer match the scrolled
    // content.
    s->guides = RulerGuides{};
    // Paints the exposed strip at once.
    UpdateWindow(window);
}

// ---- lifetime --------------------------------------------------------------

PreviewState* OnCreate(HWND window, const CREATESTRUCTA* create)
{
    ScanDialogSettings* settings = static_cast<ScanDialogSettings*>(create->lpCreateParams);
    // Without settings, no state is created and WM_NCCREATE returns FALSE, which makes
    // CreateWindowEx fail.
    if (!settings) return nullptr;
    PreviewState* s = new (std::nothrow) PreviewState();
    if (!s) return nullptr;
    s->settings = settings;
    s->module = create->hInstance;
    s->cornerWidth = s->cornerHeight = kDefaultCorner;
    RECT corner;
    HWND cornerControl = GetDlgItem(create->hwndParent, IDC_RULER_CORNER);
    // The corner takes the client size of the dialog's corner placeholder when that control
    // exists.
    if (cornerControl && GetClientRect(cornerControl, &corner)) {
        s->cornerWidth = corner.right;
        s->cornerHeight = corner.bottom;
    }
    if (s->settings->zoomPercent < kMinZoom || s->settings->zoomPercent > kMaxZoom)
        s->settings->zoomPercent = kMinZoom;
    LoadRulerPictures(s->module, &s->pictures);
    // Stores the state that PreviewStateOf returns for every later message.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    return s;
}

void OnDestroy(HWND window, PreviewState* s)
{
    DetachSelectionAnimation();
    FreePreviewImage(&s->raw);
    FreePreviewImage(&s->processed);
    // Clears the settings' handle only if it still refers to this window.
    if (s->settings->previewWindow == window) s->settings->previewWindow = nullptr;
}

LRESULT OnPrivateMessage(HWND window, PreviewState* s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UM_PREVIEWRESET:
        FreePreviewImage(&s->raw);
        FreePreviewImage(&s->processed);
        s->shownLines = 0;
        return 0;
    case UM_PREVIEWBEGIN:
        StopSelectionAnimation();
        // A drag in progress is ended without restarting the animation, since a prescan is
        // starting.
        if (s->drag.mode != kDragNone || s->drag.pressedInCorner) FinishDrag(window, s, false);
        s->framesShown = false;
        s->inverting = false;
        // Erases the view so the old image disappears before the first band arrives.
        RepaintView(window, *s, true, false);
        return 0;
    case UM_PREVIEWBAND: {
        const PreviewImage* band = reinterpret_cast<const PreviewImage*>(lParam);
        if (!band) return 0;
        // The count of painted lines carries over only when the band uses the block seen before. A
        // new block starts at 0.
        const int32_t shown = s->raw.image == band->image ? s->shownLines : 0;
        const bool taken = TakePreviewBand(&s->raw, &s->processed, *band);
        // When wParam is zero, the band is painted before returning. Otherwise it is painted
        // together with the next band.
        RepaintBand(window, s, shown, wParam == 0);
        return taken ? 1 : 0;
    }
    case UM_PREVIEWEND: {
        // When the colour settings leave the image as the bands brought it,
        // the view shows it already: only the frame is new, drawn over it
        // at once instead of stretching the whole image again.
        const bool shownAsRaw = s->shownLines == s->raw.lines && SamePreviewPixels(s->processed, s->raw);
        ReprocessPreviewImage(s->raw, &s->processed, *s->settings);
        StartSelectionAnimation();
        s->framesShown = true;
        // The shortcut applies only if the processed pixels still match the raw ones after
        // reprocessing.
        if (shownAsRaw && SamePreviewPixels(s->processed, s->raw)) {
            HDC dc = GetDC(window);
            if (dc) {
                DrawPreviewAreaFrame(dc, *s, CurrentPreviewLayout(window, *s));
                ReleaseDC(window, dc);
                return 0;
            }
        }
        RepaintView(window, *s, false, false);
        return 0;
    }
    case UM_REPROCESS:
        ReprocessPreviewImage(s->raw, &s->processed, *s->settings);
        RepaintView(window, *s, false, false);
        return 0;
    case UM_GETRAWCROP:
        // Returns a newly allocated crop of the raw image, or null. The caller frees the block.
        return reinterpret_cast<LRESULT>(CropPreviewImage(s->raw, *s->settings, s->prescanArea));
    case UM_GETPROCESSEDCROP:
        return reinterpret_cast<LRESULT>(CropPreviewImage(s->processed, *s->settings, s->prescanArea));
    case UM_REPAINTPREVIEW:
        // The page's length follows the paper source, and so do the scroll ranges.
        UpdatePreviewScrollBars(window);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case UM_PAUSEANIMATION:
        StopSelectionAnimation();
        RepaintView(window, *s, true, false);
        return 0;
    case UM_RESUMEANIMATION:
        StartSelectionAnimation();
        return 0;
    case UM_SETPRESCANAREA:
        // A null lParam leaves the stored area unchanged.
        if (lParam) s->prescanArea = *reinterpret_cast<const AreaRect*>(lParam);
        return 0;
    default:
        return 0;
    }
}

LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state is created at WM_NCCREATE, the first message, so it is available for every message
    // after it. Returning FALSE cancels the creation.
    if (message == WM_NCCREATE) {
        if (!OnCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lParam))) return FALSE;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    PreviewState* s = PreviewStateOf(window);
    // Messages that arrive without state go to the default procedure.
    if (!s) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        OnPaint(window, s);
        return 0;
    case WM_PRINTCLIENT: {
        RECT client;
        GetClientRect(window, &client);
        // Paints the whole client area into the DC passed in wParam.
        PaintAll(window, reinterpret_cast<HDC>(wParam), *s, client);
        return 0;
    }
    case WM_SIZE:
        UpdatePreviewScrollBars(window);
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown(window, s, PointOf(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(window, s, PointOf(lParam));
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(window, s, PointOf(lParam));
        return 0;
    case WM_CAPTURECHANGED:
        // Capture lost to another window during a drag ends the drag and restarts the animation.
        if (reinterpret_cast<HWND>(lParam) != window && s->drag.mode != kDragNone) FinishDrag(window, s, true);
        s->drag.pressedInCorner = false;
        return 0;
    case WM_SETCURSOR:
        // Only the client area gets the computed cursor. Scroll bars and borders are left to the
        // default procedure.
        if (LOWORD(lParam) == HTCLIENT) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(window, &p);
            if (HCURSOR cursor = CursorAt(*s, CurrentPreviewLayout(window, *s), p)) {
                SetCursor(cursor);
                return TRUE;
            }
        }
        break;
    case WM_HSCROLL:
        OnScroll(window, s, SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_VSCROLL:
        OnScroll(window, s, SB_VERT, LOWORD(wParam));
        return 0;
    case WM_DESTROY:
        OnDestroy(window, s);
        return 0;
    case WM_NCDESTROY:
        // Cleared before the delete so that PreviewStateOf returns null from here on.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        FreeRulerPictures(&s->pictures);
        delete s;
        return 0;
    default:
        // The private messages are handled as one contiguous range from UM_UPDATEREADOUT to
        // UM_SETPRESCANAREA.
        if (message >= UM_UPDATEREADOUT && message <= UM_SETPRESCANAREA)
            return OnPrivateMessage(window, s, message, wParam, lParam);
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window covers the ruler corner and the two ruler placeholders of the
// dialog; without placeholders it reaches the dialog's bottom-right corner.
RECT PlacementIn(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    RECT r = client;
    HWND corner = GetDlgItem(dialog, IDC_RULER_CORNER);
    // Without a corner control, the window fills the dialog's client area.
    if (!corner) return r;
    RECT c;
    GetWindowRect(corner, &c);
    // Converts the screen rectangle to dialog coordinates, treating the RECT as two POINTs.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&c), 2);
    r.left = c.left;
    r.top = c.top;
    HWND horizontal = GetDlgItem(dialog, IDC_RULER_HORIZONTAL);
    HWND vertical = GetDlgItem(dialog, IDC_RULER_VERTICAL);
    if (horizontal) {
        RECT h;
        GetWindowRect(horizontal, &h);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&h), 2);
        r.right = h.right;
    }
    if (vertical) {
        RECT v;
        GetWindowRect(vertical, &v);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&v), 2);
        r.bottom = v.bottom;
    }
    return r;
}

}  // namespace

PreviewState* PreviewStateOf(HWND window)
{
    // Null before WM_NCCREATE stores the state and after WM_NCDESTROY clears it.
    return reinterpret_cast<PreviewState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

PreviewLayout CurrentPreviewLayout(HWND window, const PreviewState& s)
{
    RECT client = {};
    GetClientRect(window, &client);
    // The zoom and paper source come from the shared settings, so a change the dialog makes there
    // shows at the next layout.
    return ComputePreviewLayout(client.right, client.bottom, s.cornerWidth, s.cornerHeight, s.settings->zoomPercent,
                                s.settings->paperSource);
}

bool PreviewSelectionFrame(HWND window, RECT* frame, RECT* view)
{
    const PreviewState* s = PreviewStateOf(window);
    if (!s) return false;
    const PreviewLayout layout = CurrentPreviewLayout(window, *s);
    *frame = AreaMapping(layout, s->scrollX, s->scrollY).ToClient(s->settings->area);
    *view = layout.view;
    return true;
}

bool RegisterPreviewWindowClass(HINSTANCE module)
{
    WNDCLASSA wc = {};
    // Returns early when the class already exists. The class sets no cursor, so WM_SETCURSOR
    // chooses one.
    if (GetClassInfoA(module, kClassName, &wc)) return true;
    wc.lpfnWndProc = PreviewWindowProc;
    wc.hInstance = module;
    // The white background brush erases the window whenever an invalidation asks for erasing.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
}

void UnregisterPreviewWindowClass(HINSTANCE module) { UnregisterClassA(kClassName, module); }

HWND CreatePreviewWindow(HWND dialog, ScanDialogSettings* settings)
{
    if (!dialog || !settings) return nullptr;
    // The class is registered for the module that owns the dialog.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    if (!RegisterPreviewWindowClass(module)) return nullptr;
    const RECT r = PlacementIn(dialog);
    // The settings go in as lpCreateParams, where OnCreate reads them.
    HWND window = CreateWindowExA(0, kClassName, "", WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, dialog, nullptr, module, settings);
    if (!window) return nullptr;
    // If the animation cannot attach, the window is destroyed and the function returns null.
    if (!AttachSelectionAnimation(window)) {
        DestroyWindow(window);
        return nullptr;
    }
    settings->previewWindow = window;
    UpdatePreviewScrollBars(window);
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(window, SW_SHOWNA);
    StartSelectionAnimation();
    return window;
}

void UpdatePreviewScrollBars(HWND preview)
{
    PreviewState* s = PreviewStateOf(preview);
    if (!s) return;
    // Showing or hiding a bar resizes the client, which comes back here once.
    static int depth = 0;
    if (depth > 2) return;
    ++depth;
    for (int bar : {SB_HORZ, SB_VERT}) {
        // The layout is recomputed for each bar, because showing or hiding the first bar changes
        // the client size.
        const PreviewLayout layout = CurrentPreviewLayout(preview, *s);
        RECT client = {};
        GetClientRect(preview, &client);
        // The page size at 100 percent zoom, used to limit the thumb size.
        const SIZE full = PageSize(client.right, s->cornerWidth, 100, s->settings->paperSource);
        const bool horizontal = bar == SB_HORZ;
        const long extent = horizontal ? layout.page.right - layout.page.left : layout.page.bottom - layout.page.top;
        const long room = horizontal ? layout.view.right - layout.view.left : layout.view.bottom - layout.view.top;
        // When the page fits in the view, the bar is hidden and its offset reset to 0.
        if (extent <= room) {
            SetScrollPos(preview, bar, 0, FALSE);
            if (horizontal) s->scrollX = 0;
            else s->scrollY = 0;
            ShowScrollBar(preview, bar, FALSE);
            continue;
        }
        SCROLLINFO info = ScrollInfoFor(SIF_RANGE | SIF_PAGE);
        info.nMin = 0;
        // The range runs from 0 to extent-1, so positions are pixel offsets into the page.
        info.nMax = static_cast<int>(extent) - 1;
        // The page at 100 % normally fits the view; the feeder's longer page
        // may not, and must still scroll to its end.
        const long page100 = horizontal ? full.cx : full.cy;
        info.nPage = static_cast<UINT>(std::min(page100, room));
        ShowScrollBar(preview, bar, TRUE);
        SetScrollInfo(preview, bar, &info, TRUE);
        // Reapplies the current position so it is clamped to the new range.
        SetScrollPosition(preview, s, bar, horizontal ? s->scrollX : s->scrollY);
    }
    --depth;
}

const PreviewImage* PreviewProcessedImage(HWND preview)
{
    const PreviewState* s = PreviewStateOf(preview);
    // Returns null when there is no state or no processed block.
    return s && s->processed.image ? &s->processed : nullptr;
}
