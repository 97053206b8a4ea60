// RstTransformColorTo between the colour types the library converts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "color/transform_color_to.h"
#include "color/ycbcr_to_rgb.h"
#include "rasterlib_color/raster_test_support.h"

namespace {

using rst_test::Image;

class ColorConversionTest : public rst_test::PipelineTest {};

Image Convert(const Image& img, const RstColorType* target) {
    return rst_test::Drain(RstTransformColorTo::create(rst_test::MakeSource(img), target));
}

TEST_F(ColorConversionTest, SameTypeAddsNoNode) {
    Image rgb = rst_test::MakeImage(3, 2, 8, 3);
    RstRead* src = rst_test::MakeSource(rgb);
    // When the target equals the source type, create returns the source itself, which the caller
    // then ends.
    EXPECT_EQ(RstTransformColorTo::create(src, RstRGBColorType::instance()), src);
    src->end();
}

TEST_F(ColorConversionTest, RgbToGreyUsesTheLuminanceWeights) {
    const Image rgb = rst_test::MakeImage(17, 3, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        return uint8_t(x * 15 + y * 80 + c * 33);
    });
    const Image out = Convert(rgb, RstGrayColorType::instance());
    ASSERT_EQ(out.channels, 1u);
    EXPECT_EQ(out.type, RstGrayColorType::instance());
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 17; ++x)
            EXPECT_EQ(out.at(x, y),
                      (rgb.at(x, y, 0) * 871 + rgb.at(x, y, 1) * 2929 + rgb.at(x, y, 2) * 295 + 2048) >> 12);
}

TEST_F(ColorConversionTest, GreyToRgbCopiesTheSample) {
    const Image gray = rst_test::MakeImage(256, 1, 8, 1, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x); });
    const Image out = Convert(gray, RstRGBColorType::instance());
    ASSERT_EQ(out.channels, 3u);
    EXPECT_EQ(out.type, RstRGBColorType::instance());
    for (uint32_t x = 0; x < 256; ++x)
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_EQ(out.at(x, 0, c), x);
}

TEST_F(ColorConversionTest, YCbCrRoundTripStaysClose) {
    const Image rgb = rst_test::MakeImage(64, 4, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        return uint8_t((x * 4 + y * 60 + c * 85) & 255);
    });
    RstRead* node = RstTransformColorTo::create(rst_test::MakeSource(rgb), RstYCbCrColorType::instance());
    // Two conversion nodes are chained, RGB to YCbCr and back; the round trip may move each sample
    // by at most 2 levels.
    node = RstTransformColorTo::create(node, RstRGBColorType::instance());
    const Image out = rst_test::Drain(node);
    for (size_t i = 0; i < out.data.size(); ++i)
        EXPECT_NEAR(out.data[i], rgb.data[i], 2) << i;
}

// Every vector loop against the table loop: all 2^24 pixels, then lines of
// widths around the 8- and 16-pixel steps at an odd address, guard bytes
// either side.
TEST(YCbCrToRgb, VectorLoopsMatchTheTableLoop) {
    // One 3-byte triple for every 24-bit value v, taken as (v >> 16, v >> 8, v), so every possible
    // input pixel is converted once; the buffer is 48 MiB.
    std::vector<uint8_t> all(size_t(3) << 24);
    for (uint32_t v = 0; v < (1u << 24); ++v) {
        all[3 * size_t(v)] = uint8_t(v >> 16);
        all[3 * size_t(v) + 1] = uint8_t(v >> 8);
        all[3 * size_t(v) + 2] = uint8_t(v);
    }
    std::vector<uint8_t> plain = all;
    // The in-place YCbCrToRgbInPlace result is the reference that every vector loop must reproduce
    // exactly.
    YCbCrToRgbInPlace(plain.data(), size_t(1) << 24);
    // A fixed seed keeps the random line contents the same on every run.
    std::mt19937 rng(6);
    for (YCbCrToRgbLoop loop : YCbCrToRgbVectorLoops()) {
        std::vector<uint8_t> fast(all.size());
        // Each loop is checked twice over all pixels: once into a separate buffer, then in place
        // with source equal to destination.
        loop(all.data(), fast.data(), size_t(1) << 24);
        ASSERT_TRUE(fast == plain);
        fast = all;
        loop(fast.data(), fast.data(), size_t(1) << 24);
        ASSERT_TRUE(fast == plain) << "in place";
        // The widths sit just below, at and above multiples of 8 and 16 pixels, so both the vector
        // body and the leftover tail are exercised.
        for (size_t pixels : {1u, 7u, 8u, 9u, 10u, 11u, 15u, 16u, 17u, 18u, 31u, 32u, 33u, 47u, 1001u}) {
            // Two spare bytes let the line start one byte into the buffer, leaving a guard byte on
            // each side.
            std::vector<uint8_t> line(pixels * 3 + 2);
            for (auto& v : line)
                v = uint8_t(rng());
            std::vector<uint8_t> expected = line;
            YCbCrToRgbInPlace(expected.data() + 1, pixels);
            // The 0xA5 fill must survive at both ends, which proves the loop writes exactly pixels
            // × 3 bytes.
            std::vector<uint8_t> apart(pixels * 3 + 2, 0xA5);
            loop(line.data() + 1, apart.data() + 1, pixels);
            EXPECT_EQ(apart.front(), 0xA5);
            EXPECT_EQ(apart.back(), 0xA5);
            EXPECT_TRUE(std::equal(apart.begin() + 1, apart.end() - 1, expected.begin() + 1)) << pixels;
            loop(line.data() + 1, line.data() + 1, pixels);
            EXPECT_EQ(line, expected) << pixels;
        }
    }
}

