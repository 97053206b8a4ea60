// Colour adjustment: the Pavane matrices and the chains for grey, reversed
// grey, colour and colormapped images.
#include <gtest/gtest.h>

#include <cmath>

#include "color/color_adjust.h"
#include "color/color_constants.h"
#include "color/matrix_transformers.h"
#include "color/ycbcr_to_rgb.h"
#include "rasterlib_color/raster_test_support.h"

namespace {

using rst_test::Image;

// The lightness line written out from its definition.
void Lightness(int brightness, int contrast, double& a, double& c) {
    // Contrast plus 45 is the slope angle in degrees, folded into [-180, 180); for example,
    // contrast 370 gives 415 and then 55, the same as contrast 10, which the edge test relies on.
    int b = contrast + 45;
    while (b >= 180)
        b -= 360;
    while (b < -180)
        b += 360;
    // Degrees-to-radians factor for the std::tan calls below.
    const double deg = 0.017453292519943295;
    // At ±90 degrees the tangent is unbounded, so those two angles use ±89.5 degrees instead;
    // contrast 45 therefore gives a slope of about 114.59.
    a = b == 90 ? std::tan(89.5 * deg) : b == -90 ? std::tan(-89.5 * deg) : std::tan(b * deg);
    const double m = brightness / 255.0;
    // The offset depends on the sign of contrast plus 45; brightness 51 with contrast -90 gives a
    // = tan(-45°) = -1, m = 0.2 and c = (1 + 1)(0.2 + 1)/2 = 1.2.
    c = contrast + 45 < 0 ? (1 - a) * (m + 1) / 2 : (m - 1) * (a + 1) / 2 + 1;
}

// A grey sample through the 2 × 2 fixed-point matrix.
int AdjustGrey(int v, double a, double c) {
    // Slope and offset become 12-bit fixed point by truncation, and the offset is scaled by 255 to
    // sample units; tan(45°) truncates to weight 4095, yet v·4095 + 2048 still shifts back to v
    // for every v up to 255.
    const int64_t acc = int64_t(v) * int32_t(a * 4096) + int64_t(int32_t(c * 4096)) * 255;
    // The sum is clamped to [0, 255·4096] before rounding with +2048 and >>12, so results always
    // lie in 0..255.
    return int((std::min<int64_t>(std::max<int64_t>(acc, 0), 255 * 4096) + 2048) >> 12);
}

Image Ramp() {
    // A 256×1 one-channel 8-bit image whose sample at x is x, so every grey level is checked
    // exactly once.
    return rst_test::MakeImage(256, 1, 8, 1, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x); });
}

Image Adjust(const Image& img, const ColorAdjustment& adj) {
    RstRead* src = rst_test::MakeSource(img);
    RstRead* node = RstColorAdjustment::create(src, adj);
    return rst_test::Drain(node);
}

class ColorAdjustTest : public rst_test::PipelineTest {};

TEST_F(ColorAdjustTest, LightnessMatrixEdges) {
    // Brightness 0 and contrast 0 give slope 1 and offset 0, which is the identity line.
    RstMatrix m = ColorLightnessAdjustmentPavane(0, 0).lightness_matrix();
    EXPECT_NEAR(m.at(0, 0), 1.0, 1e-15);
    EXPECT_NEAR(m.at(0, 1), 0.0, 1e-15);
    EXPECT_TRUE(m.affine());
    // Contrast 45 lands on the 90-degree angle, which is replaced by 89.5 degrees, giving a slope
    // of about 114.5886501.
    m = ColorLightnessAdjustmentPavane(0, 45).lightness_matrix();
    EXPECT_NEAR(m.at(0, 0), 114.5886501, 1e-6);
    m = ColorLightnessAdjustmentPavane(51, -90).lightness_matrix();
    EXPECT_NEAR(m.at(0, 0), -1.0, 1e-15);
    EXPECT_NEAR(m.at(0, 1), (1 + 1) * (0.2 + 1) / 2, 1e-12);
    // Contrast is an angle: a whole turn more is the same slope.
    EXPECT_NEAR(ColorLightnessAdjustmentPavane(0, 370).lightness_matrix().at(0, 0),
                ColorLightnessAdjustmentPavane(0, 10).lightness_matrix().at(0, 0), 1e-12);
    // Extreme arguments stay defined.
    m = ColorLightnessAdjustmentPavane(INT32_MAX, INT32_MAX).lightness_matrix();
    EXPECT_TRUE(std::isfinite(m.at(0, 0)));
}

