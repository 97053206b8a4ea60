// RGB/HSL in 8 and 16 bits and sRGB/encoded LAB: worked values, round trips
// and a double-precision CIE L*a*b* reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "color/hsl.h"
#include "color/lab.h"
#include "color/lab_fused.h"
#include "color/transform_color_to.h"
#include "rasterlib_color/lab_reference.h"
#include "rasterlib_color/raster_test_support.h"

namespace {

using rst_test::Image;
using rst_test::ReferenceLab;

class HslLabTest : public rst_test::PipelineTest {};

// Near black v = 255 Y^(1/2.2) is steep: Y of one L* step (0.39 of 100, in
// the linear part of L*) is 0.00043, already 7.6 levels of v, and a dark
// saturated colour's X or Z moves a few such steps per a*/b* unit. Measured
// worst over the sample: 30 levels, on dark blues.
constexpr int kLabRoundTripWorst = 30;

TEST(Hsl, WorkedValues) {
    struct Case { uint8_t in[3], out[3]; } to_hsl[] = {
        {{255, 0, 0}, {0, 255, 128}},   {{0, 255, 0}, {85, 255, 128}}, {{0, 0, 255}, {171, 255, 128}},
        {{128, 128, 128}, {0, 0, 128}}, {{255, 0, 1}, {0, 255, 128}},  {{255, 1, 0}, {0, 255, 128}},
    };
    for (const Case& c : to_hsl) {
        uint8_t o[3];
        RgbToHsl8(c.in, o);
        EXPECT_EQ(std::vector<uint8_t>(o, o + 3), std::vector<uint8_t>(c.out, c.out + 3))
            << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]);
    }
    const uint8_t wrap[3] = {255, 0, 10};
    uint8_t o[3];
    RgbToHsl8(wrap, o);
    EXPECT_EQ(o[0], 254);
    struct Case back[] = {{{0, 255, 128}, {255, 1, 1}}, {{0, 0, 77}, {77, 77, 77}}};
    for (const Case& c : back) {
        HslToRgb8(c.in, o);
        EXPECT_EQ(std::vector<uint8_t>(o, o + 3), std::vector<uint8_t>(c.out, c.out + 3));
    }
}

// Every 8-bit colour: the reciprocal loop equals the plain formulas, and RGB
// to HSL to RGB returns within 4. Hue has 256 steps per turn, so one step
// moves a channel of a saturated colour by up to 6 × 255 / 256 / 2 ≈ 3; the
// rounded m1 and m2 of HSL to RGB add one more.
TEST(Hsl, EveryEightBitColour) {
    constexpr int kWorst = 4;
    std::vector<uint8_t> rgb(3 * 65536), fast(rgb.size()), ref(rgb.size()), back(rgb.size());
    int worst = 0;
    for (uint32_t r = 0; r < 256; ++r) {
        for (uint32_t i = 0; i < 65536; ++i) {
            rgb[3 * i] = uint8_t(r);
            rgb[3 * i + 1] = uint8_t(i >> 8);
            rgb[3 * i + 2] = uint8_t(i);
        }
        RgbToHsl8Line(rgb.data(), fast.data(), 65536);
        RgbToHsl8LineReference(rgb.data(), ref.data(), 65536);
        ASSERT_EQ(fast, ref) << "red " << r;
        for (uint32_t i = 0; i < 65536; ++i)
            HslToRgb8(&fast[3 * i], &back[3 * i]);
        for (size_t k = 0; k < rgb.size(); ++k)
            worst = std::max(worst, std::abs(int(back[k]) - int(rgb[k])));
    }
    EXPECT_LE(worst, kWorst);
}

