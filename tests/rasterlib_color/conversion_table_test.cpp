// Every row of the colour type conversion table on a test image whose
// expected result is computed here in doubles from the colour definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "color/lab.h"
#include "color/transform_color_to.h"
#include "rasterlib_color/lab_reference.h"
#include "rasterlib_color/raster_test_support.h"

namespace {

using rst_test::Image;

class ConversionTableTest : public rst_test::PipelineTest {};

using Pixel = std::array<double, 4>;
// These weights sum to 1; 4096 times each is close to the 871, 2929 and 295 used by the
// fixed-point grey conversion.
const double kW[3] = {0.21264953, 0.71516869, 0.07218178};

double Clip(double v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// The luminance is left unrounded and unclipped; callers clip or compare it with a tolerance.
double Gray(const uint8_t* p) { return kW[0] * p[0] + kW[1] * p[1] + kW[2] * p[2]; }

// CIE L* of luminance Y, scaled to 255.
double LstarOf(double y) { return 255.0 / 100.0 * (y > 216.0 / 24389.0 ? 116 * std::cbrt(y) - 16 : 24389.0 / 27.0 * y); }

Pixel Lab(const uint8_t* rgb, const RstLabEncoding& e) {
    double lab[3];
    rst_test::ReferenceLab(rgb, lab);
    // Each of L, a and b is scaled by 255 over its encoding range, shifted by the encoding offset
    // and clipped to 0..255; channel 3 is unused.
    return {Clip(e.l.offset + lab[0] * 255 / e.l.range), Clip(e.a.offset + lab[1] * 255 / e.a.range),
            Clip(e.b.offset + lab[2] * 255 / e.b.range), 0};
}

Pixel RgbOfLab(const uint8_t* v, const RstLabEncoding& e) {
    // This is the inverse of Lab(): offset removed, then scaled back by range over 255.
    const double lab[3] = {(v[0] - e.l.offset) * e.l.range / 255.0, (v[1] - e.a.offset) * e.a.range / 255.0,
                           (v[2] - e.b.offset) * e.b.range / 255.0};
    const std::array<double, 3> rgb = rst_test::ReferenceRgb(lab);
    return {rgb[0], rgb[1], rgb[2], 0};
}

Pixel Hsl(const uint8_t* p) {
    const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn, l = (mx + mn) / 2;
    if (d == 0)
        return {0, 0, l * 255, 0};
    const double s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h = mx == r ? (g - b) / d : mx == g ? 2 + (b - r) / d : 4 + (r - g) / d;
    // fmod of h/6 + 1 turns negative hues (green below blue) into [0, 1); hue is scaled by 256, so
    // it wraps, while saturation and lightness are scaled by 255.
    h = std::fmod(h / 6 + 1, 1.0) * 256;
    return {h, s * 255, l * 255, 0};
}

Pixel RgbOfHsl(const uint8_t* p) {
    // Hue is read back over 256 to match Hsl(); pure red (255, 0, 0) gives hue 0, saturation 255
    // and lightness 127.5.
    const double h = p[0] / 256.0, s = p[1] / 255.0, l = p[2] / 255.0;
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, m = 2 * l - q;
    auto channel = [&](double t) {
        // t is wrapped into [0, 1) so that h ± 1/3 can fall off either end.
        t = std::fmod(t + 1, 1.0);
        if (t < 1.0 / 6)
            return m + (q - m) * 6 * t;
        if (t < 0.5)
            return q;
        if (t < 2.0 / 3)
            return m + (q - m) * (2.0 / 3 - t) * 6;
        return m;
    };
    return {channel(h + 1.0 / 3) * 255, channel(h) * 255, channel(h - 1.0 / 3) * 255, 0};
}

Pixel RgbOfYCbCr(const uint8_t* p) {
    // Both chroma channels are centred at 128 and each RGB result is clipped.
    const double y = p[0], cb = p[1] - 128.0, cr = p[2] - 128.0;
    return {Clip(y + 1.402 * cr), Clip(y - 0.344136 * cb - 0.714136 * cr), Clip(y + 1.772 * cb), 0};
}

Pixel RgbOfCmyk(const uint8_t* p) {
    // Black and each colour ink subtract together from 255, clipped at 0.
    return {Clip(255.0 - p[0] - p[3]), Clip(255.0 - p[1] - p[3]), Clip(255.0 - p[2] - p[3]), 0};
}

struct Row {
    const char* name;
    // Types are given as functions, so each row calls instance() when it runs.
    const RstColorType* (*source)();
    const RstColorType* (*target)();
    std::function<Pixel(const uint8_t*)> expected;
    // The largest allowed difference in levels; EveryRow adds 0.5 for the integer rounding of
    // outputs.
    double tolerance;
    bool hue = false;  // channel 0 is a hue: compared around the circle
};

const RstLabEncoding& Itu() { return *RstLabEncoding::itu_default(); }
const RstLabEncoding& Full() { return *RstLabEncoding::full_range(); }

// The test image: pseudo-random samples; LAB sources are the encodings of
// the RGB samples, so that they lie inside the sRGB gamut.
Image Source(const RstColorType* type) {
    const uint32_t channels = uint32_t(type->channels());
    uint32_t seed = 12345;
    // A linear congruential generator reseeded on each call, so every row with the same channel
    // count sees the same samples; bits 23..30 of the state become the sample.
    auto next = [&seed]() { return uint8_t((seed = seed * 1103515245u + 12345u) >> 23); };
    Image img = rst_test::MakeImage(61, 5, 8, channels, [&](uint32_t, uint32_t, uint32_t) { return next(); });
    img.type = type;
    if (type->is_lab()) {
        // The full-range LAB type uses the full-range encoding; the ITU variant uses the ITU
        // default.
        const RstLabEncoding& e = type == RstLABColorType::instance() ? Full() : Itu();
        for (size_t i = 0; i < img.data.size(); i += 3) {
            // Away from black, where one LAB step is many RGB levels.
            uint8_t rgb[3] = {uint8_t(64 + img.data[i] * 3 / 4), uint8_t(64 + img.data[i + 1] * 3 / 4),
                              uint8_t(64 + img.data[i + 2] * 3 / 4)};
            const Pixel lab = Lab(rgb, e);
            for (int k = 0; k < 3; ++k)
                img.data[i + k] = uint8_t(lab[k] + 0.5);
        }
    }
    return img;
}

const RstColorType* Rgb() { return RstRGBColorType::instance(); }
const RstColorType* GrayT() { return RstGrayColorType::instance(); }
const RstColorType* GrayRev() { return RstGrayReverseColorType::instance(); }
const RstColorType* Cmy() { return RstCMYColorType::instance(); }
const RstColorType* Cmyk() { return RstCMYKColorType::instance(); }
const RstColorType* YCbCr() { return RstYCbCrColorType::instance(); }
const RstColorType* HslT() { return RstHSLColorType::instance(); }
const RstColorType* LabT() { return RstLABColorType::instance(); }
const RstColorType* ItuLab() { return RstLABColorType::itu_instance(); }
const RstColorType* Lstar() { return RstLstarColorType::instance(); }

std::vector<Row> Rows() {
    // Puts a grey value in channel 0 for one-channel targets; the other channels are not compared.
    auto g = [](double v) { return Pixel{v, 0, 0, 0}; };
    return {
        {"rgb-ycbcr", Rgb, YCbCr, [](const uint8_t* p) {
             // Y is unclipped, while both chroma channels are centred at 127.5 and clipped.
             return Pixel{0.298819 * p[0] + 0.586814 * p[1] + 0.114367 * p[2],
                          Clip(-0.1687036278006804 * p[0] - 0.33129637219931957 * p[1] + 0.5 * p[2] + 127.5),
                          Clip(0.5 * p[0] - 0.4184468774824189 * p[1] - 0.08155312251758104 * p[2] + 127.5), 0};
         }, 1.0},
        {"rgb-hsl", Rgb, HslT, Hsl, 1.0, true},
        {"rgb-gray", Rgb, GrayT, [&](const uint8_t* p) { return g(Gray(p)); }, 1.0},
        {"rgb-grayreverse", Rgb, GrayRev, [&](const uint8_t* p) { return g(255 - Gray(p)); }, 1.0},
        {"rgb-cmy", Rgb, Cmy, [](const uint8_t* p) { return Pixel{255.0 - p[0], 255.0 - p[1], 255.0 - p[2], 0}; }, 0},
        {"rgb-cmyk", Rgb, Cmyk, [](const uint8_t* p) {
             // K is 255 minus the largest channel and each ink is that maximum minus the channel;
             // (200, 100, 50) gives C 0, M 100, Y 150 and K 55.
             const double x = std::max({p[0], p[1], p[2]});
             return Pixel{x - p[0], x - p[1], x - p[2], 255 - x};
         }, 1.0},
        {"rgb-itulab", Rgb, ItuLab, [](const uint8_t* p) { return Lab(p, Itu()); }, 1.0},
        {"rgb-lab", Rgb, LabT, [](const uint8_t* p) { return Lab(p, Full()); }, 1.0},
        {"rgb-lstar", Rgb, Lstar, [&](const uint8_t* p) { return g(Lab(p, Full())[0]); }, 1.0},
        {"gray-rgb", GrayT, Rgb, [](const uint8_t* p) { return Pixel{double(p[0]), double(p[0]), double(p[0]), 0}; }, 0},
        {"gray-grayreverse", GrayT, GrayRev, [&](const uint8_t* p) { return g(255.0 - p[0]); }, 0},
        {"gray-cmyk", GrayT, Cmyk, [](const uint8_t* p) { return Pixel{0, 0, 0, 255.0 - p[0]}; }, 0},
        {"gray-lstar", GrayT, Lstar, [&](const uint8_t* p) { return g(LstarOf(std::pow(p[0] / 255.0, 2.2))); }, 0.5},
        {"gray-hsl", GrayT, HslT, [](const uint8_t* p) { return Pixel{0, 0, double(p[0]), 0}; }, 0},
        {"gray-cmy", GrayT, Cmy, [](const uint8_t* p) { return Pixel{255.0 - p[0], 255.0 - p[0], 255.0 - p[0], 0}; }, 0},
        {"gray-ycbcr", GrayT, YCbCr, [](const uint8_t* p) { return Pixel{double(p[0]), 127.5, 127.5, 0}; }, 1.0},
        {"grayreverse-gray", GrayRev, GrayT, [&](const uint8_t* p) { return g(255.0 - p[0]); }, 0},
        {"grayreverse-cmyk", GrayRev, Cmyk, [](const uint8_t* p) { return Pixel{0, 0, 0, double(p[0])}; }, 0},
        {"grayreverse-rgb", GrayRev, Rgb, [](const uint8_t* p) { return Pixel{255.0 - p[0], 255.0 - p[0], 255.0 - p[0], 0}; }, 0},
        {"ycbcr-rgb", YCbCr, Rgb, RgbOfYCbCr, 1.0},
        {"ycbcr-gray", YCbCr, GrayT, [&](const uint8_t* p) { return g(p[0]); }, 0},
        {"ycbcr-cmy", YCbCr, Cmy, [](const uint8_t* p) {
             // Goes through the reference RGB and then inverts each channel.
             const Pixel q = RgbOfYCbCr(p);
             return Pixel{255 - q[0], 255 - q[1], 255 - q[2], 0};
         }, 1.0},
        {"hsl-rgb", HslT, Rgb, RgbOfHsl, 2.0},
        {"hsl-gray", HslT, GrayT, [&](const uint8_t* p) {
             const Pixel q = RgbOfHsl(p);
             return g(kW[0] * q[0] + kW[1] * q[1] + kW[2] * q[2]);
         }, 2.0},
        {"cmy-rgb", Cmy, Rgb, [](const uint8_t* p) { return Pixel{255.0 - p[0], 255.0 - p[1], 255.0 - p[2], 0}; }, 0},
        {"cmyk-rgb", Cmyk, Rgb, RgbOfCmyk, 1.0},
        {"cmyk-gray", Cmyk, GrayT, [&](const uint8_t* p) {
             // Each ink and K darken together: 255 minus K minus the weighted inks, clipped.
             return g(Clip(255.0 - p[3] - (kW[0] * p[0] + kW[1] * p[1] + kW[2] * p[2])));
         }, 1.0},
        {"cmyk-grayreverse", Cmyk, GrayRev, [&](const uint8_t* p) {
             return g(Clip(p[3] + kW[0] * p[0] + kW[1] * p[1] + kW[2] * p[2]));
         }, 1.0},
        {"cmyk-cmy", Cmyk, Cmy, [](const uint8_t* p) {
             const Pixel q = RgbOfCmyk(p);
             return Pixel{255 - q[0], 255 - q[1], 255 - q[2], 0};
         }, 1.0},
        // A 17-point grid interpolating the exact conversion; cells reaching
        // outside the sRGB gamut hold clipped corners and bend (measured
        // worst 22 levels on this image, near the gamut boundary).
        {"itulab-rgb", ItuLab, Rgb, [](const uint8_t* p) { return RgbOfLab(p, Itu()); }, 22.0},
        {"lab-rgb", LabT, Rgb, [](const uint8_t* p) { return RgbOfLab(p, Full()); }, 2.0},
        {"lab-lstar", LabT, Lstar, [&](const uint8_t* p) { return g(p[0]); }, 0},
        {"lstar-gray", Lstar, GrayT, [&](const uint8_t* p) {
             // L* is turned back into luminance with the threshold at L* 8, then encoded with the
             // 1/2.2 power, the inverse of the gray-lstar row.
             const double l = p[0] / 2.55;
             const double y = l > 8 ? std::pow((l + 16) / 116, 3) : l * 27 / 24389;
             return g(255 * std::pow(y, 1 / 2.2));
         }, 1.0},
        {"lstar-rgb", Lstar, Rgb, [&](const uint8_t* p) {
             const double l = p[0] / 2.55;
             const double y = l > 8 ? std::pow((l + 16) / 116, 3) : l * 27 / 24389;
             const double v = 255 * std::pow(y, 1 / 2.2);
             return Pixel{v, v, v, 0};
         }, 1.0},
    };
}

TEST_F(ConversionTableTest, EveryRow) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        // Each row rebuilds its test image for its source type.
        const Image src = Source(row.source());
        RstRead* node = RstTransformColorTo::create(rst_test::MakeSource(src), row.target());
        ASSERT_TRUE(node);
        const Image out = rst_test::Drain(node);
        ASSERT_EQ(out.type, row.target());
        ASSERT_EQ(out.channels, uint32_t(row.target()->channels()));
        double worst = 0;
        for (uint32_t y = 0; y < src.height; ++y)
            for (uint32_t x = 0; x < src.width; ++x) {
                // Expected values come from the source pixel's bytes, read at x times the source
                // channel count.
                const Pixel e = row.expected(&src.row(y)[size_t(x) * src.channels]);
                for (uint32_t c = 0; c < out.channels; ++c) {
                    double d = std::fabs(out.at(x, y, c) - e[c]);
                    if (row.hue && c == 0)
                        d = std::min(d, 256 - d);
                    worst = std::max(worst, d);
                }
            }
        // Only the worst difference over all pixels and channels is checked, once per row.
        EXPECT_LE(worst, row.tolerance + 0.5);
    }
}

