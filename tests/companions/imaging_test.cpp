// Originals from files (BMP and PNM in their variants), and the weights of
// the resampler shared by the simulator and the filter library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/image_files.h"
#include "imaging/resampler.h"

namespace {

// The string's characters as bytes, with no terminator.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Appends the n low bytes of v, least significant first.
void PutLe(std::vector<uint8_t>& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A BMP of the given depth: header, palette, then `rows` as stored.
std::vector<uint8_t> Bmp(int width, int height, int bits, const std::vector<uint32_t>& palette,
                         const std::vector<uint8_t>& rows)
{
    std::vector<uint8_t> b = {'B', 'M'};
    // The 14-byte file header plus the 40-byte info header make 54. Each palette entry adds 4
    // bytes, and off is where the pixel rows begin.
    const uint32_t off = 54 + uint32_t(palette.size()) * 4;
    PutLe(b, off + uint32_t(rows.size()), 4);
    PutLe(b, 0, 4);
    PutLe(b, off, 4);
    PutLe(b, 40, 4);
    PutLe(b, uint32_t(width), 4);
    // The height is written as given, so a negative height produces a top-down file.
    PutLe(b, uint32_t(height), 4);
    PutLe(b, 1, 2);
    PutLe(b, uint32_t(bits), 2);
    PutLe(b, 0, 4);
    PutLe(b, uint32_t(rows.size()), 4);
    PutLe(b, 0, 4);
    PutLe(b, 0, 4);
    PutLe(b, uint32_t(palette.size()), 4);
    PutLe(b, 0, 4);
    for (uint32_t c : palette)
        PutLe(b, c, 4);
    // Rows are appended exactly as passed, so the caller supplies each row's padding. For example,
    // one 24-bit pixel takes 3 bytes plus 1 pad byte.
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// The expected 8-bit value of each channel at (x, y). One-channel images check only r.
struct Pixel {
    int x, y;
    uint8_t r, g, b;
};

struct DecodeCase {
    const char* what;
    std::vector<uint8_t> file;
    int width, height, channels;
    std::vector<Pixel> pixels;
};

TEST(ImageFiles, DecodesEveryVariant)
{
    // P1 maps 1 to black, and P2 scales its maxval of 100 up to 255. In P4, a set bit is black and
    // the 9-pixel row spans two bytes. The 24-bit BMP stores its bottom row first, with bytes in
    // blue, green, red order, so 4,5,6 reads back at y = 0 as 6,5,4. In the 4-bit file, the high
    // nibble of 0x12 is pixel 0.
    const DecodeCase cases[] = {
        {"P1 text bitmap, 1 is black", Bytes("P1\n# comment\n3 1\n1 0 1\n"), 3, 1, 1, {{0, 0, 0, 0, 0}, {1, 0, 255, 255, 255}}},
        {"P2 text grey", Bytes("P2 2 1 100\n0 100\n"), 2, 1, 1, {{1, 0, 255, 255, 255}}},
        {"P3 text colour", Bytes("P3 1 1 255 10 20 30\n"), 1, 1, 3, {{0, 0, 10, 20, 30}}},
        {"P4 packed bitmap", Bytes(std::string("P4\n9 1\n") + char(0x80) + char(0x80)), 9, 1, 1,
         {{0, 0, 0, 0, 0}, {1, 0, 255, 255, 255}, {8, 0, 0, 0, 0}}},
        {"P5 binary grey", Bytes(std::string("P5 2 1 255\n") + char(7) + char(200)), 2, 1, 1, {{1, 0, 200, 200, 200}}},
        {"P6 binary colour", Bytes(std::string("P6 1 2 255\n") + "abcdef"), 1, 2, 3, {{0, 1, 'd', 'e', 'f'}}},
        {"24-bit BMP, bottom-up", Bmp(1, 2, 24, {}, {1, 2, 3, 0, 4, 5, 6, 0}), 1, 2, 3,
         {{0, 0, 6, 5, 4}, {0, 1, 3, 2, 1}}},
        {"32-bit BMP, top-down", Bmp(1, -2, 32, {}, {1, 2, 3, 0, 4, 5, 6, 0}), 1, 2, 3, {{0, 0, 3, 2, 1}}},
        {"8-bit BMP, grey palette", Bmp(2, 1, 8, {0x000000, 0x808080}, {1, 0, 0, 0}), 2, 1, 1,
         {{0, 0, 128, 128, 128}, {1, 0, 0, 0, 0}}},
        {"4-bit BMP, colour palette", Bmp(2, 1, 4, {0x000000, 0xFF0000, 0x00FF00}, {0x12, 0, 0, 0}), 2, 1, 3,
         {{0, 0, 255, 0, 0}, {1, 0, 0, 255, 0}}},
        {"1-bit BMP", Bmp(9, 1, 1, {0x000000, 0xFFFFFF}, {0x7F, 0x80, 0, 0}), 9, 1, 1,
         {{0, 0, 0, 0, 0}, {1, 0, 255, 255, 255}, {8, 0, 255, 255, 255}}},
    };
    for (const DecodeCase& c : cases) {
        RasterImage image;
        std::string error;
        ASSERT_TRUE(DecodeImage(c.file, image, error)) << c.what << ": " << error;
        EXPECT_EQ(image.width(), c.width) << c.what;
        EXPECT_EQ(image.height(), c.height) << c.what;
        EXPECT_EQ(image.channels(), c.channels) << c.what;
        for (const Pixel& p : c.pixels) {
            const uint8_t want[3] = {p.r, p.g, p.b};
            for (int ch = 0; ch < c.channels; ++ch)
                EXPECT_EQ(image.sample16(p.x, p.y, ch) >> 8, want[ch]) << c.what << " at " << p.x << "," << p.y;
        }
    }
}

TEST(ImageFiles, SixteenBitPnmKeepsItsSamples)
{
    // Binary samples with a maxval of 65535 take two bytes each, most significant first, so 0x12
    // 0x34 reads as 0x1234.
    const std::string file = std::string("P6 1 1 65535\n") + char(0x12) + char(0x34) + char(0xAB) + char(0xCD) +
                             char(0) + char(1);
    RasterImage image;
    std::string error;
    ASSERT_TRUE(DecodeImage(Bytes(file), image, error));
    EXPECT_TRUE(image.deep());
    EXPECT_EQ(image.sample16(0, 0, 0), 0x1234);
    EXPECT_EQ(image.sample16(0, 0, 1), 0xABCD);
    EXPECT_EQ(image.sample16(0, 0, 2), 0x0001);
    // And survives writing and reading again.
    RasterImage again;
    // The 16-bit samples must survive a round trip through EncodePnm and DecodeImage.
    ASSERT_TRUE(DecodeImage(EncodePnm(image), again, error));
    EXPECT_EQ(again.sample16(0, 0, 1), 0xABCD);
}

TEST(ImageFiles, EncodedBmpAndPnmDecodeToTheSameImage)
{
    RasterImage image(5, 3, 3, false);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                image.set8(x, y, c, uint8_t(x * 40 + y * 7 + c));
    for (const std::vector<uint8_t>& file : {EncodeBmp(image), EncodePnm(image)}) {
        RasterImage back;
        std::string error;
        ASSERT_TRUE(DecodeImage(file, back, error)) << error;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(back.sample16(x, y, c), image.sample16(x, y, c));
    }
}

TEST(ImageFiles, MalformedFilesAreRefused)
{
    // Each file must fail to decode, set an error message and leave the image empty.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"unknown magic", Bytes("GIF89a")},
        {"PNM without size", Bytes("P5\n")},
        {"PNM of zero width", Bytes("P5 0 1 255\n")},
        {"PNM maxval too large", Bytes("P5 1 1 70000\nxx")},
        {"PNM data truncated", Bytes("P6 10 10 255\nabc")},
        {"PNM text data truncated", Bytes("P2 2 2 255 1 2 3")},
        {"BMP truncated header", Bytes("BM1234")},
        {"BMP pixel data truncated", Bmp(100, 100, 24, {}, {1, 2, 3})},
        {"BMP of 16 bits", Bmp(1, 1, 16, {}, {0, 0, 0, 0})},
        {"BMP of zero width", Bmp(0, 1, 24, {}, {0, 0, 0, 0})},
        {"BMP of huge size", Bmp(70000, 70000, 24, {}, {0, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        RasterImage image;
        std::string error;
        EXPECT_FALSE(DecodeImage(c.second, image, error)) << c.first;
        EXPECT_FALSE(error.empty()) << c.first;
        EXPECT_TRUE(image.empty()) << c.first;
    }
}

TEST(Resampler, WeightsCoverEachOutputPixelOnce)
{
    // The cases cover downscaling by 2 and by 4/3, upscaling by 4, an offset origin and a
    // non-integer step.
    struct Case {
        int out;
        double origin, step;
        int source;
    } cases[] = {{100, 0, 2.0, 200}, {75, 0, 4.0 / 3, 100}, {30, 0, 0.25, 8}, {10, 3.5, 1.0, 20}, {50, 0, 1.7, 64}};
    for (const Case& c : cases) {
        const AxisWeights w = ComputeAxisWeights(c.out, c.origin, c.step, c.source);
        for (int i = 0; i < c.out; ++i) {
            // The background weight plus all of an output's tap weights must sum to 1, and every
            // tap must index inside the source.
            double sum = w.background[size_t(i)];
            for (uint32_t t = 0; t < w.count[size_t(i)]; ++t) {
                const int32_t k = w.index[w.first[size_t(i)] + t];
                EXPECT_TRUE(k >= 0 && k < c.source);
                sum += w.weight[w.first[size_t(i)] + t];
            }
            EXPECT_NEAR(sum, 1.0, 1e-5) << "output " << i << " step " << c.step;
        }
    }
    // Beyond the source only the background remains.
    const AxisWeights beyond = ComputeAxisWeights(4, 10, 1.0, 11);
    EXPECT_FLOAT_EQ(beyond.background[0], 0.0f);
    EXPECT_FLOAT_EQ(beyond.background[1], 1.0f);
    EXPECT_EQ(beyond.count[1], 0u);
    // A step of 2 from 10 is half inside the 11-pixel source, so the test expects half the weight
    // to be background.
    const AxisWeights half = ComputeAxisWeights(1, 10, 2.0, 11);
    EXPECT_FLOAT_EQ(half.background[0], 0.5f);
}

}  // namespace