// Every vector loop against the plain formulas: all 2^24 colours apart and
// in place, then random lines of widths around the 8-pixel step at an odd
// address, guard bytes either side.
TEST(Hsl, VectorLoopsMatchThePlainFormulas) {
    std::vector<uint8_t> all(size_t(3) << 24);
    for (uint32_t v = 0; v < (1u << 24); ++v) {
        all[3 * size_t(v)] = uint8_t(v >> 16);
        all[3 * size_t(v) + 1] = uint8_t(v >> 8);
        all[3 * size_t(v) + 2] = uint8_t(v);
    }
    std::vector<uint8_t> plain(all.size());
    RgbToHsl8LineReference(all.data(), plain.data(), size_t(1) << 24);
    std::mt19937 rng(11);
    for (RgbToHsl8Loop loop : RgbToHsl8VectorLoops()) {
        std::vector<uint8_t> fast(all.size());
        loop(all.data(), fast.data(), size_t(1) << 24);
        ASSERT_TRUE(fast == plain);
        fast = all;
        loop(fast.data(), fast.data(), size_t(1) << 24);
        ASSERT_TRUE(fast == plain) << "in place";
        for (size_t pixels : {1u, 7u, 8u, 9u, 10u, 11u, 17u, 18u, 31u, 32u, 33u, 1001u}) {
            std::vector<uint8_t> line(pixels * 3 + 2);
            for (auto& v : line)
                v = uint8_t(rng());
            std::vector<uint8_t> expected(line.size(), 0xA5);
            RgbToHsl8LineReference(line.data() + 1, expected.data() + 1, pixels);
            std::vector<uint8_t> apart(line.size(), 0xA5);
            loop(line.data() + 1, apart.data() + 1, pixels);
            EXPECT_EQ(apart, expected) << pixels;
            loop(line.data() + 1, line.data() + 1, pixels);
            EXPECT_TRUE(std::equal(line.begin() + 1, line.end() - 1, expected.begin() + 1)) << pixels;
        }
    }
}

// 16 bits: the same formulas on a 65536-unit circle; a dense sample returns
// within 4 units of 65535 for the same reasons.
TEST(Hsl, SixteenBitRoundTrip) {
    int64_t worst = 0;
    for (uint32_t r = 0; r < 65536; r += 1111)
        for (uint32_t g = 0; g < 65536; g += 2047)
            for (uint32_t b = 0; b < 65536; b += 3001) {
                const uint16_t in[3] = {uint16_t(r), uint16_t(g), uint16_t(b)};
                uint16_t hsl[3], out[3];
                RgbToHsl16(in, hsl);
                HslToRgb16(hsl, out);
                for (int k = 0; k < 3; ++k)
                    worst = std::max<int64_t>(worst, std::llabs(int64_t(out[k]) - in[k]));
            }
    EXPECT_LE(worst, 4);
    const uint16_t red[3] = {65535, 0, 0};
    uint16_t hsl[3];
    RgbToHsl16(red, hsl);
    EXPECT_EQ(hsl[0], 0);
    EXPECT_EQ(hsl[1], 65535);
    EXPECT_EQ(hsl[2], 32768);
}

TEST_F(HslLabTest, HslNodesRefuseOtherData) {
    for (uint32_t channels : {1u, 4u}) {
        Image img = rst_test::MakeImage(2, 1, 8, channels);
        EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(img),
                                   [](RstRead* u) { return RstTransformColorRGBToHSL::create(u, nullptr); }),
                  RST_E_COLOR_COMBINATION);
    }
}

Image SampleCube(uint32_t step) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < 256; i += step)
        v.push_back(i);
    if (v.back() != 255)
        v.push_back(255);
    const uint32_t n = uint32_t(v.size());
    return rst_test::MakeImage(n * n, n, 8, 3, [&](uint32_t x, uint32_t y, uint32_t c) {
        const uint32_t idx[3] = {y, x / n, x % n};
        return uint8_t(v[idx[c]]);
    });
}

