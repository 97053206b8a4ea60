// The tone tables of ImageProcessing.
#include "api/tone_curves.h"

#include <cmath>
#include <cstring>

namespace pixmill {

namespace {

const uint8_t kCurveAHighlights[] = {197, 198, 199, 200, 201, 203, 204, 205, 206, 208, 209, 210,
                                     212, 213, 215, 216, 217, 219, 220, 222, 223, 225, 226, 228,
                                     229, 231, 232, 234, 236, 237, 239, 241, 244, 249};
static_assert(sizeof kCurveAHighlights == 230 - 196, "curve A lifts entries 196…229");

const uint8_t kCurveBHighlights[] = {242, 244, 246, 248, 250, 251, 253};
static_assert(sizeof kCurveBHighlights == 235 - 228, "curve B lifts entries 228…234");

struct Curves {
    uint8_t a[256];
    uint8_t b[256];
    Curves() {
        // Identity below 196, the table for 196 to 229, and 255 from 230; curve B follows curve A
        // below 228, takes its own table for 228 to 234, and is 255 from 235.
        for (int i = 0; i < 256; ++i) a[i] = i < 196 ? uint8_t(i) : i < 230 ? kCurveAHighlights[i - 196] : 255;
        for (int i = 0; i < 256; ++i) b[i] = i < 228 ? a[i] : i < 235 ? kCurveBHighlights[i - 228] : 255;
    }
};

}  // namespace

void brightness_contrast_curve(int32_t brightness, int32_t contrast, uint8_t out[256]) {
    double g = contrast * 0.01 * 45;
    if (g < -45) g = -45;
    if (g > 45) g = 45;
    const double m = std::tan((g + 45) * 0.017453292519943295);
    // For any m, entry 179.5 maps to itself, since m × 179.5 + (1 − m) × 179.5 = 179.5. With
    // contrast 0, g = 0 gives m = 1 and t = 0, so u = i + brightness.
    const double t = (1 - m) * 179.5;
    for (int i = 0; i < 256; ++i) {
        double u = contrast >= 0 ? m * (double(i) + brightness) + t : m * i + t + brightness;
        // The cast truncates: u = 200.9 gives 200.
        out[i] = u <= 0 ? 0 : u >= 255 ? 255 : uint8_t(u);
    }
}

const uint8_t* highlight_curve(bool flag) {
    // Built on the first call only; every later call returns the same two tables.
    static const Curves curves;
    return flag ? curves.a : curves.b;
}

void triple_curve(const uint8_t curve[256], uint8_t out[768]) {
    // Channel c's copy starts at offset 256 × c.
    for (int c = 0; c < 3; ++c) std::memcpy(out + 256 * c, curve, 256);
}

}  // namespace pixmill
