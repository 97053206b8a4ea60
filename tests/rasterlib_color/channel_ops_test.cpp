// Channel rearrangement and inversion nodes: extend, append, select, RstPixelNot,
// RstReverseRGB and RstReverseGray.
#include <gtest/gtest.h>

#include "color/channel_ops.h"
#include "color/pixel_not.h"
#include "rasterlib_color/raster_test_support.h"

namespace {

using rst_test::Image;

class ChannelOpsTest : public rst_test::PipelineTest {};

TEST_F(ChannelOpsTest, ExtendPlacesTheChannelAmongZeros) {
    // Each pixel's value is 40·x + y + 1, so no sample is zero and a misplaced zero cannot pass as
    // the grey value.
    const Image gray = rst_test::MakeImage(5, 2, 8, 1, [](uint32_t x, uint32_t y, uint32_t) { return uint8_t(40 * x + y + 1); });
    // Offset 3 of 4 channels: the grey value goes into the last CMYK channel, the other three are
    // zero, and the output takes the given colour type.
    const Image out = rst_test::Drain(RstExtendChannel::create(rst_test::MakeSource(gray), 3, 4, RstCMYKColorType::instance()));
    ASSERT_EQ(out.channels, 4u);
    EXPECT_EQ(out.type, RstCMYKColorType::instance());
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(out.at(x, y, 0), 0);
            EXPECT_EQ(out.at(x, y, 1), 0);
            EXPECT_EQ(out.at(x, y, 2), 0);
            EXPECT_EQ(out.at(x, y, 3), gray.at(x, y));
        }
}

TEST_F(ChannelOpsTest, ExtendOneBitAndItsInverse) {
    // As the results show, this spreads each 1-bit sample into three channels with the sample in
    // the middle one. 0xA0 holds the samples 1, 0, 1 in its top bits.
    CtExtendChannel<UIntNBit<1>> extend(1, 3, 1, 0);
    const uint8_t in = 0xA0;  // samples 1, 0, 1
    uint8_t out[2] = {0xFF, 0xFF};
    extend.transform(&in, out, 3);
    // 0 1 0 | 0 0 0 | 0 1 0
    EXPECT_EQ(out[0], 0x41);
    // The ninth output bit, the last channel of pixel 3, is also zero.
    EXPECT_EQ(out[1] & 0x80, 0);
    InverseResult inv = extend.inverse();
    ASSERT_TRUE(inv.transformer);
    EXPECT_EQ(inv.status, kInverseOk);
    EXPECT_EQ(inv.transformer->input_channels(), 3u);
    EXPECT_EQ(inv.transformer->output_channels(), 1u);
    uint8_t back = 0;
    inv.transformer->transform(out, &back, 3);
    // The inverse maps three channels back to one; only the top three bits carry the samples.
    EXPECT_EQ(back & 0xE0, 0xA0);
}

TEST_F(ChannelOpsTest, ExtendArguments) {
    Image rgb = rst_test::MakeImage(2, 1, 8, 3);
    RstRead* src = rst_test::MakeSource(rgb);
    // Offset 0 with as many channels as the RGB input changes nothing, so the source itself comes
    // back.
    EXPECT_EQ(RstExtendChannel::create(src, 0, 3, nullptr), src);
    src->end();
    // Two channels are fewer than the input's three, and offset 2 plus 3 channels overruns 4, so
    // both are refused. Offset 1 plus 3 equals 4 and is expected to give 1, unlike the two
    // refusals.
    struct Case { uint32_t offset, n; int32_t code; } cases[] = {{0, 2, RST_E_ARGUMENT}, {2, 4, RST_E_ARGUMENT}, {1, 4, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(rgb),
                                   [&](RstRead* u) { return RstExtendChannel::create(u, c.offset, c.n, nullptr); }),
                  c.code) << c.offset << " " << c.n;
}