TEST(YCbCrToRgb, NeutralAndPrimaries) {
    // Pixel 1 is Y 77 with both chroma at 128, which is neutral; pixel 2 should come out near pure
    // red; pixel 3 is Y 0 with neutral chroma.
    uint8_t px[9] = {77, 128, 128, 76, 85, 255, 0, 128, 128};
    YCbCrToRgbInPlace(px, 3);
    EXPECT_EQ(px[0], 77);
    EXPECT_EQ(px[1], 77);
    EXPECT_EQ(px[2], 77);
    EXPECT_NEAR(px[3], 255, 1);  // red
    EXPECT_NEAR(px[4], 0, 1);
    EXPECT_NEAR(px[5], 0, 1);
    EXPECT_EQ(px[6], 0);
}

TEST_F(ColorConversionTest, GreyAndLstarTables) {
    const Image gray = rst_test::MakeImage(256, 1, 8, 1, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x); });
    const Image lstar = Convert(gray, RstLstarColorType::instance());
    EXPECT_EQ(lstar.type, RstLstarColorType::instance());
    // Grey to L* keeps both end points, 0 and 255.
    EXPECT_EQ(lstar.at(0, 0), 0);
    EXPECT_EQ(lstar.at(255, 0), 255);
    const Image back = Convert(lstar, RstGrayColorType::instance());
    EXPECT_EQ(back.type, RstGrayColorType::instance());
    // The round trip through L* must stay within 3 levels; the darkest levels below 16 are not
    // checked.
    for (uint32_t x = 16; x < 256; ++x)
        EXPECT_NEAR(back.at(x, 0), x, 3) << x;

    Image gray16 = rst_test::MakeImage(4, 1, 16, 1);
    // The L* table takes 8-bit grey only, so 16-bit grey is refused with RST_E_COLOR_COMBINATION.
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(gray16),
                               [](RstRead* u) { return RstTransformColorTo::create(u, RstLstarColorType::instance()); }),
              RST_E_COLOR_COMBINATION);
}

TEST_F(ColorConversionTest, UnknownSourceAndMissingTarget) {
    Image none = rst_test::MakeImage(2, 2, 8, 3);
    none.type = RstColorType::instance();
    rst_test::ReportRecorder reports;
    // A source whose type is the base RstColorType fails with RST_E_LSTAR_REVERSAL and reports the
    // bare create() name.
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(none),
                               [](RstRead* u) { return RstTransformColorTo::create(u, RstGrayColorType::instance()); }),
              RST_E_LSTAR_REVERSAL);
    EXPECT_EQ(reports.last(), "RstTransformColorTo::create()");
    // A null target and the base type as target are both refused with RST_E_ARGUMENT.
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(none),
                               [](RstRead* u) { return RstTransformColorTo::create(u, nullptr); }),
              RST_E_ARGUMENT);
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(none),
                               [](RstRead* u) { return RstTransformColorTo::create(u, RstColorType::instance()); }),
              RST_E_ARGUMENT);
}

TEST_F(ColorConversionTest, ViaStepFailureLeavesTheUpstreamToTheCaller) {
    // 16-bit reversed grey to L* goes via grey, whose L* table takes 8 bits
    // only: the first step is undone and the caller ends the source.
    Image gray = rst_test::MakeImage(3, 2, 16, 1);
    gray.type = RstGrayReverseColorType::instance();
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(gray),
                               [](RstRead* u) { return RstTransformColorTo::create(u, RstLstarColorType::instance()); }),
              RST_E_COLOR_COMBINATION);
}

TEST_F(ColorConversionTest, ColormapEntriesConvertedIndicesKept) {
    Image idx = rst_test::MakeImage(5, 2, 8, 1, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x % 2); });
    idx.type = RstRGBColorType::instance();
    const uint8_t entries[6] = {255, 0, 0, 10, 20, 30};
    RstHeader h = rst_test::HeaderOf(idx);
    // The colormap has two 3-channel RGB entries, and the index samples alternate 0 and 1.
    h.colormap = std::make_shared<RstColormap>(8, 3, 2, entries);
    RstRead* src = RstReadRawFromByteArray::create(idx.data.data(), h, 5, false, false);
    RstRead* node = RstTransformColorTo::create(src, RstGrayColorType::instance());
    ASSERT_TRUE(node);
    RstHeader out(node);
    EXPECT_EQ(out.color_type, RstGrayColorType::instance());
    ASSERT_TRUE(out.colormap);
    // Converting to grey shrinks each entry to one sample.
    EXPECT_EQ(out.colormap->samples_per_pixel, 1u);
    // (255·871 + 2048) >> 12 = 224153 >> 12 = 54.
    EXPECT_EQ(out.colormap->data[0], (255 * 871 + 2048) >> 12);
    // 8710 + 58580 + 8850 + 2048 = 78188, and 78188 >> 12 = 19.
    EXPECT_EQ(out.colormap->data[1], (10 * 871 + 20 * 2929 + 30 * 295 + 2048) >> 12);
    const Image pixels = rst_test::Drain(node);
    // The index samples themselves are not converted.
    EXPECT_EQ(pixels.data, idx.data);
}

}  // namespace
