// Lookup tables, tabulated tone curves and the table node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "color/lookup_tables.h"
#include "color/tone_curves.h"
#include "color/transform_color_lut.h"
#include "rasterlib_color/raster_test_support.h"

namespace {

using T8 = UIntNBit<8>;
using T16 = UIntNBit<16>;
using rst_test::Image;

// Runs one pixel whose every input byte is v through t and returns the first output byte, so a
// one-channel curve reads as a plain map of 0..255; out starts zeroed so bytes the transformer
// does not write stay defined.
template <typename Transformer>
int Map8(const Transformer& t, int v) {
    // Room for a pixel of any channel count the transformer might have.
    uint8_t in[16], out[16] = {};
    std::fill(in, in + 16, uint8_t(v));
    t.transform(in, out, 1);
    return out[0];
}

// The rule for curves written in doubles: clip to 0..max, add 0.5, truncate.
int Store(double x, double max) { return int(std::min(std::max(x, 0.0), max) + 0.5); }

// The table is channel-major: channel c's entry for value v sits at 256 * c + v, and each entry is
// i * 7 cut to a byte.
TEST(LookupTable, ChannelMajorTable) {
    std::vector<uint8_t> table(768);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = uint8_t(i * 7);
    const CtLUT<T8, T8> lut(3, table.data());
    const uint8_t in[16] = {0, 7, 0};
    uint8_t out[16];
    lut.transform(in, out, 1);
    // Green is channel 1 with value 7, so it reads entry 256 + 7 = 263, which holds 263 * 7 =
    // 1841, cut to 49.
    EXPECT_EQ(out[1], table[263]);
    // An arbitrary table has no inverse, so the status reports that instead of returning a
    // transformer.
    EXPECT_EQ(lut.inverse().status, kInverseUnsupported);
}

// Covers distinct random tables and one table copied into every channel, so any path that depends
// on the tables being equal is also compared against transform_reference, for 1 to 4 channels and
// short and long lines.
TEST(LookupTable, UnrolledShapesMatchThePlainLoop) {
    std::mt19937 rng(7);
    for (uint32_t channels : {1u, 2u, 3u, 4u})
        for (bool same_for_every_channel : {false, true}) {
            std::vector<uint8_t> table(256 * channels);
            for (auto& v : table)
                v = uint8_t(rng());
            if (same_for_every_channel)
                for (uint32_t c = 1; c < channels; ++c)
                    std::copy(table.begin(), table.begin() + 256, table.begin() + 256 * c);
            const CtLUT<T8, T8> lut(channels, table.data());
            for (size_t pixels : {1u, 3u, 7u, 33u, 1001u}) {
                std::vector<uint8_t> in(pixels * channels), fast(in.size()), plain(in.size());
                for (auto& v : in)
                    v = uint8_t(rng());
                lut.transform(in.data(), fast.data(), pixels);
                lut.transform_reference(in.data(), plain.data(), pixels);
                EXPECT_EQ(fast, plain) << channels << " channels, " << pixels << " pixels";
                // In place, as the table node runs over a lent line.
                lut.transform(in.data(), in.data(), pixels);
                EXPECT_EQ(in, plain) << channels << " channels, " << pixels << " pixels in place";
            }
        }
}

// Each byte loop runs on counts around 12 and 64, including zero, at offsets 0, 1 and 3, with 8
// spare bytes after the run.
TEST(LookupTable, ByteLoopsMatchThePlainLoopInPlaceAndUnaligned) {
    std::mt19937 rng(8);
    std::vector<uint8_t> table(256);
    for (auto& v : table)
        v = uint8_t(rng());
    for (ByteLutLoop loop : ByteLutLoops())
        for (size_t count : {0u, 1u, 11u, 12u, 13u, 63u, 64u, 65u, 200u, 1001u})
            for (size_t offset : {0u, 1u, 3u}) {
                std::vector<uint8_t> in(count + offset + 8);
                for (auto& v : in)
                    v = uint8_t(rng());
                std::vector<uint8_t> plain(in.size()), fast = in;
                ByteLutReference(table.data(), in.data() + offset, plain.data() + offset, count);
                loop(table.data(), fast.data() + offset, fast.data() + offset, count);
                // Inside the run each byte must match the reference; outside it each byte must
                // keep its input value, so a loop that writes past count or before offset fails
                // here.
                for (size_t i = 0; i < in.size(); ++i)
                    ASSERT_EQ(fast[i], i >= offset && i < offset + count ? plain[i] : in[i])
                        << count << " bytes at offset " << offset << ", byte " << i;
            }
}

TEST(ToneCurves, LightnessEdges) {
    const CtGammaToLstar<T8, T8> to_lstar(1, 2.2);
    const CtLstarToGamma<T8, T8> to_gamma(1, 2.2);
    EXPECT_EQ(Map8(to_lstar, 0), 0);
    EXPECT_EQ(Map8(to_lstar, 255), 255);
    EXPECT_EQ(Map8(to_gamma, 0), 0);
    EXPECT_EQ(Map8(to_gamma, 255), 255);
    // 0.08 is L* = 116 * 6/29 - 16 = 8 on a 0..1 scale, where the linear part of L* ends.
    EXPECT_DOUBLE_EQ(to_gamma.threshold, 0.08);
    // The same split on the gamma side: Y = (6/29)^3 encoded with exponent 1/2.2 gives
    // (6/29)^(3/2.2).
    EXPECT_DOUBLE_EQ(to_lstar.threshold, std::pow(6.0 / 29.0, 3.0 / 2.2));

    const CtBrightnessToLightness<T8, T8> f(1);
    // The curve's linear part gives 4/29 at zero, and 4/29 * 255 = 35.2 stores as 35.
    EXPECT_EQ(Map8(f, 0), 35);
    EXPECT_EQ(Map8(f, 255), 255);
    const CtLightnessToBrightness<T8, T8> f_inv(1);
    EXPECT_EQ(Map8(f_inv, 35), 0);
    // Every input up to the image of zero goes back to 0, not below it.
    for (int v = 0; v < 35; ++v)
        EXPECT_EQ(Map8(f_inv, v), 0) << v;
    EXPECT_EQ(Map8(f_inv, 255), 255);
}

TEST(ToneCurves, TabulatedCurvesEqualTheirFormulas) {
    const CtTablizedLUT<T8, T8> lstar(CtGammaToLstar<T8, T8>(1, 2.2));
    const CtTablizedLUT<T8, T8> lightness(CtBrightnessToLightness<T8, T8>(2));
    for (int v = 0; v < 256; ++v) {
        const double a = v / 255.0;
        const double l = a > std::pow(6.0 / 29.0, 3.0 / 2.2) ? (29 * std::pow(a, 2.2 / 3) - 4) * 0.04
                                                             : std::pow(a, 2.2) * 24389 / 2700;
        EXPECT_EQ(Map8(lstar, v), Store(l * 255, 255)) << v;
        const double fa = a > 0.008856451679035631 ? std::pow(a, 1.0 / 3.0) : 7.787037037037037 * a + 4.0 / 29.0;
        // Two channels; only the first output is checked, the second just gives the second channel
        // an input different from the first.
        const uint8_t in[16] = {uint8_t(v), uint8_t(255 - v)};
        uint8_t out[16];
        lightness.transform(in, out, 1);
        EXPECT_EQ(out[0], Store(fa * 255, 255)) << v;
    }
}

TEST(ToneCurves, GammaFactoryGivesSixteenBitTables) {
    rst_test::Image img = rst_test::MakeImage(1, 1, 8, 3);
    RstRead* src = rst_test::MakeSource(img);
    const RstColorAttributes attributes(src);
    std::unique_ptr<ColorTransformer> g = RstTransformColorGamma::create(attributes, 2.2);
    src->end();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->input_bits(), 8u);
    EXPECT_EQ(g->output_bits(), 16u);
    EXPECT_EQ(g->output_channels(), 3u);
    for (int v : {0, 1, 17, 128, 200, 254, 255}) {
        const uint8_t in[3] = {uint8_t(v), uint8_t(v), uint8_t(v)};
        uint16_t out[3];
        g->transform(in, out, 1);
        // The third channel is checked; 8-bit input rises to 16-bit output through the same Store
        // rounding as the formulas above.
        EXPECT_EQ(out[2], Store(std::pow(v / 255.0, 2.2) * 65535, 65535)) << v;
    }
    // Its inverse goes back from 16 to 8 bits with exponent 1/2.2.
    InverseResult inv = g->inverse();
    ASSERT_EQ(inv.status, kInverseOk);
    EXPECT_EQ(inv.transformer->input_bits(), 16u);
    EXPECT_EQ(inv.transformer->output_bits(), 8u);
    for (int v : {0, 50, 128, 255}) {
        const uint8_t in[3] = {uint8_t(v), 0, 0};
        uint16_t mid[3];
        uint8_t back[3];
        g->transform(in, mid, 1);
        inv.transformer->transform(mid, back, 1);
        // 8 to 16 to 8 bits returns each value within one level.
        EXPECT_NEAR(back[0], v, 1) << v;
    }
    rst_destroy_context();
}