TEST_F(ColorAdjustTest, GreyEqualsTheFormulaOnEverySample) {
    // These pairs cover the clamped ±90-degree angles (contrast 45 and -135 folded), negative
    // slopes, and brightness 300, which is beyond 255.
    const int cases[][2] = {{0, 0}, {20, 0}, {-30, 0}, {0, 45}, {10, -90}, {0, 30}, {50, -60}, {-5, 135}, {300, 0}, {7, -45}};
    const Image ramp = Ramp();
    for (const auto& bc : cases) {
        const Image out = Adjust(ramp, ColorAdjustmentPavane(0, 0, bc[0], bc[1]));
        double a, c;
        Lightness(bc[0], bc[1], a, c);
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(out.at(uint32_t(v), 0), AdjustGrey(v, a, c)) << "brightness " << bc[0] << " contrast " << bc[1];
    }
}

TEST_F(ColorAdjustTest, GreyEdgeCases) {
    const Image ramp = Ramp();
    Image out = Adjust(ramp, ColorAdjustmentPavane(0, 0, 0, 0));
    EXPECT_EQ(out.data, ramp.data);
    // tan(45°) is just below 1, but its fixed-point weight gives every sample
    // back: no node is added.
    RstRead* source = rst_test::MakeSource(ramp);
    // When the adjustment is the identity, create hands back the source unchanged, so the test
    // must end that source itself.
    EXPECT_EQ(RstColorAdjustment::create(source, ColorAdjustmentPavane(0, 0, 0, 0)), source);
    source->end();
    // Brightness 20 makes the offset about 20 levels at slope 1, so samples shift up by 20 and
    // clip at 255.
    out = Adjust(ramp, ColorAdjustmentPavane(0, 0, 20, 0));
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(out.at(uint32_t(v), 0), std::min(v + 20, 255));
    // The slope is 114.59 and the offset c = -56.79, so v = 100 gives 11459 - 14482 < 0, which
    // clips to 0; v = 155 gives 3279 in sample units, which clips to 255.
    out = Adjust(ramp, ColorAdjustmentPavane(0, 0, 0, 45));
    EXPECT_EQ(out.at(100, 0), 0);
    EXPECT_EQ(out.at(155, 0), 255);
    // Slope -1 with offset 1 maps v to 255 - v, so 100 becomes 155.
    out = Adjust(ramp, ColorAdjustmentPavane(0, 0, 0, -90));
    EXPECT_EQ(out.at(0, 0), 255);
    EXPECT_EQ(out.at(255, 0), 0);
    EXPECT_EQ(out.at(100, 0), 155);
}

TEST_F(ColorAdjustTest, ReversedGreyMovesTheOtherWay) {
    Image ramp = Ramp();
    ramp.type = RstGrayReverseColorType::instance();
    // On reversed grey the same brightness darkens: v becomes v - 20, floored at 0, and the colour
    // type is kept.
    const Image out = Adjust(ramp, ColorAdjustmentPavane(0, 0, 20, 0));
    EXPECT_EQ(out.type, RstGrayReverseColorType::instance());
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(out.at(uint32_t(v), 0), std::max(v - 20, 0)) << v;
}

TEST_F(ColorAdjustTest, FourChannelsAreRefused) {
    Image cmyk = rst_test::MakeImage(2, 2, 8, 4);
    cmyk.type = RstCMYKColorType::instance();
    rst_test::ReportRecorder reports;
    const ColorAdjustmentPavane adj(0, 0, 10, 0);
    // Only three-channel colour input is accepted; a CMYK source makes create fail with
    // RST_E_ARGUMENT and report the message below.
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(cmyk), [&](RstRead* u) { return RstColorAdjustment::create(u, adj); }),
              RST_E_ARGUMENT);
    EXPECT_EQ(reports.last(), "RstColorAdjustment::create() : channel No. must be 3 for color adjustment");
}

