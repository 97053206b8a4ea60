// RstTransformColor: header, line arithmetic, failures and transformer lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "color/color_constants.h"
#include "color/lookup_tables.h"
#include "color/reverse_channel.h"
#include "color/transform_color.h"
#include "color/transform_color_lut.h"
#include "color/transform_color_matrix.h"
#include "rasterlib_color/raster_test_support.h"

namespace {

using rst_test::Image;

// Copies bits and remembers how many pixels each call converted.
class CountingBits : public CtColorTransformerMToN<UIntNBit<1>, UIntNBit<1>> {
public:
    // Declares one input and one output channel. The valid flag is returned by is_valid(), which
    // lets a test force node initiation to fail.
    CountingBits(std::vector<size_t>* calls, bool valid)
        : CtColorTransformerMToN(1, 1), calls_(calls), valid_(valid) {}
    // Records how many samples each call was given, then copies each 1-bit sample through the
    // proxy get/set.
    void transform_samples(InPtr in, OutPtr out, size_t count) const override {
        calls_->push_back(count);
        for (size_t i = 0; i < count; ++i)
            (out + i).set((in + i).get());
    }
    // No inverse is offered, so nothing in these tests can rely on one.
    InverseResult inverse() const override { return {nullptr, kInverseUnsupported}; }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
    bool is_valid() const override { return valid_; }

private:
    // Points at the test's vector, which must outlive the node.
    std::vector<size_t>* calls_;
    bool valid_;
};

class TransformColorTest : public rst_test::PipelineTest {};

// 20 pixels at 1 bit make lines of 3 bytes. Each call converts 24 samples, the line's byte count ×
// 8 rather than the width, so padding bits go through the transformer too. Two lines give two
// calls.
TEST_F(TransformColorTest, PixelsComeFromTheUpstreamLineSize) {
    Image img = rst_test::MakeImage(20, 2, 1, 1, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x % 3 == 0); });
    std::vector<size_t> calls;
    RstRead* node = RstTransformColor::create(rst_test::MakeSource(img),
                                              std::make_unique<CountingBits>(&calls, true), nullptr);
    ASSERT_TRUE(node);
    // (20 × 1 + 7) / 8 = 3 bytes per line.
    EXPECT_EQ(node->line_bytes(), 3);
    Image out = rst_test::Drain(node);
    EXPECT_EQ(calls, (std::vector<size_t>{24, 24}));
    for (uint32_t x = 0; x < 20; ++x)
        EXPECT_EQ(out.bit(x, 1), int(x % 3 == 0));
}

// The scripted source yields a 0-byte line and then a 1-byte line. The empty line returns 0
// without calling the transformer, and the 1-byte line converts 8 samples.
TEST_F(TransformColorTest, EmptyUpstreamLineSkipsTheTransformer) {
    RstHeader h;
    h.width = 8;
    h.height = 2;
    h.bits_per_sample = 1;
    h.samples_per_pixel = 1;
    std::vector<size_t> calls;
    RstRead* node = RstTransformColor::create(rst_test::ScriptedSource::create(h, {0, 1}),
                                              std::make_unique<CountingBits>(&calls, true), nullptr);
    uint8_t line[4];
    // A zero-length line is returned as 0 straight away.
    EXPECT_EQ(node->read(line), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(node->read(line), 1);
    EXPECT_EQ(calls, (std::vector<size_t>{8}));
    node->end();
}

// Three ways creation fails. An invalid transformer fails with RST_E_MEMORY reported by
// initiate(), and a null transformer fails with RST_E_ARGUMENT reported by create(). An upstream
// with RLE line format fails with RST_E_FORMAT.
TEST_F(TransformColorTest, Failures) {
    Image img = rst_test::MakeImage(8, 1, 1, 1);
    std::vector<size_t> calls;
    rst_test::ReportRecorder reports;
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(img),
                               [&](RstRead* u) {
                                   return RstTransformColor::create(u, std::make_unique<CountingBits>(&calls, false),
                                                                    nullptr);
                               }),
              RST_E_MEMORY);
    EXPECT_EQ(reports.last(), "RstTransformColor::initiate()");
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(img),
                               [](RstRead* u) { return RstTransformColor::create(u, nullptr, nullptr); }),
              RST_E_ARGUMENT);
    EXPECT_EQ(reports.last(), "RstTransformColor::create()");

    // Copies the header and changes only the line format, so the RLE format alone causes the
    // refusal.
    RstHeader rle = rst_test::HeaderOf(img);
    rle.line_format = RST_LINE_RLE1;
    EXPECT_EQ(rst_test::CodeOf(rst_test::ScriptedSource::create(rle, {4}),
                               [&](RstRead* u) {
                                   return RstTransformColor::create(u, std::make_unique<CountingBits>(&calls, true),
                                                                    nullptr);
                               }),
              RST_E_FORMAT);
}

