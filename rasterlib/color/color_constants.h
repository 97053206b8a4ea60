// Process-wide colour constants: the sRGB primaries and white points, the
// sRGB RGB-to-XYZ matrix and the matrices of the colour type conversions.
#pragma once

#include "color/matrix.h"

struct ColorXYZ {
    double x, y, z;
};

struct Chromaticity {
    double x, y;
};

constexpr ColorXYZ kWhiteD65 = {0.95045, 1.0, 1.08892};
constexpr ColorXYZ kWhiteD50 = {0.9642, 1.0, 0.8249};
constexpr ColorXYZ kWhiteIlluminantC = {0.98072, 1.0, 1.18225};

// sRGB RGB to XYZ with the D65 white, computed once in double precision.
const RstMatrix& SrgbToXyzMatrix();

// The Y row of the sRGB RGB-to-XYZ matrix: (0.21264953, 0.71516869,
// 0.07218178) to 8 places. A 1 × 3 matrix (one output, three inputs).
const RstMatrix& RgbToGrayMatrix();
// The same weights in blue, green, red order, for pixels stored that way.
const RstMatrix& BgrToGrayMatrix();
// 3 × 1: R = G = B = grey.
const RstMatrix& GrayToRgbMatrix();
// Affine 4 × 4, rows Y, Cb, Cr, (0 0 0 1); chrominance centred on 0.5.
const RstMatrix& RgbToYCbCrMatrix();

// XYZ to the primaries' space, built so that the white maps to (1, 1, 1);
// empty when the primaries are degenerate.
RstMatrix BuildXyzToRgb(const Chromaticity (&primaries)[3], const ColorXYZ& white);
// XYZ under the `from` white to XYZ under the `to` white, adapted in the
// space of the adaptation primaries; empty when that cannot be built.
RstMatrix ChromaticAdaptation(const ColorXYZ& from, const ColorXYZ& to);
