// Sample types, the clip-then-round rule and the transformer attributes.
#include <gtest/gtest.h>

#include <cmath>

#include "color/clip_round.h"
#include "color/lookup_tables.h"
#include "color/matrix_transformers.h"
#include "color/reverse_channel.h"
#include "color/select_channel.h"

namespace {

// The raw values count 4096 per unit here. 2048 is one half and rounds up to 1, while 2047 stays
// 0. 6144 is 1.5 and gives 2, and 1044480 = 255 × 4096 gives 255. Both int32 extremes are clipped
// into 0..255 before rounding.
TEST(ClipRound, FixedPointToEightBits) {
    const ClipRound<Fixed12, UIntNBit<8>> store;
    const struct {
        int32_t raw;
        int expected;
    } cases[] = {{-1, 0}, {1044480, 255}, {2047, 0}, {2048, 1}, {INT32_MIN, 0}, {INT32_MAX, 255}, {6143, 1}, {6144, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(store(c.raw), c.expected) << c.raw;
}

// Halves round up: 0.5 gives 1 and 0.49 gives 0. Values above 65535 or below zero are clipped, so
// 65535.7 and 1e300 both give 65535 and -3.0 gives 0.
TEST(ClipRound, DoubleToSixteenBits) {
    const ClipRound<double, UIntNBit<16>> store;
    EXPECT_EQ(store(65535.7), 65535);
    EXPECT_EQ(store(0.5), 1);
    EXPECT_EQ(store(0.49), 0);
    EXPECT_EQ(store(-3.0), 0);
    EXPECT_EQ(store(1e300), 65535);
}

TEST(ClipRound, FixedPointToSixteenBitsClipsAtFullScale) {
    const ClipRound<Fixed12, UIntNBit<16>> store;
    // 65535 × 4096 + 4095 is 65535.9998, which would round to 65536, so the result must be clipped
    // back to 65535.
    EXPECT_EQ(store(65535 * 4096 + 4095), 65535);
    // 100 × 4096 + 2048 is exactly 100.5, and the half rounds up to 101.
    EXPECT_EQ(store(100 * 4096 + 2048), 101);
}

TEST(TruncToInt32, OutOfRangeIsIntegerIndefinite) {
    // Conversion truncates toward zero: 0.298819 × 4096 = 1223.96 gives 1223, and -1.7 gives -1.
    // Values beyond the int32 range and NaN all give INT32_MIN.
    EXPECT_EQ(TruncToInt32(0.298819 * 4096), 1223);
    EXPECT_EQ(TruncToInt32(-1.7), -1);
    EXPECT_EQ(TruncToInt32(3e9), INT32_MIN);
    EXPECT_EQ(TruncToInt32(-3e9), INT32_MIN);
    EXPECT_EQ(TruncToInt32(std::nan("")), INT32_MIN);
}

// Going by these expectations, unsigned N-bit samples report format 0 and N bits, float and double
// report format 3 with 32 and 64 bits, and Fixed12 reports format 2 with 32 bits.
TEST(Transformer, AttributesComeFromTheSampleTypes) {
    const uint8_t table[256] = {};
    const CtLUT<UIntNBit<8>, UIntNBit<8>> lut8(1, table);
    EXPECT_EQ(lut8.input_bits(), 8u);
    EXPECT_EQ(lut8.output_format(), 0u);
    const uint16_t table16[256] = {};
    const CtLUT<UIntNBit<8>, UIntNBit<16>> lut16(1, table16);
    EXPECT_EQ(lut16.output_bits(), 16u);

    const CtReverseChannel<double> d(5);
    EXPECT_EQ(d.input_bits(), 64u);
    EXPECT_EQ(d.input_format(), 3u);
    EXPECT_EQ(d.output_channels(), 5u);
    const CtReverseChannel<float> f(2);
    EXPECT_EQ(f.output_bits(), 32u);
    EXPECT_EQ(f.output_format(), 3u);
    const CtSelectChannel<Fixed12> x(3, 1, 2);
    EXPECT_EQ(x.input_bits(), 32u);
    EXPECT_EQ(x.input_format(), 2u);
    EXPECT_EQ(x.input_channels(), 3u);
    EXPECT_EQ(x.output_channels(), 1u);
    const CtSelectChannel<UIntNBit<1>> bit(2, 1, 1);
    EXPECT_EQ(bit.input_bits(), 1u);
    EXPECT_TRUE(bit.is_valid());
}

TEST(Transformer, BitSamplesStartAtTheMostSignificantBit) {
    // Two channels per pixel; keep the second: bits 1, 3, 5, ... of the input.
    const CtSelectChannel<UIntNBit<1>> second(2, 1, 1);
    // Read from the most significant bit, the pairs are 01 01 00 11 10 00 00 01. Their second bits
    // are 1 1 0 1 0 0 0 1, which is 0b11010001.
    const uint8_t in[2] = {0b01010011, 0b10000001};
    uint8_t out[1] = {0};
    second.transform(in, out, 8);
    EXPECT_EQ(out[0], 0b11010001);
}

TEST(Transformer, CloneIsIndependentAndInverseOfReverseIsItself) {
    CtReverseChannelN<UIntNBit<16>, 3> r;
    std::unique_ptr<ColorTransformer> copy = r.clone();
    ASSERT_TRUE(copy);
    // The clone is inverted rather than the original. This shows that the clone works on its own.
    InverseResult inv = copy->inverse();
    EXPECT_EQ(inv.status, kInverseOk);
    const uint16_t in[3] = {1, 2, 3};
    uint16_t out[3];
    // Reversing three channels maps {1, 2, 3} to {3, 2, 1}, so reversing again is its own inverse.
    inv.transformer->transform(in, out, 1);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[2], 1);
    // Keeping one channel of three drops the other two, and the expected status is that no inverse
    // exists.
    EXPECT_EQ(CtSelectChannel<UIntNBit<8>>(3, 1, 0).inverse().status, kInverseNone);
}

}  // namespace
