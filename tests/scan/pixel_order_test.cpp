// The pixel byte shuffles against the plain per-byte loops they replace, on
// widths around the register sizes, with guard bytes on both sides that must
// come through untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "device/pixel_order.h"

namespace {

constexpr size_t kGuard = 32;
constexpr uint8_t kGuardByte = 0xA5;

// Widths below, at and just past the 8- and 16-pixel steps, and a
// 300 dpi A4 line.
const uint32_t kWidths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 21, 31, 32, 33, 47, 48, 49, 2481};

// The layout is kGuard guard bytes, then `bytes` data bytes, then kGuard guard bytes. The i / 251
// term makes bytes 256 apart differ, which i * 7 alone would repeat.
std::vector<uint8_t> Guarded(size_t bytes)
{
    std::vector<uint8_t> buffer(kGuard, kGuardByte);
    // Every byte different from its neighbours, so that a byte from the
    // wrong place shows.
    for (size_t i = 0; i < bytes; ++i) buffer.push_back(static_cast<uint8_t>(i * 7 + i / 251));
    buffer.insert(buffer.end(), kGuard, kGuardByte);
    return buffer;
}

// An ASSERT failure here leaves only this helper, so the caller's later checks still run and
// report too.
void ExpectGuardsIntact(const std::vector<uint8_t>& buffer, size_t bytes)
{
    for (size_t i = 0; i < kGuard; ++i) {
        ASSERT_EQ(buffer[i], kGuardByte) << "before, byte " << i;
        ASSERT_EQ(buffer[kGuard + bytes + i], kGuardByte) << "after, byte " << i;
    }
}

TEST(PixelOrder, PlanesToPixelsAsThePlainLoop)
{
    for (uint32_t width : kWidths) {
        SCOPED_TRACE(width);
        const size_t bytes = 3 * static_cast<size_t>(width);
        const std::vector<uint8_t> planes = Guarded(bytes);
        std::vector<uint8_t> out(bytes + 2 * kGuard, kGuardByte);
        // The input holds three planes of `width` bytes each, red then green then blue. The
        // expected output puts each pixel as blue, green, red. Width 0 must write nothing.
        InterleaveColourPlanes(planes.data() + kGuard, out.data() + kGuard, width);

        std::vector<uint8_t> expected(bytes + 2 * kGuard, kGuardByte);
        const uint8_t* red = planes.data() + kGuard;
        const uint8_t* green = red + width;
        const uint8_t* blue = green + width;
        for (uint32_t x = 0; x < width; ++x) {
            expected[kGuard + 3 * x] = blue[x];
            expected[kGuard + 3 * x + 1] = green[x];
            expected[kGuard + 3 * x + 2] = red[x];
        }
        ExpectGuardsIntact(out, bytes);
        EXPECT_EQ(out, expected);
    }
}

TEST(PixelOrder, SwapAsThePlainLoopForBothSampleSizes)
{
    for (int sampleBytes : {1, 2}) {
        for (uint32_t width : kWidths) {
            SCOPED_TRACE(::testing::Message() << sampleBytes << "-byte samples, width " << width);
            // Each pixel takes three samples of sampleBytes bytes, so the 2481-pixel line is 14886
            // bytes at 2-byte samples.
            const size_t bytes = 3 * static_cast<size_t>(sampleBytes) * width;
            std::vector<uint8_t> line = Guarded(bytes);
            std::vector<uint8_t> expected = line;
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t* pixel = expected.data() + kGuard + 3 * static_cast<size_t>(sampleBytes) * x;
                for (int b = 0; b < sampleBytes; ++b) std::swap(pixel[b], pixel[2 * sampleBytes + b]);
            }
            // Into another buffer, the source left alone, and in place.
            std::vector<uint8_t> copy(line.size(), kGuardByte);
            const std::vector<uint8_t> source = line;
            // The copying form must leave its source unchanged (checked next), and the in-place
            // form must then give the same bytes.
            CopySwappingFirstAndThirdSamples(line.data() + kGuard, copy.data() + kGuard, width, sampleBytes);
            ExpectGuardsIntact(copy, bytes);
            EXPECT_EQ(copy, expected);
            EXPECT_EQ(line, source);
            SwapFirstAndThirdSamples(line.data() + kGuard, width, sampleBytes);
            ExpectGuardsIntact(line, bytes);
            EXPECT_EQ(line, expected);
        }
    }
}

TEST(PixelOrder, InvertAsThePlainLoop)
{
    for (uint32_t width : kWidths) {
        // An offset of 3 puts the start off any word alignment. The count passed is `width` bytes,
        // not pixels.
        for (size_t offset : {size_t(0), size_t(3)}) {
            SCOPED_TRACE(::testing::Message() << width << " bytes at offset " << offset);
            const std::vector<uint8_t> in = Guarded(width + offset);
            std::vector<uint8_t> expected(in.size(), kGuardByte), out(in.size(), kGuardByte);
            for (size_t i = 0; i < width; ++i)
                expected[kGuard + offset + i] = static_cast<uint8_t>(~in[kGuard + offset + i]);
            InvertBytes(in.data() + kGuard + offset, out.data() + kGuard + offset, width);
            EXPECT_EQ(out, expected);
            std::vector<uint8_t> inPlace = in;
            InvertBytes(inPlace.data() + kGuard + offset, inPlace.data() + kGuard + offset, width);
            // In place, the `offset` data bytes before the inverted run keep their values, whereas
            // the separate output buffer still holds guard bytes there.
            for (size_t i = 0; i < offset; ++i) expected[kGuard + i] = in[kGuard + i];
            EXPECT_EQ(inPlace, expected);
        }
    }
}

TEST(PixelOrder, OtherSampleSizesLeaveTheLineAlone)
{
    // Only 1- and 2-byte samples are swapped: 0, 3, 4 and -1 must leave the 48 data bytes and the
    // guards unchanged.
    for (int sampleBytes : {0, 3, 4, -1}) {
        std::vector<uint8_t> line = Guarded(48);
        const std::vector<uint8_t> before = line;
        SwapFirstAndThirdSamples(line.data() + kGuard, 4, sampleBytes);
        EXPECT_EQ(line, before) << sampleBytes;
    }
}

}  // namespace