// A list of one transformer makes one node directly over src. A list of three makes a chain of
// three nodes down to src. Reverse, add one and reverse again leave every sample one higher.
TEST_F(TransformColorTest, ListBuildsOneNodePerTransformer) {
    Image img = rst_test::MakeImage(4, 2, 8, 3, [](uint32_t x, uint32_t, uint32_t c) { return uint8_t(x * 10 + c); });
    const CtReverseChannelN<UIntNBit<8>, 3> reverse;
    // 768 entries are 256 per channel for three channels. Each entry maps v to v + 1, so sample
    // values up to 32 never wrap.
    std::vector<uint8_t> table(768);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = uint8_t(i % 256 + 1);
    const CtLUT<UIntNBit<8>, UIntNBit<8>> plus_one(3, table.data());

    RstRead* src = rst_test::MakeSource(img);
    RstRead* single = RstTransformColor::create(src, {&reverse}, RstCMYColorType::instance());
    ASSERT_TRUE(single);
    // The node is reached as an RstProcess to read its upstream.
    EXPECT_EQ(static_cast<RstProcess*>(single)->upstream(), src);
    single->end();

    src = rst_test::MakeSource(img);
    RstRead* three = RstTransformColor::create(src, {&reverse, &plus_one, &reverse}, nullptr);
    ASSERT_TRUE(three);
    // The chain is walked from the last node down: three, then second, then the one above src.
    auto* second = static_cast<RstProcess*>(static_cast<RstProcess*>(three)->upstream());
    EXPECT_EQ(static_cast<RstProcess*>(second->upstream())->upstream(), src);
    Image out = rst_test::Drain(three);
    for (uint32_t x = 0; x < 4; ++x)
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_EQ(out.at(x, 0, c), img.at(x, 0, c) + 1);
}

// A null entry makes creation fail with RST_E_MEMORY from create_previous(). CodeOf ends the
// upstream, and the fixture's leak check shows no partly built node remains.
TEST_F(TransformColorTest, ListWithANullEntryFailsAndLeavesTheUpstream) {
    Image img = rst_test::MakeImage(4, 2, 8, 3);
    const CtReverseChannelN<UIntNBit<8>, 3> reverse;
    rst_test::ReportRecorder reports;
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(img),
                               [&](RstRead* u) { return RstTransformColor::create(u, {&reverse, nullptr, &reverse}, nullptr); }),
              RST_E_MEMORY);
    EXPECT_EQ(reports.last(), "RstTransformColor::create_previous()");
}

// A single-channel source is returned unchanged. Three 8-bit channels come out in reverse order.
TEST_F(TransformColorTest, ReverseChannelSwapsInPlace) {
    Image gray = rst_test::MakeImage(3, 1, 8, 1);
    RstRead* src = rst_test::MakeSource(gray);
    EXPECT_EQ(RstReverseChannel::create(src, nullptr), src);
    src->end();

    Image rgb = rst_test::MakeImage(5, 3, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x + y * 5 + c * 100); });
    Image out = rst_test::Drain(RstReverseChannel::create(rst_test::MakeSource(rgb), nullptr));
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                EXPECT_EQ(out.at(x, y, c), rgb.at(x, y, 2 - c));

    // 16-bit and four-channel data go through a transformer.
    Image four = rst_test::MakeImage(3, 1, 16, 4, [](uint32_t x, uint32_t, uint32_t c) { return uint8_t(x * 4 + c); });
    // A four-channel image is marked CMYK, so the channel reversal goes through a transformer.
    four.type = RstCMYKColorType::instance();
    Image r4 = rst_test::Drain(RstReverseChannel::create(rst_test::MakeSource(four), nullptr));
    // Samples are compared as 16-bit words: pixel p channel c against channel 3 − c.
    const auto* in16 = reinterpret_cast<const uint16_t*>(four.data.data());
    const auto* out16 = reinterpret_cast<const uint16_t*>(r4.data.data());
    for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(out16[p * 4 + c], in16[p * 4 + 3 - c]);
}