TEST(ToneCurves, SixteenBitGammaTableSampled) {
    const CtTablizedLUT<T16, T16> t(CtGamma<T16, T16>(1, 0.45));
    for (int v : {0, 1, 2, 100, 4095, 32768, 65534, 65535}) {
        const uint16_t in = uint16_t(v);
        uint16_t out;
        t.transform(&in, &out, 1);
        EXPECT_EQ(out, Store(std::pow(v / 65535.0, 0.45) * 65535, 65535)) << v;
    }
    // 65536 is one past the largest 16-bit input.
    EXPECT_EQ(t.upper_bound(), 65536u);
}

class LutNodeTest : public rst_test::PipelineTest {};

// Channel c's entry for value v is 255 - v + c cut to a byte, so channel 2 maps 0 to 257, stored
// as 1; this tells apart channels read from the wrong block of the table.
TEST_F(LutNodeTest, AppliesTheTablePerChannel) {
    Image img = rst_test::MakeImage(7, 3, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        return uint8_t(x * 31 + y * 7 + c * 50);
    });
    std::vector<uint8_t> table(768);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = uint8_t(255 - i % 256 + i / 256);
    RstRead* node = RstTransformColorLUT::create(rst_test::MakeSource(img), table.data(), nullptr);
    ASSERT_TRUE(node);
    Image out = rst_test::Drain(node);
    ASSERT_EQ(out.width, 7u);
    EXPECT_EQ(out.type, RstRGBColorType::instance());
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 7; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                EXPECT_EQ(out.at(x, y, c), table[c * 256 + img.at(x, y, c)]);
}

// A null table gives RST_E_ARGUMENT and a report naming create(); a 1-bit image gives
// RST_E_COLOR_COMBINATION.
TEST_F(LutNodeTest, RefusesMissingTablesAndOtherFormats) {
    Image gray = rst_test::MakeImage(4, 2, 8, 1);
    Image bits = rst_test::MakeImage(16, 2, 1, 1);
    const uint8_t table[256] = {};
    rst_test::ReportRecorder reports;
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(gray),
                               [](RstRead* u) { return RstTransformColorLUT::create(u, nullptr, nullptr); }),
              RST_E_ARGUMENT);
    EXPECT_EQ(reports.last(), "RstTransformColorLUT::create()");
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(bits),
                               [&](RstRead* u) { return RstTransformColorLUT::create(u, table, nullptr); }),
              RST_E_COLOR_COMBINATION);
    // A null source is called outside CodeOf: the RstStatus it throws is caught here, and
    // ADD_FAILURE fires if create returns instead.
    try {
        RstTransformColorLUT::create(nullptr, table, nullptr);
        ADD_FAILURE();
    } catch (const RstStatus& s) {
        EXPECT_EQ(s.code, RST_E_ARGUMENT);
    }
}

}  // namespace