TEST_F(ChannelOpsTest, AppendTheMaximum) {
    const uint8_t in8[3] = {10, 200, 30};
    uint8_t out8[4] = {};
    // The appended channel is the largest of the pixel's channels: 200 here, and 65535 for the
    // 16-bit case.
    CtAppendChannelOperation<UIntNBit<8>, std::greater<uint8_t>>(3).transform(in8, out8, 1);
    EXPECT_EQ(std::vector<uint8_t>(out8, out8 + 4), (std::vector<uint8_t>{10, 200, 30, 200}));
    const uint16_t in16[4] = {1000, 65535, 7, 300};
    uint16_t out16[5] = {};
    CtAppendChannelOperation<UIntNBit<16>, std::greater<uint16_t>>(4).transform(in16, out16, 1);
    EXPECT_EQ(out16[4], 65535);
    EXPECT_EQ(out16[3], 300);
    const uint8_t bits = 0x40;  // pixels (0, 1), (0, 0)
    uint8_t or_out = 0;
    // For 1-bit samples the maximum is an OR. Pixel (0, 1) gains a 1 and pixel (0, 0) gains a 0,
    // packing 0 1 1 | 0 0 0 into 0x60.
    CtAppendChannelOperation<UIntNBit<1>, std::greater<uint8_t>>(2).transform(&bits, &or_out, 2);
    EXPECT_EQ(or_out, 0x60);  // 0 1 1 | 0 0 0
    InverseResult inv = CtAppendChannelOperation<UIntNBit<8>, std::greater<uint8_t>>(3).inverse();
    ASSERT_TRUE(inv.transformer);
    // The inverse drops the appended channel, going from 4 channels back to 3.
    EXPECT_EQ(inv.transformer->input_channels(), 4u);
    EXPECT_EQ(inv.transformer->output_channels(), 3u);
}

TEST_F(ChannelOpsTest, SelectRuns) {
    // Each sample is x·10 + c, so each channel can be told apart.
    const Image rgb = rst_test::MakeImage(4, 2, 8, 3, [](uint32_t x, uint32_t, uint32_t c) { return uint8_t(x * 10 + c); });
    // One argument selects a single channel; two arguments select a run of channels, here channels
    // 1 and 2.
    const Image third = rst_test::Drain(RstSelectChannel::create(rst_test::MakeSource(rgb), 2, nullptr));
    const Image last_two = rst_test::Drain(RstSelectChannel::create(rst_test::MakeSource(rgb), 1, 2, nullptr));
    ASSERT_EQ(third.channels, 1u);
    ASSERT_EQ(last_two.channels, 2u);
    for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(third.at(x, 0), x * 10 + 2);
        EXPECT_EQ(last_two.at(x, 1, 0), x * 10 + 1);
        EXPECT_EQ(last_two.at(x, 1, 1), x * 10 + 2);
    }
    RstRead* src = rst_test::MakeSource(rgb);
    // A run covering all three channels returns the source itself, while a run of 2 starting at
    // channel 2 overruns and is refused.
    EXPECT_EQ(RstSelectChannel::create(src, 0, 3, nullptr), src);
    src->end();
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(rgb),
                               [](RstRead* u) { return RstSelectChannel::create(u, 2, 2, nullptr); }),
              RST_E_ARGUMENT);
}

TEST_F(ChannelOpsTest, PixelNotInvertsAndRefusesShortLines) {
    const Image gray = rst_test::MakeImage(13, 3, 8, 1, [](uint32_t x, uint32_t y, uint32_t) { return uint8_t(x * 19 + y); });
    const Image out = rst_test::Drain(RstPixelNot::create(rst_test::MakeSource(gray)));
    for (size_t i = 0; i < out.data.size(); ++i)
        EXPECT_EQ(out.data[i], uint8_t(~gray.data[i]));
    RstHeader h = rst_test::HeaderOf(gray);
    // The scripted lines are 13, 7 and 13 bytes long. The first inverts normally, with its first
    // byte 0xA5; the 7-byte line makes read return 0.
    RstRead* node = RstPixelNot::create(rst_test::ScriptedSource::create(h, {13, 7, 13}));
    std::vector<uint8_t> line(13);
    EXPECT_EQ(node->read(line.data()), 13);
    EXPECT_EQ(line[0], uint8_t(~0xA5));
    EXPECT_EQ(node->read(line.data()), 0);
    node->end();
}