TEST_F(HslLabTest, EncodingsOfWhiteAndBlack) {
    const Image img = rst_test::MakeImage(2, 1, 8, 3, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x * 255); });
    const Image itu = rst_test::Drain(RstTransformColorSRGBToITULAB::create(
        rst_test::MakeSource(img), RstLabEncoding::itu_default(), kWhiteD50, nullptr));
    EXPECT_EQ(itu.type, RstLABColorType::itu_instance());
    EXPECT_EQ(std::vector<uint8_t>(itu.data.begin(), itu.data.end()), (std::vector<uint8_t>{0, 128, 96, 255, 128, 96}));
    const Image full = rst_test::Drain(RstTransformColorSRGBToITULAB::create(
        rst_test::MakeSource(img), RstLabEncoding::full_range(), kWhiteD50, RstLABColorType::instance()));
    EXPECT_EQ(std::vector<uint8_t>(full.data.begin(), full.data.end()), (std::vector<uint8_t>{0, 128, 128, 255, 128, 128}));
}

// Against the reference: each channel within the encoding's quantisation
// (half a step) plus the rounding of the 16-bit tables between: below one step.
TEST_F(HslLabTest, LabMatchesTheReference) {
    const Image cube = SampleCube(5);
    for (const RstLabEncoding* e : {RstLabEncoding::itu_default(), RstLabEncoding::full_range()}) {
        const Image lab = rst_test::Drain(
            RstTransformColorSRGBToITULAB::create(rst_test::MakeSource(cube), e, kWhiteD50, nullptr));
        double worst[3] = {0, 0, 0};
        const RstLabEncoding::Channel* ch[3] = {&e->l, &e->a, &e->b};
        for (size_t p = 0; p < size_t(cube.width) * cube.height; ++p) {
            double ref[3];
            ReferenceLab(&cube.data[3 * p], ref);
            for (int k = 0; k < 3; ++k) {
                double expected = ch[k]->offset + ref[k] * 255.0 / ch[k]->range;
                expected = std::min(255.0, std::max(0.0, expected));
                worst[k] = std::max(worst[k], std::fabs(lab.data[3 * p + k] - expected));
            }
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(worst[k], 1.0) << "channel " << k << " range " << ch[k]->range;
    }
}

// sRGB to LAB to sRGB over a dense sample, in the full-range encoding
// (every sRGB colour fits it; the ITU encoding clips b* below -75, saturated
// blue). One 8-bit step of L* (0.39) or a*/b* (1.0) is a large change of a
// dark channel after the 1/2.2 power, and the 16-bit tables between add
// their rounding: the bounds are the measured worst and mean.
TEST_F(HslLabTest, LabRoundTrip) {
    const Image cube = SampleCube(3);
    const RstLabEncoding* e = RstLabEncoding::full_range();
    RstRead* lab = RstTransformColorSRGBToITULAB::create(rst_test::MakeSource(cube), e, kWhiteD50, nullptr);
    const Image back = rst_test::Drain(RstTransformColorITULABToSRGB::create(lab, e, kWhiteD50));
    EXPECT_EQ(back.type, RstRGBColorType::instance());
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < cube.data.size(); ++i) {
        const int d = std::abs(int(back.data[i]) - int(cube.data[i]));
        worst = std::max(worst, d);
        sum += d;
    }
    EXPECT_LE(worst, kLabRoundTripWorst);
    EXPECT_LE(sum / cube.data.size(), 1.0);
}

struct Rgb8 : ColorOutputAttributes {
    uint32_t output_bits() const override { return 8; }
    uint32_t output_channels() const override { return 3; }
    uint32_t output_format() const override { return RST_SAMPLE_UINT; }
};

constexpr CtSrgb8ToLab8::Loop kLabVectorLoops[] = {CtSrgb8ToLab8::Loop::kAvx2, CtSrgb8ToLab8::Loop::kAvx512,
                                                    CtSrgb8ToLab8::Loop::kAvx512Screened};