TEST_F(ConversionTableTest, SixteenBitsKeepTheirPrecision) {
    // 16-bit RGB through HSL and back, and to grey: no step reduces to 8 bits.
    Image rgb = rst_test::MakeImage(40, 1, 16, 3);
    auto* w = reinterpret_cast<uint16_t*>(rgb.data.data());
    for (size_t i = 0; i < 120; ++i)
        w[i] = uint16_t(i * 547 + 3);
    RstRead* node = RstTransformColorTo::create(rst_test::MakeSource(rgb), HslT());
    node = RstTransformColorTo::create(node, GrayT());
    const Image gray = rst_test::Drain(node);
    // The output stays 16 bits deep, and grey must stay within 6 sixteen-bit levels of the
    // weighted sum.
    ASSERT_EQ(gray.bits, 16u);
    const auto* gv = reinterpret_cast<const uint16_t*>(gray.data.data());
    for (size_t i = 0; i < 40; ++i)
        EXPECT_NEAR(gv[i], kW[0] * w[3 * i] + kW[1] * w[3 * i + 1] + kW[2] * w[3 * i + 2], 6.0) << i;
}

TEST_F(ConversionTableTest, ColormapPathsAndShortColormaps) {
    // An ITU LAB colormap goes through the exact conversion; indices pass.
    Image idx = rst_test::MakeImage(4, 1, 8, 1, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x); });
    idx.type = ItuLab();
    const uint8_t entries[6] = {255, 128, 96, 0, 128, 96};  // white, black; indices 2 and 3 lie past the map
    RstHeader h = rst_test::HeaderOf(idx);
    h.colormap = std::make_shared<RstColormap>(8, 3, 2, entries);
    RstRead* node = RstTransformColorTo::create(RstReadRawFromByteArray::create(idx.data.data(), h, 4, false, false),
                                                Rgb());
    ASSERT_TRUE(node);
    RstHeader out(node);
    ASSERT_TRUE(out.colormap);
    // The converted colormap keeps exactly 2 entries; indices 2 and 3 point past it yet still pass
    // through unchanged.
    ASSERT_EQ(out.colormap->entries, 2u);
    EXPECT_EQ(std::vector<uint8_t>(out.colormap->data, out.colormap->data + 6),
              (std::vector<uint8_t>{255, 255, 255, 0, 0, 0}));
    EXPECT_EQ(rst_test::Drain(node).data, idx.data);
}

TEST_F(ConversionTableTest, RefusedTargets) {
    rst_test::ReportRecorder reports;
    // For each of these targets, a base-type source is refused with RST_E_LSTAR_REVERSAL.
    for (const RstColorType* (*target)() : {Rgb, GrayT, HslT}) {
        Image none = rst_test::MakeImage(2, 1, 8, 3);
        none.type = RstColorType::instance();
        EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(none),
                                   [&](RstRead* u) { return RstTransformColorTo::create(u, target()); }),
                  RST_E_LSTAR_REVERSAL);
    }
    EXPECT_EQ(reports.last(), "RstTransformColorTo::create()");
}

}  // namespace