TEST_F(ChannelOpsTest, PixelNotRefusals) {
    Image gray = rst_test::MakeImage(4, 1, 8, 1);
    RstHeader mapped = rst_test::HeaderOf(gray);
    mapped.colormap = std::make_shared<RstColormap>(8, 1, 2);
    RstHeader rle = rst_test::HeaderOf(gray);
    rle.line_format = RST_LINE_RLE1;
    rle.bits_per_sample = 1;
    RstHeader rlen = rst_test::HeaderOf(gray);
    rlen.line_format = RST_LINE_RLEN;
    // The colormapped header and the multi-bit RLEN header are both refused with a
    // colour-combination code.
    for (const RstHeader& h : {mapped, rlen})
        EXPECT_EQ(rst_test::CodeOf(rst_test::ScriptedSource::create(h, {4}),
                                   [](RstRead* u) { return RstPixelNot::create(u); }),
                  RST_E_COLOR_COMBINATION);
    // 1-bit run-length lines are inverted by the run-length node, in their own form.
    RstRead* node = RstPixelNot::create(rst_test::ScriptedSource::create(rle, {4}));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(RstHeader(node).line_format, RST_LINE_RLE1);
    node->end();
}

struct ReversalCase {
    const char* name;
    uint32_t channels, bits;
    // The colour types are held as function pointers, so each instance() is fetched only when its
    // case runs.
    const RstColorType* (*source)();
    const RstColorType* (*target)();  // null: the default
    const RstColorType* (*expected)();  // null: refused with `code`
    int32_t code;
    const char* message;
};

// Used as a target for "no target given", since the fields are function pointers rather than
// values.
const RstColorType* None() { return nullptr; }

TEST_F(ChannelOpsTest, ReversalTypes) {
    // RGB and CMY reverse into each other, as do grey and reversed grey. L* is accepted only at 1
    // bit. A target outside the source's family is an argument error, and HSL is a format error.
    const ReversalCase cases[] = {
        {"rgb", 3, 8, RstRGBColorType::instance, None, RstCMYColorType::instance, 1, ""},
        {"cmy", 3, 8, RstCMYColorType::instance, None, RstRGBColorType::instance, 1, ""},
        {"rgb16", 3, 16, RstRGBColorType::instance, RstCMYColorType::instance, RstCMYColorType::instance, 1, ""},
        {"rgb to gray", 3, 8, RstRGBColorType::instance, RstGrayColorType::instance, nullptr, RST_E_ARGUMENT, "RstReverseRGB::create()"},
        {"hsl", 3, 8, RstHSLColorType::instance, None, nullptr, RST_E_FORMAT, "RstReverseRGB::create()"},
        {"gray", 1, 8, RstGrayColorType::instance, None, RstGrayReverseColorType::instance, 1, ""},
        {"gray reverse", 1, 16, RstGrayReverseColorType::instance, None, RstGrayColorType::instance, 1, ""},
        {"lstar 1 bit", 1, 1, RstLstarColorType::instance, None, RstGrayReverseColorType::instance, 1, ""},
        {"lstar 8 bit", 1, 8, RstLstarColorType::instance, None, nullptr, RST_E_FORMAT, "RstReverseGray::create() L* is supported only 1bit"},
        {"gray to rgb", 1, 8, RstGrayColorType::instance, RstRGBColorType::instance, nullptr, RST_E_ARGUMENT, "RstReverseGray::create()"},
    };
    for (const ReversalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image img = rst_test::MakeImage(9, 2, c.bits, c.channels, [](uint32_t x, uint32_t, uint32_t ch) { return uint8_t(x * 29 + ch); });
        img.type = c.source();
        auto make = [&](RstRead* u) {
            // Three-channel cases go to the RGB node and one-channel cases go to the grey node.
            return c.channels == 3 ? RstReverseRGB::create(u, c.target()) : RstReverseGray::create(u, c.target());
        };
        if (!c.expected) {
            // A refusal must also leave this exact text as the last report.
            rst_test::ReportRecorder reports;
            EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(img), make), c.code);
            EXPECT_EQ(reports.last(), c.message);
            continue;
        }
        const Image out = rst_test::Drain(make(rst_test::MakeSource(img)));
        EXPECT_EQ(out.type, c.expected());
        ASSERT_EQ(out.data.size(), img.data.size());
        // Whole-byte complements also hold for 16-bit and 1-bit samples, since inverting every bit
        // inverts each sample inside the byte.
        for (size_t i = 0; i < out.data.size(); ++i)
            EXPECT_EQ(out.data[i], uint8_t(~img.data[i]));
    }
}

}  // namespace