TEST_F(ColorAdjustTest, ColourGoesThroughYCbCr) {
    const Image rgb = rst_test::MakeImage(13, 5, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        return uint8_t(x * 19 + y * 47 + c * 83);
    });
    const ColorAdjustmentPavane adj(30, 10, 15, 5);
    const Image out = Adjust(rgb, adj);
    EXPECT_EQ(out.type, RstRGBColorType::instance());

    // The same steps by hand: to YCbCr, the centred total matrix, back.
    RstMatrix f = adj.color_matrix();
    // The two 4×4 affine identities get -0.5 and +0.5 in the offset column of rows 1 and 2, so the
    // colour matrix f acts on centred chroma.
    RstMatrix g = RstMatrix::Identity(4, true), h = RstMatrix::Identity(4, true);
    for (uint32_t r = 1; r < 3; ++r) {
        g.at(r, 3) = -0.5;
        h.at(r, 3) = 0.5;
    }
    auto to_ycc = MakeMatrixTransformer<UIntNBit<8>, UIntNBit<8>>(RgbToYCbCrMatrix());
    // In h * f * g, g is applied first, then f, then h; the node must match this chain byte for
    // byte.
    auto total = MakeMatrixTransformer<UIntNBit<8>, UIntNBit<8>>(h * f * g);
    std::vector<uint8_t> px(rgb.data.size()), mid(rgb.data.size());
    to_ycc->transform(rgb.data.data(), px.data(), 13 * 5);
    total->transform(px.data(), mid.data(), 13 * 5);
    YCbCrToRgbInPlace(mid.data(), 13 * 5);
    EXPECT_EQ(out.data, mid);
}

TEST_F(ColorAdjustTest, NoSaturationGivesGrey) {
    const Image rgb = rst_test::MakeImage(11, 3, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        return uint8_t(x * 23 + y * 5 + c * 90);
    });
    // The second argument set to -45 must collapse every pixel to three equal channels.
    const Image out = Adjust(rgb, ColorAdjustmentPavane(0, -45, 0, 0));
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 11; ++x) {
            EXPECT_EQ(out.at(x, y, 0), out.at(x, y, 1));
            EXPECT_EQ(out.at(x, y, 1), out.at(x, y, 2));
        }
}

TEST_F(ColorAdjustTest, ColormapIsAdjustedAndIndicesKept) {
    Image idx = rst_test::MakeImage(6, 2, 8, 1, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x % 4); });
    const uint8_t entries[4] = {0, 100, 240, 250};
    RstHeader h = rst_test::HeaderOf(idx);
    // The colormap has 4 one-channel 8-bit entries, and the index samples 0..3 select them.
    h.colormap = std::make_shared<RstColormap>(8, 1, 4, entries);
    RstRead* src = RstReadRawFromByteArray::create(idx.data.data(), h, 6, false, false);
    RstRead* node = RstColorAdjustment::create(src, ColorAdjustmentPavane(0, 0, 10, 0));
    ASSERT_TRUE(node);
    RstHeader out_header(node);
    ASSERT_TRUE(out_header.colormap);
    const uint8_t* adjusted = out_header.colormap->data;
    // Brightness 10 adds 10 to each entry, and 250 clips to 255.
    EXPECT_EQ(adjusted[0], 10);
    EXPECT_EQ(adjusted[1], 110);
    EXPECT_EQ(adjusted[2], 250);
    EXPECT_EQ(adjusted[3], 255);
    // The caller's entry array is left untouched; the adjusted map is separate.
    EXPECT_EQ(entries[1], 100);
    const Image out = rst_test::Drain(node);
    // Only the colormap changes; index samples pass through unchanged.
    EXPECT_EQ(out.data, idx.data);
}

}  // namespace