// Ten bytes hold three whole pixels. Only bytes 1..9 are swapped, the tenth is left alone, and the
// return value is the count of bytes processed.
TEST(SwapFirstAndThirdBytes, WholePixelsOnlyAndFastEqualsPlain) {
    uint8_t line[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(SwapFirstAndThirdBytes(line, 10), 9u);
    const uint8_t expected[10] = {3, 2, 1, 6, 5, 4, 9, 8, 7, 10};
    EXPECT_EQ(std::memcmp(line, expected, 10), 0);
    // Both ChooseSwap's pick and the word version must return what the reference returns and leave
    // identical bytes. The lengths tried include 0 and values that are and are not multiples of 3.
    for (SwapFunction swap : {ChooseSwap(), SwapFirstAndThirdBytesWords})
        for (size_t bytes : {0u, 2u, 3u, 11u, 12u, 13u, 15u, 16u, 17u, 35u, 36u, 47u, 48u, 49u, 3001u}) {
            // Two spare bytes allow a start at offset 1 and keep one untouched byte after the
            // line.
            std::vector<uint8_t> a(bytes + 2), b;
            for (size_t i = 0; i < a.size(); ++i)
                a[i] = uint8_t(i * 13 + 1);
            b = a;
            // Odd start addresses too; the byte after the line stays untouched.
            EXPECT_EQ(swap(a.data() + 1, bytes), SwapFirstAndThirdBytesReference(b.data() + 1, bytes));
            EXPECT_EQ(a, b) << bytes;
        }
}

// RstReverseChannel3UInt8 refuses a one-channel source with RST_E_ARGUMENT. The general
// RstReverseChannel on 1-bit three-channel data fails with RST_E_COLOR_COMBINATION.
TEST_F(TransformColorTest, ReverseChannel3UInt8RefusesOtherFormats) {
    Image gray = rst_test::MakeImage(3, 1, 8, 1);
    rst_test::ReportRecorder reports;
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(gray), [](RstRead* u) { return RstReverseChannel3UInt8::create(u); }),
              RST_E_ARGUMENT);
    EXPECT_EQ(reports.last(), "RstReverseChannel3UInt8::create()");
    Image bits = rst_test::MakeImage(16, 1, 1, 3);
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(bits), [](RstRead* u) { return RstReverseChannel::create(u, nullptr); }),
              RST_E_COLOR_COMBINATION);
}

}  // namespace

// Nodes read their input where the reader lends it. Over one buffer that the
// writer fills as well, a line that grows (grey to RGB) must not overwrite its
// own input while it is converted; a table lookup may run in place.
TEST_F(TransformColorTest, LentLinesSharingTheOutputBuffer) {
    // Reader and writer share this buffer. The grey line occupies the first 5 bytes and the RGB
    // result fills all 15.
    const std::vector<uint8_t> grey = {10, 20, 30, 40, 50};
    std::vector<uint8_t> buffer(15, 0);
    std::copy(grey.begin(), grey.end(), buffer.begin());
    Image img = rst_test::MakeImage(5, 1, 8, 1);
    RstRead* reader =
        RstReadRawFromByteArray::create(buffer.data(), rst_test::HeaderOf(img), 5, false, false);
    // Each grey value must come out as three equal samples. The 15-byte output covers the 5-byte
    // input, so the input must be read before it is overwritten.
    RstRead* rgb = RstTransformColorMatrix::create(reader, GrayToRgbMatrix(), RstRGBColorType::instance());
    ASSERT_NE(rgb, nullptr);
    RstWrite* writer = RstWriteMemory::create(rgb, buffer.data(), 15, 15);
    while (writer->write() != 0) {
    }
    writer->end();
    for (size_t i = 0; i < 15; ++i)
        EXPECT_EQ(buffer[i], grey[i / 3]) << i;

    // The table inverts each value, 255 − v.
    std::vector<uint8_t> table(256);
    for (int v = 0; v < 256; ++v)
        table[v] = uint8_t(255 - v);
    // The first five bytes are now 10, 10, 10, 20, 20, so the inverted line must be 245, 245, 245,
    // 235, 235.
    reader = RstReadRawFromByteArray::create(buffer.data(), rst_test::HeaderOf(img), 5, false, false);
    RstRead* lut = RstTransformColorLUT::create(reader, table.data(), nullptr);
    // The writer targets the same 5 bytes the reader lends, so the lookup runs in place.
    writer = RstWriteMemory::create(lut, buffer.data(), 5, 5);
    while (writer->write() != 0) {
    }
    writer->end();
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(buffer[i], 255 - grey[i / 3]) << i;
}