// The four transformers one after the other, as the chain of nodes runs them.
std::vector<uint8_t> ThroughList(const TransformerList& list, const uint8_t* in, size_t pixels) {
    std::vector<uint16_t> a(pixels * 3), b(pixels * 3);
    std::vector<uint8_t> out(pixels * 3);
    list[0]->transform(in, a.data(), pixels);
    list[1]->transform(a.data(), b.data(), pixels);
    list[2]->transform(b.data(), a.data(), pixels);
    list[3]->transform(a.data(), out.data(), pixels);
    return out;
}

// The one-pass transformer and each of its loops this processor runs
// against the list on every 8-bit colour (white D50, the nodes' white), and
// on random lines of odd widths at odd addresses with guard bytes around the
// output and in place, for both encodings, a caller's encoding that clips
// most colours (narrow L, wide a, b offset at the top) and two whites.
TEST(LabOnePass, SameBytesAsTheList) {
    std::mt19937 rng(5);
    const RstLabEncoding clipping = {{8, 40, 10}, {8, 400, 0}, {8, 30, 255}};
    for (const RstLabEncoding* e : {RstLabEncoding::itu_default(), RstLabEncoding::full_range(), &clipping})
        for (const ColorXYZ& white : {kWhiteD50, kWhiteD65}) {
            const TransformerList list = BuildSrgbToLabList(Rgb8(), *e, white);
            ASSERT_EQ(list.size(), 4u);
            const std::unique_ptr<ColorTransformer> fused = CtSrgb8ToLab8::make(list);
            if (!fused)
                GTEST_SKIP() << "sums wider than doubles (x87): the four-node chain runs instead";
            const auto* typed = dynamic_cast<const CtSrgb8ToLab8*>(fused.get());
            ASSERT_TRUE(typed);
            // Where AVX-512 runs, the screened loop is the one chosen: its
            // bounds hold for these matrices.
            uint8_t probe[3] = {1, 2, 3}, lab[3];
            if (typed->transform_with(CtSrgb8ToLab8::Loop::kAvx512, probe, lab, 1)) {
                EXPECT_EQ(typed->loop(), CtSrgb8ToLab8::Loop::kAvx512Screened);
            }
            const size_t kRun = 1 << 16;
            std::vector<uint8_t> cube(kRun * 3);
            const uint32_t colours = white.z == kWhiteD50.z ? (1u << 24) : 0;
            for (uint32_t start = 0; start < colours; start += kRun) {
                for (size_t i = 0; i < kRun; ++i) {
                    const uint32_t v = start + uint32_t(i);
                    cube[3 * i] = uint8_t(v >> 16);
                    cube[3 * i + 1] = uint8_t(v >> 8);
                    cube[3 * i + 2] = uint8_t(v);
                }
                const std::vector<uint8_t> expected = ThroughList(list, cube.data(), kRun);
                std::vector<uint8_t> got(kRun * 3);
                typed->transform_reference(cube.data(), got.data(), kRun);
                ASSERT_EQ(got, expected) << "plain loop, colours from " << start;
                for (CtSrgb8ToLab8::Loop loop : kLabVectorLoops) {
                    std::fill(got.begin(), got.end(), 0);
                    if (typed->transform_with(loop, cube.data(), got.data(), kRun)) {
                        ASSERT_EQ(got, expected) << "loop " << int(loop) << ", colours from " << start;
                    }
                }
            }
            for (size_t pixels : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 1001u}) {
                std::vector<uint8_t> in(pixels * 3 + 1);
                for (auto& v : in)
                    v = uint8_t(rng());
                const std::vector<uint8_t> expected = ThroughList(list, in.data() + 1, pixels);
                std::vector<uint8_t> got(pixels * 3 + 2, 0xA5);
                fused->transform(in.data() + 1, got.data() + 1, pixels);
                EXPECT_EQ(got.front(), 0xA5);
                EXPECT_EQ(got.back(), 0xA5);
                EXPECT_EQ(std::vector<uint8_t>(got.begin() + 1, got.end() - 1), expected) << pixels;
                std::fill(got.begin(), got.end(), 0xA5);
                typed->transform_reference(in.data() + 1, got.data() + 1, pixels);
                EXPECT_EQ(std::vector<uint8_t>(got.begin() + 1, got.end() - 1), expected) << pixels;
                for (CtSrgb8ToLab8::Loop loop : kLabVectorLoops) {
                    std::fill(got.begin(), got.end(), 0xA5);
                    if (!typed->transform_with(loop, in.data() + 1, got.data() + 1, pixels))
                        continue;
                    EXPECT_EQ(got.front(), 0xA5) << int(loop);
                    EXPECT_EQ(got.back(), 0xA5) << int(loop);
                    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 1, got.end() - 1), expected)
                        << "loop " << int(loop) << ", " << pixels;
                    std::vector<uint8_t> in_place(in.begin() + 1, in.end());
                    typed->transform_with(loop, in_place.data(), in_place.data(), pixels);
                    EXPECT_EQ(in_place, expected) << "loop " << int(loop) << " in place, " << pixels;
                }
            }
        }
}

