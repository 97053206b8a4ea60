// The built-in test chart, drawn analytically so it can be sampled at any
// resolution. Coordinates are in 1/1200 inch from the page's top-left.
// ChartRowKey mirrors the tests on y made here: keep the two in step (the
// renderer tests compare the cached rows with this drawing at every pixel).
#include "devport/test_chart.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// 5 x 7 glyphs, one byte per row, bit 4 = leftmost column.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
};


constexpr const char* kTextLines[] = {"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789",
                                      "ORVANE K240 SCANNER TEST CHART", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
// Cell size (1/1200 in) of one font dot for each text row: about 6, 9 and 14 point.
constexpr double kDot[] = {14, 22, 34};
constexpr double kTextTop = 5700;
constexpr int kTextRows = 3;

// The text row (0..2) and glyph row (0..6) at y; false between and around the rows.
bool TextRowAt(double y, int& row, int& glyphRow)
{
    if (y < kTextTop || y >= kTextTop + 700)
        return false;
    double top = kTextTop;
    for (int r = 0; r < kTextRows; ++r) {
        const double height = 7 * kDot[r];
        if (y >= top && y < top + height) {
            row = r;
            glyphRow = int((y - top) / kDot[r]);
            return true;
        }
        top += height + 3 * kDot[r];
    }
    return false;
}

bool InText(double x, double y)
{
    int row = 0, r = 0;
    if (!TextRowAt(y, row, r))
        return false;
    const double dot = kDot[row];
    const double rel = x - 600;
    if (rel < 0)
        return false;
    const int cell = int(rel / (6 * dot));
    const char* text = kTextLines[row];
    if (cell >= int(std::strlen(text)))
        return false;
    const uint8_t* rows = ChartGlyphRows(text[cell]);
    if (!rows)
        return false;
    const int col = int((rel - cell * 6 * dot) / dot);
    return col < 5 && ((rows[r] >> (4 - col)) & 1);
}

// The glyph row (0..6) of the sheet number at y; false outside its rows.
bool SheetNumberRowAt(double y, int& glyphRow)
{
    if (y < kSheetNumberTop || y >= kSheetNumberTop + 7 * kSheetNumberDot)
        return false;
    glyphRow = int((y - kSheetNumberTop) / kSheetNumberDot);
    return true;
}

bool InSheetNumber(double x, double y, int sheet)
{
    int r = 0;
    if (sheet <= 0 || !SheetNumberRowAt(y, r))
        return false;
    const double rel = x - kSheetNumberLeft;
    if (rel < 0)
        return false;
    const int cell = int(rel / (6 * kSheetNumberDot));
    const std::string digits = std::to_string(sheet);
    if (cell >= int(digits.size()))
        return false;
    const uint8_t* rows = ChartGlyphRows(digits[size_t(cell)]);
    const int col = int((rel - cell * 6 * kSheetNumberDot) / kSheetNumberDot);
    return rows && col < 5 && ((rows[r] >> (4 - col)) & 1);
}

// Horizontal fine lines: whether group g (0..3) is black at y; y in 4500..5400.
bool HorizontalLineAt(double y, int group)
{
    static const double kPitch[4] = {4, 8, 12, 24};
    const double along = y - 3600 - 900;
    if (along >= 840)
        return false;
    const double w = kPitch[group];
    return std::fmod(along, 2 * w) < w;
}

void Set(uint8_t rgb[3], uint8_t r, uint8_t g, uint8_t b)
{
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

}  // namespace

const uint8_t* ChartGlyphRows(char c)
{
    for (const Glyph& g : kFont)
        if (g.c == c)
            return g.rows;
    return nullptr;
}

void SkewedRectangleUV(double x, double y, double& u, double& v)
{
    const double cx = 5100, cy = 10200;
    static const double kCos = std::cos(3.0 * 3.14159265358979323846 / 180.0);
    static const double kSin = std::sin(3.0 * 3.14159265358979323846 / 180.0);
    const double dx = x - cx, dy = y - cy;
    u = dx * kCos + dy * kSin;
    v = -dx * kSin + dy * kCos;
}

int ChartRowKey(double y, int sheet)
{
    enum : int { kWhite, kMarks, kRamp, kSteps, kPatches, kVertical, kHorizontal, kText = kHorizontal + 32,
                 kSheetNumber = kChartSheetNumberRowKey };
    static_assert(kText + 8 * kTextRows <= kSheetNumber, "row keys overlap");
    if ((y >= 120 && y < 240) || (y >= 12960 && y < 13080))
        return kMarks;
    if (y >= 600 && y < 1800)
        return y < 1200 ? kRamp : kSteps;
    if (y >= 2100 && y < 3300)
        return kPatches;
    if (y >= 3600 && y < 4500)
        return kVertical;
    if (y >= 4500 && y < 5400) {
        int mask = 0;
        for (int g = 0; g < 4; ++g)
            mask |= HorizontalLineAt(y, g) ? 1 << g : 0;
        return kHorizontal + mask;
    }
    int row = 0, r = 0;
    if (TextRowAt(y, row, r))
        return kText + row * 8 + r;
    if (sheet > 0 && SheetNumberRowAt(y, r))
        return kSheetNumber + r;
    if (y >= kSkewedRectangleTop && y < kSkewedRectangleBottom)
        return -1;
    return kWhite;
}

void ChartPixel(double x, double y, uint8_t rgb[3]) { ChartPixel(x, y, 0, rgb); }

void ChartPixel(double x, double y, int sheet, uint8_t rgb[3])
{
    Set(rgb, 255, 255, 255);
    // Corner registration marks: black squares of 1/10 inch.
    if ((x >= 120 && x < 240) || (x >= 9960 && x < 10080))
        if ((y >= 120 && y < 240) || (y >= 12960 && y < 13080)) {
            Set(rgb, 0, 0, 0);
            return;
        }
    // Grey ramp: continuous over the first half inch, 16 steps below it.
    if (x >= 600 && x < 9600 && y >= 600 && y < 1800) {
        const double t = (x - 600) / 9000;
        const uint8_t v = y < 1200 ? uint8_t(std::lround(255 * t)) : uint8_t(int(t * 16) * 17);
        Set(rgb, v, v, v);
        return;
    }
    // Colour patches.
    if (y >= 2100 && y < 3300 && x >= 600 && x < 9600) {
        const int patch = int((x - 600) / 1125);
        if (x - 600 - patch * 1125 < 1050) {
            static const uint8_t kPatches[8][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255}, {0, 255, 255},
                                                   {255, 0, 255}, {255, 255, 0}, {0, 0, 0},   {128, 128, 128}};
            Set(rgb, kPatches[patch][0], kPatches[patch][1], kPatches[patch][2]);
        }
        return;
    }
    // Fine lines: four groups of vertical then horizontal lines whose width
    // and gap are 4, 8, 12 and 24 units (1/300 to 1/50 inch).
    if (y >= 3600 && y < 5400 && x >= 600 && x < 9600) {
        static const double kPitch[4] = {4, 8, 12, 24};
        const int group = int((x - 600) / 2250);
        const double gx = x - 600 - group * 2250;
        if (gx >= 2100)
            return;
        const double w = kPitch[group];
        const bool black = y < 4500 ? std::fmod(gx, 2 * w) < w : HorizontalLineAt(y, group);
        if (black)
            Set(rgb, 0, 0, 0);
        return;
    }
    if (InText(x, y) || InSheetNumber(x, y, sheet)) {
        Set(rgb, 0, 0, 0);
        return;
    }
    // Skewed rectangle: 6000 x 2400 units turned by 3 degrees about its
    // centre, a 48-unit black outline around a pale blue fill.
    if (y < kSkewedRectangleTop || y >= kSkewedRectangleBottom)
        return;
    double u = 0, v = 0;
    SkewedRectangleUV(x, y, u, v);
    if (std::fabs(u) < kSkewedRectangleHalfU && std::fabs(v) < kSkewedRectangleHalfV) {
        if (std::fabs(u) >= kSkewedRectangleHalfU - kSkewedRectangleOutline ||
            std::fabs(v) >= kSkewedRectangleHalfV - kSkewedRectangleOutline)
            Set(rgb, 0, 0, 0);
        else
            Set(rgb, 200, 220, 255);
    }
}
