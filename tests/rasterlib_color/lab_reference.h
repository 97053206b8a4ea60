// An independent double-precision sRGB to CIE L*a*b* (and back) for tests.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace rst_test {

// CIE L*a*b* in doubles, written independently of the library: 2.2 gamma,
// sRGB primaries with D65, von Kries adaptation to D50 in the space of the
// adaptation primaries (0.7465, 0.2535), (-5.9428, 6.9140), (0.1748, 0.0044).
// (Bradford differs from it by up to 15 a* units on saturated blue.)
using M3 = std::array<std::array<double, 3>, 3>;

inline M3 Inverse(const M3& m) {
    const double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0],
                 h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {{{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
             {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
             {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}}};
}

inline std::array<double, 3> Apply(const M3& m, const std::array<double, 3>& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Columns: the XYZ of each primary at Y = 1.
inline M3 PrimaryColumns(const double (&xy)[3][2]) {
    M3 p{};
    for (int c = 0; c < 3; ++c) {
        p[0][c] = xy[c][0] / xy[c][1];
        p[1][c] = 1.0;
        p[2][c] = (1 - xy[c][0] - xy[c][1]) / xy[c][1];
    }
    return p;
}

inline void ReferenceLab(const uint8_t rgb[3], double lab[3]) {
    static const double srgb[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    static const double cone[3][2] = {{0.7465, 0.2535}, {-5.9428, 6.9140}, {0.1748, 0.0044}};
    static const std::array<double, 3> d65 = {0.95045, 1.0, 1.08892}, d50 = {0.9642, 1.0, 0.8249};
    const M3 p = PrimaryColumns(srgb);
    const std::array<double, 3> s = Apply(Inverse(p), d65);
    std::array<double, 3> lin;
    for (int k = 0; k < 3; ++k)
        lin[k] = std::pow(rgb[k] / 255.0, 2.2) * s[k];
    const std::array<double, 3> xyz65 = Apply(p, lin);
    // Von Kries: responses to the cone primaries scaled by the whites' ratio.
    const M3 q_inv = Inverse(PrimaryColumns(cone));
    const std::array<double, 3> r65 = Apply(q_inv, d65), r50 = Apply(q_inv, d50), r = Apply(q_inv, xyz65);
    std::array<double, 3> scaled;
    for (int k = 0; k < 3; ++k)
        scaled[k] = r[k] * r50[k] / r65[k];
    const std::array<double, 3> xyz50 = Apply(PrimaryColumns(cone), scaled);
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    const double fx = f(xyz50[0] / d50[0]), fy = f(xyz50[1] / d50[1]), fz = f(xyz50[2] / d50[2]);
    lab[0] = 116 * fy - 16;
    lab[1] = 500 * (fx - fy);
    lab[2] = 200 * (fy - fz);
}

// The way back: L*a*b* (D50) to 8-bit sRGB as doubles, unclipped.
inline std::array<double, 3> ReferenceRgb(const double lab[3]) {
    static const double srgb[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    static const double cone[3][2] = {{0.7465, 0.2535}, {-5.9428, 6.9140}, {0.1748, 0.0044}};
    static const std::array<double, 3> d65 = {0.95045, 1.0, 1.08892}, d50 = {0.9642, 1.0, 0.8249};
    const double fy = (lab[0] + 16) / 116, fx = fy + lab[1] / 500, fz = fy - lab[2] / 200;
    auto finv = [](double f) { return f > 6.0 / 29.0 ? f * f * f : (f - 4.0 / 29.0) * 108.0 / 841.0; };
    const std::array<double, 3> xyz50 = {finv(fx) * d50[0], finv(fy) * d50[1], finv(fz) * d50[2]};
    const M3 q = PrimaryColumns(cone), q_inv = Inverse(q);
    const std::array<double, 3> r65 = Apply(q_inv, d65), r50 = Apply(q_inv, d50), r = Apply(q_inv, xyz50);
    std::array<double, 3> scaled;
    for (int k = 0; k < 3; ++k)
        scaled[k] = r[k] * r65[k] / r50[k];
    const std::array<double, 3> xyz65 = Apply(q, scaled);
    const M3 p = PrimaryColumns(srgb);
    const std::array<double, 3> s = Apply(Inverse(p), d65);
    std::array<double, 3> lin = Apply(Inverse(p), xyz65);
    std::array<double, 3> out;
    for (int k = 0; k < 3; ++k) {
        const double v = lin[k] / s[k];
        out[k] = 255.0 * std::pow(v < 0 ? 0.0 : v > 1 ? 1.0 : v, 1 / 2.2);
    }
    return out;
}

}  // namespace rst_test
