// The matrices are built at first use; only their values are fixed.
#include "color/color_constants.h"

namespace {

constexpr Chromaticity kSrgbPrimaries[3] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};

}  // namespace

// The primaries' XYZ columns (Y = 1) scaled so that (1, 1, 1) is the white,
// then inverted.
RstMatrix BuildXyzToRgb(const Chromaticity (&primaries)[3], const ColorXYZ& white) {
    // Each column is one primary's XYZ with Y set to 1: (x / y, 1, (1 − x − y) / y). For the sRGB
    // red (0.64, 0.33) that gives about (1.939, 1, 0.091).
    RstMatrix p(3, 3, {}, false);
    for (uint32_t c = 0; c < 3; ++c) {
        const Chromaticity& q = primaries[c];
        p.at(0, c) = q.x / q.y;
        p.at(1, c) = 1.0;
        p.at(2, c) = (1.0 - q.x - q.y) / q.y;
    }
    RstMatrix p_inv;
    p_inv = p.inverse(p_inv) ? p_inv : RstMatrix::Identity(3, false);
    const double w[3] = {white.x, white.y, white.z};
    double s[3];
    // s = p⁻¹ × white is the weight of each primary such that the weighted columns add up to the
    // white.
    for (uint32_t r = 0; r < 3; ++r)
        s[r] = p_inv.at(r, 0) * w[0] + p_inv.at(r, 1) * w[1] + p_inv.at(r, 2) * w[2];
    RstMatrix rgb_to_xyz(3, 3, {}, false);
    // rgb_to_xyz is p × diag(s), so RGB (1, 1, 1) lands exactly on the white. Its inverse is the
    // XYZ-to-RGB result.
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c)
            rgb_to_xyz.at(r, c) = p.at(r, c) * s[c];
    RstMatrix xyz_to_rgb;
    // When rgb_to_xyz cannot be inverted, the result is an empty matrix, which callers test with
    // is_empty().
    return rgb_to_xyz.inverse(xyz_to_rgb) ? xyz_to_rgb : RstMatrix();
}

const RstMatrix& SrgbToXyzMatrix() {
    // The function-local static is built once, on the first call, and later calls return the same
    // object. C++ makes that first initialisation happen only once even across threads.
    static const RstMatrix m = [] {
        RstMatrix inv;
        // Inverting the XYZ-to-RGB matrix gives back sRGB to XYZ. If that inversion fails, the
        // result is an empty matrix.
        return BuildXyzToRgb(kSrgbPrimaries, kWhiteD65).inverse(inv) ? inv : RstMatrix();
    }();
    return m;
}

const RstMatrix& RgbToGrayMatrix() {
    static const RstMatrix m = [] {
        const RstMatrix& xyz = SrgbToXyzMatrix();
        // Row 1 of the RGB-to-XYZ matrix is the Y (luminance) row. Its dot product with (R, G, B)
        // is the grey value.
        return RstMatrix(1, 3, {xyz.at(1, 0), xyz.at(1, 1), xyz.at(1, 2)}, false);
    }();
    return m;
}

const RstMatrix& BgrToGrayMatrix() {
    static const RstMatrix m = [] {
        const RstMatrix& w = RgbToGrayMatrix();
        // The grey weights are the same, taken in reverse column order so that they line up with
        // B, G, R samples.
        return RstMatrix(1, 3, {w.at(0, 2), w.at(0, 1), w.at(0, 0)}, false);
    }();
    return m;
}

const RstMatrix& GrayToRgbMatrix() {
    static const RstMatrix m(3, 1, {1.0, 1.0, 1.0}, false);
    return m;
}

const RstMatrix& RgbToYCbCrMatrix() {
    static const RstMatrix m(4, 4,
                             {0.298819, 0.586814, 0.114367, 0.0,                                   //
                              -0.1687036278006804, -0.33129637219931957, 0.5, 0.5,                //
                              0.5, -0.4184468774824189, -0.08155312251758104, 0.5,                //
                              0.0, 0.0, 0.0, 1.0},
                             true);
    return m;
}

RstMatrix ChromaticAdaptation(const ColorXYZ& from, const ColorXYZ& to) {
    static constexpr Chromaticity kAdaptationPrimaries[3] = {{0.7465, 0.2535}, {-5.9428, 6.9140}, {0.1748, 0.0044}};
    const RstMatrix c_from = BuildXyzToRgb(kAdaptationPrimaries, from);
    const RstMatrix c_to = BuildXyzToRgb(kAdaptationPrimaries, to);
    RstMatrix c_to_inv;
    // Both the forward matrix and the inverse of the target matrix are needed. If either cannot be
    // built, the result is empty.
    if (c_from.is_empty() || !c_to.inverse(c_to_inv))
        return RstMatrix();
    // Each primary scaled by the ratio of the two whites' responses.
    auto response = [](const RstMatrix& c, const ColorXYZ& w, uint32_t k) {
        return c.at(k, 0) * w.x + c.at(k, 1) * w.y + c.at(k, 2) * w.z;
    };
    RstMatrix scale(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}, false);
    // scale is diagonal: entry k is the target white's response in primary k divided by the source
    // white's response.
    for (uint32_t k = 0; k < 3; ++k)
        scale.at(k, k) = response(c_to, to, k) / response(c_from, from, k);
    // Applied right to left: XYZ goes into the primaries under `from`, is rescaled per primary,
    // then returns to XYZ through the inverse built for `to`.
    return c_to_inv * scale * c_from;
}
