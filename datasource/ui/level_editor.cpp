// The level editor's scales, handles and drawing.
#include "ui/level_editor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "device/tone_table.h"
#include "resources/resource.h"
#include "settings/channel_statistics.h"
#include "ui/preview_window.h"

namespace {

// The range of the midtone value. It is also the index range of the position table.
constexpr int kMidtoneMin = 10;
constexpr int kMidtoneMax = 1000;
// Entries 0..1001: one for each midtone value up to 1000, plus the end entry.
constexpr int kPositionCount = 1002;
constexpr int kInputReach = 5;   // pixels either side of an input handle
constexpr int kOutputReach = 4;  // pixels above and below an output handle
// Handle triangle sizes in pixels. An input handle is kInputWidth wide and kInputHeight tall; an
// output handle is kOutputDepth deep and kOutputHeight tall.
constexpr int kInputWidth = 10;
constexpr int kInputHeight = 9;
constexpr int kOutputDepth = 11;
constexpr int kOutputHeight = 10;

// T[g]: 255 x (1 - 0.5^(g / 100)) cut to a whole number, pinned to the rows
// the handles are known by and kept non-decreasing; T[0..10] stand for the
// smallest gamma, T[1001] ends the table.
struct MidtonePositions {
    unsigned char t[kPositionCount];
    // Walks gamma upward with `next` on the first pinned row at or above g, so each value is
    // capped by the next pin. E.g. g = 60 gives 255 x (1 - 0.5^0.6), about 86.7, cut to 86, which
    // is under the pin at 100 (127) and so kept. g = 100 gives 127.5 cut to 127, its own pin.
    MidtonePositions() {
        static const struct {
            int gamma;
            int position;
        } kPinned[] = {{11, 18}, {50, 71}, {100, 127}, {200, 190}, {500, 247}, {990, 254}, {1000, 255}};
        for (int g = 0; g <= 10; ++g) t[g] = 16;
        int next = 0;
        for (int g = 11; g <= 1000; ++g) {
            while (kPinned[next].gamma < g) ++next;
            int value = static_cast<int>(255.0 * (1.0 - std::pow(0.5, g / 100.0)));
            if (kPinned[next].gamma == g || value > kPinned[next].position) value = kPinned[next].position;
            // Keeps the table non-decreasing, which the linear search in MidtoneAtFraction relies
            // on.
            if (value < t[g - 1]) value = t[g - 1];
            t[g] = static_cast<unsigned char>(value);
        }
        t[1001] = 0;
    }
};

// Built once on first use as a function-local static, then only read.
const MidtonePositions& Positions() {
    static const MidtonePositions positions;
    return positions;
}

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// The number of pixel steps between two edges, at least 1 so the scale divisions never divide by
// zero. E.g. left 10 and right 266 give 255.
int Span(LONG low, LONG high) { return high - low > 1 ? static_cast<int>(high - low - 1) : 1; }

// The child's rectangle in page client coordinates, or an empty rectangle when the control is
// missing.
RECT ChildRect(HWND page, int control) {
    RECT rect = {};
    HWND child = GetDlgItem(page, control);
    if (!child) return rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Places the midtone handle between the shadow and highlight handles at MidtoneHandleFraction /
// 255 of their distance. E.g. shadow at x 10, highlight at x 265 and midtone 100: fraction 255 -
// 127 = 128, so x = 10 + 255 x 128 / 255 = 138.
int MidtoneX(const LevelScales& scales, const LevelRecord& level) {
    const int shadow = scales.InputX(level.inputShadow);
    const int highlight = scales.InputX(level.inputHighlight);
    return shadow + (highlight - shadow) * MidtoneHandleFraction(level.midtone) / 255;
}

const LevelRecord& LevelOf(const ScanDialogSettings* settings) {
    // A channel out of range falls back to the composite, as DrawLevelGraph also does.
    int channel = settings->levelChannel;
    if (channel < 0 || channel >= kToneChannels) channel = kChannelComposite;
    return settings->levels[channel];
}

// The processed preview image, only from the real preview window.
HGLOBAL ProcessedPreview(HWND preview) {
    char name[16] = {};
    // Checks the window class before treating the handle as the preview; null or any other window
    // yields no image.
    if (!preview || !GetClassNameA(preview, name, sizeof name) || std::strcmp(name, "PrevCtl") != 0) return nullptr;
    const PreviewImage* image = PreviewProcessedImage(preview);
    return image ? image->image : nullptr;
}

// Draws into an off-screen bitmap of the item's size and copies it at once,
// so a redraw never shows a half-drawn picture.
class OffscreenItem {
public:
    // A zero or negative item size still gets a 1x1 bitmap. The canvas is Ready only when the DC
    // and the bitmap were both made and the bitmap was selected.
    explicit OffscreenItem(const DRAWITEMSTRUCT* item)
        : item_(item),
          width_(item->rcItem.right - item->rcItem.left),
          height_(item->rcItem.bottom - item->rcItem.top),
          dc_(CreateCompatibleDC(item->hDC)),
          bitmap_(CreateCompatibleBitmap(item->hDC, width_ > 0 ? width_ : 1, height_ > 0 ? height_ : 1)),
          old_(dc_ && bitmap_ ? SelectObject(dc_, bitmap_) : nullptr) {}
    // The copy to the screen happens on destruction, so drawing code can return at any point and
    // the picture appears in one blit. Nothing is copied when setup failed.
    ~OffscreenItem() {
        if (old_) {
            BitBlt(item_->hDC, item_->rcItem.left, item_->rcItem.top, width_, height_, dc_, 0, 0, SRCCOPY);
            SelectObject(dc_, old_);
        }
        if (bitmap_) DeleteObject(bitmap_);
        if (dc_) DeleteDC(dc_);
    }
    OffscreenItem(const OffscreenItem&) = delete;
    OffscreenItem& operator=(const OffscreenItem&) = delete;

    bool Ready() const { return old_ != nullptr; }
    HDC Dc() const { return dc_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    const DRAWITEMSTRUCT* item_;
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// An opaque text output with no characters paints the rectangle in the background colour without
// needing a brush.
void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    RECT rect = {left, top, right, bottom};
    SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// The brush is made for each call and deleted only after it has been deselected; the outline uses
// the stock black pen.
void Triangle(HDC dc, const POINT (&points)[3], COLORREF fill) {
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, points, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

// Histogram colours, indexed by the level channel.
const COLORREF kChannelColours[kToneChannels] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};

}  // namespace

// The handle's position from the left, 0..255; larger midtone values give smaller fractions. E.g.
// midtone 100 gives 255 - 127 = 128, 1000 gives 0, and anything below 10 counts as 10, giving 255
// - 16 = 239.
int MidtoneHandleFraction(int midtone) { return 255 - Positions().t[Clamp(midtone, kMidtoneMin, kMidtoneMax)]; }

// The smallest gamma whose table position reaches 255 - fraction, clamped to 10..1000. E.g.
// fraction 128 wants 127: t[99] is 126 and t[100] is pinned to 127, so the result is 100. Fraction
// 255 wants 0, which t[0] already meets, so the result is raised to 10.
int MidtoneAtFraction(int fraction) {
    const int wanted = 255 - Clamp(fraction, 0, 255);
    int gamma = 0;
    while (gamma <= 1000 && Positions().t[gamma] < wanted) ++gamma;
    if (gamma > 1000) gamma = 1002;
    return Clamp(gamma, kMidtoneMin, kMidtoneMax);
}

// Maps 0..255 onto graph.left..graph.left + Span, rounding to the nearest pixel. 0 lands on the
// left edge and 255 on the last pixel inside.
int LevelScales::InputX(int value) const {
    return graph.left + (Clamp(value, 0, 255) * Span(graph.left, graph.right) + 127) / 255;
}

// The same for heights, counted up from the bottom row: 0 is bottom - 1 and 255 is top.
int LevelScales::OutputY(int value) const {
    return graph.bottom - 1 - (Clamp(value, 0, 255) * Span(graph.top, graph.bottom) + 127) / 255;
}

// The inverse of InputX with rounding, clamped so points outside the graph give 0 or 255. E.g.
// left 10 and right 266 give a span of 255, so x = 138 gives (128 x 255 + 127) / 255 = 128.
int LevelScales::InputAt(int x) const {
    return Clamp(((x - graph.left) * 255 + Span(graph.left, graph.right) / 2) / Span(graph.left, graph.right), 0,
                 255);
}

int LevelScales::OutputAt(int y) const {
    return Clamp(((graph.bottom - 1 - y) * 255 + Span(graph.top, graph.bottom) / 2) / Span(graph.top, graph.bottom),
                 0, 255);
}

// False when the graph control is missing or empty; the scales must not be used then.
bool PageLevelScales(HWND page, LevelScales* scales) {
    scales->graph = ChildRect(page, IDC_QUALITY_GRAPH);
    return scales->graph.right > scales->graph.left && scales->graph.bottom > scales->graph.top;
}

// In the left half the highlight handle is tried before the shadow handle, and in the right half
// the reverse, with the midtone in between. When the two handles overlap near an edge, the one
// that can still move away from that edge is picked.
LevelHandle HandleAt(const LevelScales& scales, const LevelRecord& level, bool inputStrip, POINT point) {
    if (inputStrip) {
        const bool leftHalf = point.x < (scales.graph.left + scales.graph.right) / 2;
        const struct {
            LevelHandle handle;
            int x;
        } order[3] = {
            {leftHalf ? kInputHighlight : kInputShadow,
             scales.InputX(leftHalf ? level.inputHighlight : level.inputShadow)},
            {kInputMidtone, MidtoneX(scales, level)},
            {leftHalf ? kInputShadow : kInputHighlight,
             scales.InputX(leftHalf ? level.inputShadow : level.inputHighlight)},
        };
        for (const auto& candidate : order) {
            if (std::abs(point.x - candidate.x) <= kInputReach) return candidate.handle;
        }
        return kNoHandle;
    }
    // The output handles follow the same rule: below the middle the shadow handle is tried first,
    // above it the highlight.
    const bool lowerHalf = point.y >= (scales.graph.top + scales.graph.bottom) / 2;
    const LevelHandle first = lowerHalf ? kOutputShadow : kOutputHighlight;
    const LevelHandle second = lowerHalf ? kOutputHighlight : kOutputShadow;
    for (LevelHandle handle : {first, second}) {
        const int y = scales.OutputY(handle == kOutputShadow ? level.outputShadow : level.outputHighlight);
        if (std::abs(point.y - y) <= kOutputReach) return handle;
    }
    return kNoHandle;
}

// Restores the order the handles need: midtone in 10..1000, each shadow at most 254 and each
// highlight above its shadow. E.g. input shadow 255 and highlight 100 become 254 and 255. True
// only when something changed.
bool KeepLevelInvariants(LevelRecord* level) {
    const LevelRecord before = *level;
    level->midtone = static_cast<int16_t>(Clamp(level->midtone, kMidtoneMin, kMidtoneMax));
    level->inputShadow = static_cast<int16_t>(Clamp(level->inputShadow, 0, 254));
    level->inputHighlight = static_cast<int16_t>(Clamp(level->inputHighlight, level->inputShadow + 1, 255));
    level->outputShadow = static_cast<int16_t>(Clamp(level->outputShadow, 0, 254));
    level->outputHighlight = static_cast<int16_t>(Clamp(level->outputHighlight, level->outputShadow + 1, 255));
    return std::memcmp(&before, level, sizeof before) != 0;
}

// A moved endpoint is clamped to stay short of its partner. The midtone is set from the pointer's
// fraction of the pixel span between the shadow and highlight handles.
bool DragHandleTo(const LevelScales& scales, LevelRecord* level, LevelHandle handle, POINT point) {
    const LevelRecord before = *level;
    switch (handle) {
        case kInputShadow:
            level->inputShadow = static_cast<int16_t>(Clamp(scales.InputAt(point.x), 0, level->inputHighlight - 1));
            break;
        case kInputHighlight:
            level->inputHighlight =
                static_cast<int16_t>(Clamp(scales.InputAt(point.x), level->inputShadow + 1, 255));
            break;
        case kInputMidtone: {
            const int shadow = scales.InputX(level->inputShadow);
            const int highlight = scales.InputX(level->inputHighlight);
            const int span = highlight - shadow > 0 ? highlight - shadow : 1;
            // E.g. shadow at x 10, highlight at x 265 and pointer at x 138: (128 x 255 + 127) /
            // 255 = 128, so the midtone becomes 100.
            const int fraction = ((point.x - shadow) * 255 + span / 2) / span;
            level->midtone = static_cast<int16_t>(MidtoneAtFraction(fraction));
            break;
        }
        case kOutputShadow:
            level->outputShadow = static_cast<int16_t>(Clamp(scales.OutputAt(point.y), 0, level->outputHighlight - 1));
            break;
        case kOutputHighlight:
            level->outputHighlight =
                static_cast<int16_t>(Clamp(scales.OutputAt(point.y), level->outputShadow + 1, 255));
            break;
        case kNoHandle:
            break;
    }
    // True only when some field of the record changed.
    return std::memcmp(&before, level, sizeof before) != 0;
}

void DrawLevelGraph(HWND, const DRAWITEMSTRUCT* item, ScanDialogSettings* settings) {
    // When a real preview window holds a processed image, the histogram is refreshed from it
    // first; otherwise the stored statistics are drawn as they are.
    if (HGLOBAL processed = ProcessedPreview(settings->previewWindow)) ComputeChannelStatistics(settings, processed);
    OffscreenItem canvas(item);
    if (!canvas.Ready()) return;
    HDC dc = canvas.Dc();
    const int width = canvas.Width();
    const int height = canvas.Height() > 0 ? canvas.Height() : 1;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    Fill(dc, 0, 0, width, height, face);

    int channel = settings->levelChannel;
    if (channel < 0 || channel >= kToneChannels) channel = kChannelComposite;
    const int32_t* bins = settings->channelStatistics[channel].bins;
    int32_t largest = 1;
    for (int i = 0; i < 256; ++i) largest = bins[i] > largest ? bins[i] : largest;
    // Bins are divided by `step` so the tallest bin fits the height. Since largest and step are
    // both at least 1, top is at least 1. E.g. largest 1000 and height 100: step 10 and top 100,
    // so a bin of 500 fills 50 rows.
    int32_t step = largest / height;
    if (step < 1) step = 1;
    const int32_t top = largest / step;  // the logical height
    for (int i = 0; i < 256; ++i) {
        // Bin i spans from column i x width / 256 to the start of the next bin. On a graph
        // narrower than 256 pixels some bins get no column and are skipped.
        const int left = i * width / 256;
        const int right = (i + 1) * width / 256;
        const int32_t bin = bins[i] > 0 ? bins[i] : 0;
        // Multiplied in 64 bits so a large bin count times the height cannot overflow before the
        // division.
        const int filled = static_cast<int>(static_cast<int64_t>(bin / step) * height / top);
        if (filled > 0 && right > left) Fill(dc, left, height - filled, right, height, kChannelColours[channel]);
    }

    // The transfer curve is drawn only with manual levels and not for 48-bit colour. These are the
    // cases in which the control rules leave the levels enabled.
    if (!settings->autoCorrection && settings->imageType != kImageColor48) {
        const LevelRecord& level = LevelOf(settings);
        uint8_t table[kToneTableSize];
        BuildToneTable(0, table, level.midtone, level.inputShadow, level.inputHighlight, level.outputShadow,
                       level.outputHighlight);
        // Input x maps to column x x (width - 1) / 254, and the table's output to a row counted up
        // from the bottom.
        POINT points[255];
        for (int x = 0; x < 255; ++x) {
            points[x].x = x * (width - 1) / 254;
            points[x].y = height - 1 - table[x] * (height - 1) / 255;
        }
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        Polyline(dc, points, 255);
        SelectObject(dc, oldPen);
    }
}

void DrawLevelStrip(HWND page, const DRAWITEMSTRUCT* item, const ScanDialogSettings* settings) {
    OffscreenItem canvas(item);
    if (!canvas.Ready()) return;
    HDC dc = canvas.Dc();
    Fill(dc, 0, 0, canvas.Width(), canvas.Height(), GetSysColor(COLOR_BTNFACE));
    LevelScales scales;
    if (!PageLevelScales(page, &scales)) return;
    // Handle positions come from the graph's scale in page coordinates and are shifted by the
    // strip's own origin, so they line up with the graph.
    const RECT strip = ChildRect(page, static_cast<int>(item->CtlID));
    const LevelRecord& level = LevelOf(settings);
    if (item->CtlID == IDC_QUALITY_INPUT_STRIP) {
        const struct {
            int x;
            COLORREF fill;
        } handles[] = {
            {scales.InputX(level.inputShadow), RGB(0, 0, 0)},
            {scales.InputX(level.inputHighlight), RGB(255, 255, 255)},
            {MidtoneX(scales, level), GetSysColor(COLOR_BTNFACE)},
        };
        for (const auto& handle : handles) {
            const int x = handle.x - strip.left;
            // An input handle is a triangle pointing up, with its apex at x on the strip's top row
            // and a base kInputWidth wide on row kInputHeight - 1.
            const POINT points[3] = {{x, 0}, {x + kInputWidth / 2, kInputHeight - 1}, {x - kInputWidth / 2, kInputHeight - 1}};
            Triangle(dc, points, handle.fill);
        }
        return;
    }
    const struct {
        int y;
        COLORREF fill;
    } handles[] = {
        {scales.OutputY(level.outputShadow), RGB(0, 0, 0)},
        {scales.OutputY(level.outputHighlight), RGB(255, 255, 255)},
    };
    for (const auto& handle : handles) {
        const int y = handle.y - strip.top;
        // An output handle is a triangle pointing left, with its apex at y on the strip's left
        // edge and a base kOutputHeight tall at column kOutputDepth - 1.
        const POINT points[3] = {{0, y}, {kOutputDepth - 1, y - kOutputHeight / 2}, {kOutputDepth - 1, y + kOutputHeight / 2}};
        Triangle(dc, points, handle.fill);
    }
}
