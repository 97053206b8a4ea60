// Drawing of the ruler corner and the rulers.
#include "ui/preview_rulers.h"

#include <cstdio>
#include <cstring>

#include "resources/ids_preview.h"
#include "ui/scan_dialog_pictures.h"

namespace {

// Tick lengths in pixels: even half-unit steps (whole units, the origin included) get the long
// tick, odd ones the short.
constexpr int kLongTick = 6;
constexpr int kShortTick = 3;
constexpr int kLabelGap = 6;  // labels stand this far from the ruler's inner edge

// Entry u becomes units[u], which DrawRulerCorner picks by display unit, so the order follows
// display units 0 to 5.
const int kUnitBitmaps[6] = {IDB_UNIT_INCHES, IDB_UNIT_CENTIMETERS, IDB_UNIT_MILLIMETERS,
                             IDB_UNIT_PIXELS, IDB_UNIT_PICAS,       IDB_UNIT_POINTS};

// Zero by zero for a null handle or a failed GetObject, so a missing picture takes no room in a
// label and draws nothing.
SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP info = {};
    SIZE size = {0, 0};
    if (bitmap && GetObject(bitmap, sizeof info, &info)) {
        size.cx = info.bmWidth;
        size.cy = info.bmHeight;
    }
    return size;
}

// Black pictures on white: ANDed onto the button face, so the face shows through.
void DrawPicture(HDC dc, HDC memory, HBITMAP bitmap, int x, int y)
{
    if (!bitmap) return;
    const SIZE size = BitmapSize(bitmap);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCAND);
    // Puts the previous bitmap back so the memory DC can take the next picture and this one is not
    // left selected in it.
    SelectObject(memory, old);
}

// Embossed tick: a black line with a white one beside it.
void Tick(HDC dc, HPEN black, HPEN white, int x0, int y0, int x1, int y1, bool vertical)
{
    SelectObject(dc, black);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, white);
    // The white line lies one pixel across the tick: right of a vertical tick, below a horizontal
    // one.
    if (vertical) {
        MoveToEx(dc, x0 + 1, y0, nullptr);
        LineTo(dc, x1 + 1, y1);
    } else {
        MoveToEx(dc, x0, y0 + 1, nullptr);
        LineTo(dc, x1, y1 + 1);
    }
}

struct LabelMetrics {
    char digits[16];
    int count;
    int along;   // extent along the ruler
};

LabelMetrics Measure(const RulerPictures& pictures, long value, bool horizontal)
{
    LabelMetrics m = {};
    std::snprintf(m.digits, sizeof m.digits, "%ld", value);
    m.count = static_cast<int>(std::strlen(m.digits));
    for (int i = 0; i < m.count; ++i) {
        const SIZE s = BitmapSize(pictures.digits[m.digits[i] - '0']);
        // Each digit adds its width (horizontal) or height (vertical), and each digit after the
        // first adds one spacer pixel: three digits 5 wide give 5 + 6 + 6 = 17.
        m.along += (horizontal ? s.cx : s.cy) + (i ? 1 : 0);
    }
    return m;
}

void DrawHorizontalRuler(HDC dc, HDC memory, const PreviewLayout& layout, const RulerScale& scale,
                         const AreaMapping& map, const RulerPictures& pictures, HPEN black, HPEN white)
{
    const RECT& r = layout.horizontalRuler;
    // Tick i stands i half units from area coordinate 0. The loop ends at the first tick at or
    // past the right edge and skips ticks scrolled off the left. With a unit of 472, i = 3 lands
    // at 708 and gets a short tick.
    for (long i = 0;; ++i) {
        const int x = map.ToClient(static_cast<int32_t>(i * scale.unitLength / 2), 0).x;
        if (x >= r.right) break;
        if (x < r.left) continue;
        const int length = i % 2 ? kShortTick : kLongTick;
        Tick(dc, black, white, x, r.bottom - 1, x, r.bottom - 1 - length, true);
    }
    // Labels start at j = 1, so the origin has none. Label j reads j × labelStep at j ×
    // labelSpacing: step 20 and spacing 944 put 60 at 2832. Labels partly off the left are kept
    // for the clip to cut.
    for (long j = 1;; ++j) {
        const int x = map.ToClient(static_cast<int32_t>(j * scale.labelSpacing), 0).x;
        if (x >= r.right) break;
        const LabelMetrics m = Measure(pictures, j * scale.labelStep, true);
        int left = x - m.along / 2;
        for (int i = 0; i < m.count; ++i) {
            HBITMAP digit = pictures.digits[m.digits[i] - '0'];
            const SIZE s = BitmapSize(digit);
            DrawPicture(dc, memory, digit, left, r.bottom - kLabelGap - s.cy);
            left += s.cx + 1;
        }
    }
}

// The horizontal ruler turned on its side: ticks grow leftwards from the right edge, and a label's
// digits stack downwards, centred on the tick, kLabelGap pixels from the right edge.
void DrawVerticalRuler(HDC dc, HDC memory, const PreviewLayout& layout, const RulerScale& scale,
                       const AreaMapping& map, const RulerPictures& pictures, HPEN black, HPEN white)
{
    const RECT& r = layout.verticalRuler;
    for (long i = 0;; ++i) {
        const int y = map.ToClient(0, static_cast<int32_t>(i * scale.unitLength / 2)).y;
        if (y >= r.bottom) break;
        if (y < r.top) continue;
        const int length = i % 2 ? kShortTick : kLongTick;
        Tick(dc, black, white, r.right - 1, y, r.right - 1 - length, y, false);
    }
    for (long j = 1;; ++j) {
        const int y = map.ToClient(0, static_cast<int32_t>(j * scale.labelSpacing)).y;
        if (y >= r.bottom) break;
        const LabelMetrics m = Measure(pictures, j * scale.labelStep, false);
        int top = y - m.along / 2;
        for (int i = 0; i < m.count; ++i) {
            HBITMAP digit = pictures.digits[m.digits[i] - '0'];
            const SIZE s = BitmapSize(digit);
            DrawPicture(dc, memory, digit, r.right - kLabelGap - s.cx, top);
            top += s.cy + 1;
        }
    }
}

