// The built-in test chart: grey ramp, colour patches, fine lines, text-like
// strokes and a skewed rectangle, defined at every point of the page.
#ifndef K240_DEVPORT_TEST_CHART_H
#define K240_DEVPORT_TEST_CHART_H

#include <cstdint>

// Colour (red, green, blue) of the chart at (x, y) in 1/1200 inch from the
// top-left of the page; white outside the drawn parts.
void ChartPixel(double x, double y, uint8_t rgb[3]);

// Size of the chart as a glass original and as a feeder sheet (1/1200 in).
constexpr int kGlassWidthUnits = 10200;
constexpr int kGlassLengthUnits = 14031;
constexpr int kChartSheetLengthUnits = 13200;

#endif