// Every way to LAB from 8-bit RGB (the ITU and full-range LAB types, L*
// through LAB, and a colormap) gives the list's bytes, on lines of odd width.
TEST_F(HslLabTest, ConversionsToLabGiveTheListsBytes) {
    std::mt19937 rng(11);
    rst_test::Image rgb =
        rst_test::MakeImage(997, 5, 8, 3, [&](uint32_t, uint32_t, uint32_t) { return uint8_t(rng()); });
    struct Case {
        const RstColorType* target;
        const RstLabEncoding* encoding;
        bool lstar;
    };
    const Case cases[] = {{RstLABColorType::itu_instance(), RstLabEncoding::itu_default(), false},
                          {RstLABColorType::instance(), RstLabEncoding::full_range(), false},
                          {RstLstarColorType::instance(), RstLabEncoding::full_range(), true}};
    for (const Case& c : cases) {
        const TransformerList list = BuildSrgbToLabList(Rgb8(), *c.encoding, kWhiteD50);
        ASSERT_EQ(list.size(), 4u);
        const std::vector<uint8_t> lab = ThroughList(list, rgb.data.data(), rgb.data.size() / 3);
        std::vector<uint8_t> expected = lab;
        if (c.lstar) {
            expected.resize(lab.size() / 3);
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = lab[3 * i];
        }
        RstRead* node = RstTransformColorTo::create(rst_test::MakeSource(rgb), c.target);
        ASSERT_TRUE(node);
        const rst_test::Image out = rst_test::Drain(node);
        EXPECT_EQ(out.type, c.target);
        EXPECT_EQ(out.data, expected) << c.target->channels() << " channels";

        // The same colours as a colormap of 256 entries.
        rst_test::Image index =
            rst_test::MakeImage(3, 1, 8, 1, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x); });
        RstHeader h = rst_test::HeaderOf(index);
        h.color_type = RstRGBColorType::instance();
        h.colormap = std::make_shared<RstColormap>(8, 3, 256, rgb.data.data());
        RstRead* mapped = RstTransformColorTo::create(
            RstReadRawFromByteArray::create(index.data.data(), h, 3, false, false), c.target);
        ASSERT_TRUE(mapped);
        RstHeader mapped_header(mapped);
        ASSERT_TRUE(mapped_header.colormap);
        ASSERT_EQ(mapped_header.colormap->entries, 256u);
        const size_t bytes = 256 * size_t(c.target->channels());
        EXPECT_EQ(std::vector<uint8_t>(mapped_header.colormap->data, mapped_header.colormap->data + bytes),
                  std::vector<uint8_t>(expected.begin(), expected.begin() + long(bytes)))
            << "colormap, " << c.target->channels() << " channels";
        mapped->end();
    }
}

}  // namespace