void DrawGuides(HDC dc, const PreviewLayout& layout, const RulerGuides& guides)
{
    HPEN pen = CreatePen(PS_SOLID, 1, kGuideColour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // In XOR mode a guide drawn twice at the same place vanishes again.
    const int oldRop = SetROP2(dc, R2_XORPEN);
    // At most two guides are drawn whatever count says, each only inside its own ruler, as no clip
    // is set here.
    for (int i = 0; i < guides.count && i < 2; ++i) {
        const RECT& h = layout.horizontalRuler;
        if (guides.x[i] >= h.left && guides.x[i] < h.right) {
            MoveToEx(dc, guides.x[i], h.top, nullptr);
            LineTo(dc, guides.x[i], h.bottom);
        }
        const RECT& v = layout.verticalRuler;
        if (guides.y[i] >= v.top && guides.y[i] < v.bottom) {
            MoveToEx(dc, v.left, guides.y[i], nullptr);
            LineTo(dc, v.right, guides.y[i]);
        }
    }
    SetROP2(dc, oldRop);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

}  // namespace

void LoadRulerPictures(HINSTANCE module, RulerPictures* pictures)
{
    for (int u = 0; u < 6; ++u) pictures->units[u] = DialogPicture(module, kUnitBitmaps[u]);
    // Digit d comes from IDB_DIGIT_0 + d, so the ten ids must run consecutively.
    for (int d = 0; d < 10; ++d) pictures->digits[d] = DialogPicture(module, IDB_DIGIT_0 + d);
}

void FreeRulerPictures(RulerPictures* pictures)
{
    // The bitmaps stay kept for the next window.
    *pictures = RulerPictures{};
}

// Only zoom 100 (and 200 for unit 2) widens the label spacing. Unit 1 at 100%: ticks every 472,
// labels every 2360 reading 5, 10, 15; at other zooms every 472 reading 1, 2, 3.
RulerScale RulerScaleFor(int displayUnit, int zoomPercent, int32_t resolution)
{
    const bool z100 = zoomPercent == 100;
    switch (displayUnit) {
    case 1:
        return {472, z100 ? 5 * 472 : 472, z100 ? 5 : 1};
    case 2:
        return {472, z100 ? 5 * 472 : zoomPercent == 200 ? 2 * 472 : 472, z100 ? 50 : zoomPercent == 200 ? 20 : 10};
    case 3:
        // Labels count in the resolution: at 300 and 100%, a label every 2400 units reading 600,
        // 1200 and so on.
        return {1200, z100 ? 2400 : 1200, z100 ? 2 * resolution : resolution};
    case 4:
        return {1200, 1200, 6};
    case 5:
        return {1200, z100 ? 2400 : 1200, z100 ? 144 : 72};
    default:
        return {1200, 1200, 1};
    }
}

void DrawRulerCorner(HDC dc, const PreviewLayout& layout, int displayUnit, const RulerPictures& pictures)
{
    const RECT& c = layout.corner;
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &c, GetSysColorBrush(COLOR_BTNSHADOW));
    // Background and frame are drawn for any unit; the picture only for units 0 to 5.
    if (displayUnit < 0 || displayUnit > 5) return;
    HBITMAP picture = pictures.units[displayUnit];
    const SIZE s = BitmapSize(picture);
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    DrawPicture(dc, memory, picture, c.left + 2, c.top + (c.bottom - c.top - s.cy) / 2);
    DeleteDC(memory);
}

void DrawRulers(HDC dc, const PreviewLayout& layout, const ScanDialogSettings& settings, int scrollX, int scrollY,
                const RulerPictures& pictures, const RulerGuides& guides)
{
    FillRect(dc, &layout.horizontalRuler, GetSysColorBrush(COLOR_BTNFACE));
    FillRect(dc, &layout.verticalRuler, GetSysColorBrush(COLOR_BTNFACE));
    const RulerScale scale = RulerScaleFor(settings.displayUnit, settings.zoomPercent, settings.resolution);
    // A zero step would hold every tick at one x and never end the loops, so only the background
    // is drawn then.
    if (scale.unitLength <= 0 || scale.labelSpacing <= 0) return;
    const AreaMapping map(layout, scrollX, scrollY);
    HDC memory = CreateCompatibleDC(dc);
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, black);

    // Each ruler draws under its own clip, so centred labels near an end stay out of the other
    // ruler; RestoreDC drops the clip again.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, layout.horizontalRuler.left, layout.horizontalRuler.top, layout.horizontalRuler.right,
                      layout.horizontalRuler.bottom);
    DrawHorizontalRuler(dc, memory, layout, scale, map, pictures, black, white);
    RestoreDC(dc, saved);
    saved = SaveDC(dc);
    IntersectClipRect(dc, layout.verticalRuler.left, layout.verticalRuler.top, layout.verticalRuler.right,
                      layout.verticalRuler.bottom);
    DrawVerticalRuler(dc, memory, layout, scale, map, pictures, black, white);
    RestoreDC(dc, saved);
    DrawGuides(dc, layout, guides);

    SelectObject(dc, oldPen);
    DeleteObject(black);
    DeleteObject(white);
    if (memory) DeleteDC(memory);
}
