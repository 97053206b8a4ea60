// The built-in test chart: grey ramp, colour patches, fine lines, text-like
// strokes and a skewed rectangle, defined at every point of the page. Feeder
// sheets also carry their number in large digits.
#ifndef K240_DEVPORT_TEST_CHART_H
#define K240_DEVPORT_TEST_CHART_H

#include <cstdint>

// Colour (red, green, blue) of the chart at (x, y) in 1/1200 inch from the
// top-left of the page; white outside the drawn parts. `sheet` > 0 draws that
// sheet number; 0 draws none (the glass original).
void ChartPixel(double x, double y, int sheet, uint8_t rgb[3]);
void ChartPixel(double x, double y, uint8_t rgb[3]);

// Rows with the same key >= 0 are the same colours at every x; -1 marks a row
// of its own (the skewed rectangle's rows). Keys from kChartSheetNumberRowKey
// on are rows of the sheet number, whose colours also depend on the sheet.
int ChartRowKey(double y, int sheet);
constexpr int kChartSheetNumberRowKey = 70;

// The skewed rectangle in its own axes: inside where |u| < kSkewedRectangleHalfU
// and |v| < kSkewedRectangleHalfV, black within kSkewedRectangleOutline of the
// edge. u grows and v falls as x grows.
void SkewedRectangleUV(double x, double y, double& u, double& v);
constexpr double kSkewedRectangleTop = 8600;
constexpr double kSkewedRectangleBottom = 11800;
constexpr double kSkewedRectangleHalfU = 3000;
constexpr double kSkewedRectangleHalfV = 1200;
constexpr double kSkewedRectangleOutline = 48;

// 5 x 7 glyph of a digit or capital letter: seven rows, bit 4 = leftmost
// column; null for other characters.
const uint8_t* ChartGlyphRows(char c);

// The sheet number: its digits' top-left corner and the side of one glyph
// dot (1/1200 in); digits are 6 dots apart.
constexpr double kSheetNumberLeft = 600;
constexpr double kSheetNumberTop = 6900;
constexpr double kSheetNumberDot = 200;

// Size of the chart as a glass original and as a feeder sheet (1/1200 in).
constexpr int kGlassWidthUnits = 10200;
constexpr int kGlassLengthUnits = 14031;
constexpr int kChartSheetLengthUnits = 13200;

#endif
