// The adjustment matrices of the Pavane adjustment.
#include <cmath>

#include "color/color_adjust.h"

namespace {
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kRadians89_5 = 1.562069680534925;
}  // namespace

RstMatrix ColorLightnessAdjustmentPavane::lightness_matrix() const {
    // In 64 bits: contrast + 45 must not overflow, and the reduction into
    // -180..179 is done by remainder rather than by repeated steps.
    const int64_t raw = int64_t(contrast) + 45;
    int64_t b = raw % 360;
    if (b >= 180)
        b -= 360;
    if (b < -180)
        b += 360;
    double a;
    if (b == 90)
        a = std::tan(kRadians89_5);
    else if (b == -90)
        a = std::tan(-kRadians89_5);
    else
        a = std::tan(double(b) * kRadiansPerDegree);
    const double m = brightness / 255.0;
    const double c = raw < 0 ? (1 - a) * (m + 1) / 2 : (m - 1) * (a + 1) / 2 + 1;
    return RstMatrix(2, 2, {a, c, 0.0, 1.0}, true);
}

RstMatrix ColorAdjustmentPavane::color_matrix() const {
    const RstMatrix l = lightness_matrix();
    const double a = l.at(0, 0);
    const double c = l.at(0, 1);
    const double s = (double(saturation) + 45) / 45;
    const double h = hue * kRadiansPerDegree;
    const double sc = s * std::cos(h);
    const double ss = s * std::sin(h);
    return RstMatrix(4, 4,
                     {a, 0, 0, c,     //
                      0, sc, -ss, 0,  //
                      0, ss, sc, 0,   //
                      0, 0, 0, 1},
                     true);
}
