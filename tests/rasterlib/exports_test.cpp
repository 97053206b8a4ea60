// The six exports called in process: results, arithmetic at the documented
// edges, strides of the written rows, and bad input that must be refused
// without writing outside the buffers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "bilevel/bits8to1.h"
#include "chain_helpers.h"
#include "pixmill.h"

using namespace rst_test;

namespace {

// Failure code every refusal below is compared against.
const int32_t kFail = PIXMILL_E_FAIL;

// A caller buffer with guard bytes on both sides that must survive every call.
struct Guarded {
    // Guard width on each side; 0xEE marks guard bytes, so a write that strays up to 64 bytes past
    // either end of the payload is caught.
    static constexpr size_t kGuard = 64;
    std::vector<uint8_t> mem;
    // Allocates n payload bytes plus both guards, all 0xEE, then sets only the payload to fill;
    // for n = 40 the vector holds 168 bytes with the payload at 64..103.
    explicit Guarded(size_t n, uint8_t fill = 0) : mem(n + 2 * kGuard, 0xEE) {
        std::memset(mem.data() + kGuard, fill, n);
    }
    // Points past the leading guard, so the export sees only the payload.
    uint8_t* data() { return mem.data() + kGuard; }
    uint8_t& operator[](size_t i) { return mem[kGuard + i]; }
    // n must be the size given to the constructor: the trailing guard is found at kGuard + n, so
    // any other n checks the wrong bytes.
    bool guards_intact(size_t n) const {
        for (size_t i = 0; i < kGuard; ++i)
            if (mem[i] != 0xEE || mem[kGuard + n + i] != 0xEE) return false;
        return true;
    }
};

// Row bytes rounded up to a multiple of 4. For width 37 at 1 bit, 37 bits need 5 bytes and the
// stride is 8; for 5 BGR pixels, 15 bytes become 16.
uint32_t stride_of(uint32_t width, uint32_t bits, uint32_t channels) {
    return ((width * channels * bits + 7) / 8 + 3) / 4 * 4;
}

}  // namespace

// A 0..255 ramp as one 256-pixel gray row, with brightness and contrast 0, run once with the last
// flag 1 and once with 0; 256 is already a multiple of 4, so no padding is needed.
TEST(ImageProcessingExport, HighlightCurvesOnly) {
    std::vector<uint8_t> img(256);
    for (int i = 0; i < 256; ++i) img[i] = uint8_t(i);
    std::vector<uint8_t> a = img, b = img;
    ASSERT_EQ(ImageProcessing(a.data(), 256, 1, 8, 1, 0, 0, 1), PIXMILL_OK);
    ASSERT_EQ(ImageProcessing(b.data(), 256, 1, 8, 1, 0, 0, 0), PIXMILL_OK);
    // With flag 1 the curve leaves everything below 196 unchanged, lifts 196 to 197 and 229 to
    // 249, and saturates from 230.
    for (int i = 0; i < 196; ++i) EXPECT_EQ(a[i], i);
    EXPECT_EQ(a[196], 197);
    EXPECT_EQ(a[229], 249);
    EXPECT_EQ(a[230], 255);
    // With flag 0 the curve matches up to 227, then rises gently and saturates only from 235.
    for (int i = 0; i < 228; ++i) EXPECT_EQ(b[i], a[i]);
    const uint8_t lifted[] = {242, 244, 246, 248, 250, 251, 253};
    for (int i = 228; i <= 234; ++i) EXPECT_EQ(b[i], lifted[i - 228]);
    EXPECT_EQ(b[235], 255);
}

// Each case is one gray row; the flat and step cases pin the two contrast extremes against
// brightness.
TEST(ImageProcessingExport, BrightnessAndContrastLine) {
    struct Case {
        int32_t brightness, contrast, flag;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {20, 50, 1, {0, 100, 150, 200, 255}, {0, 35, 156, 255, 255}},
        {-30, -50, 0, {0, 100, 200, 255}, {75, 116, 157, 180}},
        // contrast -100: flat at 179 + brightness.
        {10, -100, 0, {0, 50, 255}, {189, 189, 189}},
        // contrast 100: a step just below 179.5 - brightness.
        {0, 100, 0, {0, 179, 180, 255}, {0, 0, 255, 255}},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> img = c.in;
        // Pads the row to its stride, so 5 pixels become 8 bytes; the export addresses a whole
        // stride.
        img.resize((img.size() + 3) / 4 * 4);
        ASSERT_EQ(ImageProcessing(img.data(), int32_t(c.in.size()), 1, 8, 1, c.brightness, c.contrast, c.flag),
                  PIXMILL_OK);
        // Drops the padding again, so only pixel bytes are compared.
        img.resize(c.in.size());
        EXPECT_EQ(img, c.out) << c.brightness << "/" << c.contrast;
    }
}

// Each byte of each channel goes through the same curve as the gray ramp, so 200 becomes 201, 196
// becomes 197 and 230 becomes 255, while the small second-row values stay put.
TEST(ImageProcessingExport, ColourIsProcessedPerChannelInPlace) {
    // Two rows of 2 BGR pixels: stride 8, the fill bytes are left alone.
    std::vector<uint8_t> img = {200, 10, 230, 196, 0, 255, 0x11, 0x22, 1, 2, 3, 4, 5, 6, 0x33, 0x44};
    ASSERT_EQ(ImageProcessing(img.data(), 2, 2, 8, 3, 0, 0, 1), PIXMILL_OK);
    const uint8_t expected[2][6] = {{201, 10, 255, 197, 0, 255}, {1, 2, 3, 4, 5, 6}};
    // Rows start 8 bytes apart, and only the 6 pixel bytes of each row are compared.
    for (int r = 0; r < 2; ++r) EXPECT_EQ(0, std::memcmp(&img[8 * r], expected[r], 6)) << "row " << r;
}

// A 1-bit image passes untouched, and a 16-bit call succeeds even with a null buffer, while the
// same null at 8 bits is refused in the bad-input test; 4 channels at 8 bits is refused.
TEST(ImageProcessingExport, OtherDepthsAndChannelCounts) {
    std::vector<uint8_t> img(16, 250);
    EXPECT_EQ(ImageProcessing(img.data(), 4, 4, 1, 1, 0, 0, 1), PIXMILL_OK);
    EXPECT_EQ(img, std::vector<uint8_t>(16, 250)) << "bits other than 8 leave the buffer alone";
    EXPECT_EQ(ImageProcessing(nullptr, 4, 4, 16, 1, 0, 0, 1), PIXMILL_OK);
    EXPECT_EQ(ImageProcessing(img.data(), 1, 4, 8, 4, 0, 0, 1), kFail);
    EXPECT_EQ(img, std::vector<uint8_t>(16, 250));
}

// The export must produce the same packed bits as the error-diffusion node, while reading caller
// strides and writing its own.
TEST(DitherExport, MatchesTheDiffusionNodeAndItsStride) {
    std::mt19937 rng(9);
    Image img = random_image(rng, 33, 5, 8, 1);
    // Caller rows of the 8-bit image are padded to 36 bytes.
    std::vector<uint8_t> padded(36 * 5);
    for (uint32_t r = 0; r < 5; ++r) std::memcpy(&padded[r * 36], img.row(r), 33);
    // 33 one-bit pixels need 5 bytes per row, padded to an 8-byte stride, so 5 rows take 40 bytes.
    Guarded out(8 * 5);
    ASSERT_EQ(Gray8bitDither(out.data(), padded.data(), 33, 5, 0), PIXMILL_OK);
    EXPECT_TRUE(out.guards_intact(40));
    // The reference runs the node chain over the unpadded image, whose drained rows are read 5
    // bytes apart; the chain is ended and the context destroyed before comparing.
    RstRead* ed = RstConvertBits8To1EDType1::create(reader_over(img));
    Image expected = drain(ed);
    ed->end();
    rst_destroy_context();
    // Only the 5 data bytes of each 8-byte output row are compared.
    for (uint32_t r = 0; r < 5; ++r) EXPECT_EQ(0, std::memcmp(out.data() + 8 * r, &expected.bytes[5 * r], 5)) << r;
}

// Four pixels in one row; the output is one 1-bit row with a 4-byte stride, and the first pixel is
// the top bit.
TEST(ThresholdExport, ThresholdByteAndRefusal) {
    std::vector<uint8_t> in = {0, 1, 2, 255, 0, 0, 0, 0};
    std::vector<uint8_t> out(4, 0xaa);
    ASSERT_EQ(Gray8bitThreshold(out.data(), in.data(), 4, 1, 0x101), PIXMILL_OK);
    // With threshold 1, pixels 0 and 1 give 0 and pixels 2 and 255 give 1, so the bits are 0011
    // followed by four zero bits: 0x30.
    EXPECT_EQ(out[0], 0x30) << "only the low 8 bits count: 0x101 is 1";
    ASSERT_EQ(Gray8bitThreshold(out.data(), in.data(), 4, 1, 0x100), PIXMILL_OK);
    // With threshold 0, only the first pixel (value 0) stays clear: 0111 0000.
    EXPECT_EQ(out[0], 0x70);
    // A threshold of 255 is refused.
    EXPECT_EQ(Gray8bitThreshold(out.data(), in.data(), 4, 1, 255), kFail);
}

// Three pixels in BGR order: a neutral grey, then pure blue (255 in the first byte), then pure red
// (255 in the third); 9 input bytes pad to 12, and the 3 output bytes pad to 4.
TEST(Rgb24Gray8Export, GreyStaysGreyAndChannelOrderIsBlueGreenRed) {
    std::vector<uint8_t> in = {77, 77, 77, 255, 0, 0, 0, 0, 255, 0, 0, 0};
    std::vector<uint8_t> out(4, 0xaa);
    ASSERT_EQ(RGB24Gray8(out.data(), in.data(), 3, 1), PIXMILL_OK);
    EXPECT_EQ(out[0], 77);
    EXPECT_GT(out[2], out[1]) << "pure red is lighter than pure blue";
}

// Each byte encodes its source as 100·row + 10·column + channel. After the turn, output row r is
// input column r and output column j is input row 1 − j, a clockwise turn. The input takes 32
// bytes and the output 40, so the buffer is sized for the larger layout and rotated in place.
TEST(RotateExport, ColourRotationWritesTheRotatedStrides) {
    // 5 × 2 BGR pixels, stride 16; after 90: 2 × 5 pixels, stride 8.
    std::vector<uint8_t> img(40, 0);
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c) img[r * 16 + x * 3 + c] = uint8_t(100 * r + 10 * x + c);
    ASSERT_EQ(RotateImage90(img.data(), 5, 2, 8, 3, 90), PIXMILL_OK);
    for (int r = 0; r < 5; ++r)
        for (int j = 0; j < 2; ++j)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(img[r * 8 + j * 3 + c], 100 * (1 - j) + 10 * r + c) << r << "," << j << "," << c;
}

// For 1-bit gray, 8-bit gray and 8-bit BGR, four quarter turns must restore every pixel byte, and
// −90 must equal 270.
TEST(RotateExport, AnglesAndFourQuarterTurns) {
    std::mt19937 rng(4);
    for (auto f : {std::pair<int, int>{1, 1}, {8, 1}, {8, 3}}) {
        const int w = 37, h = 11;
        // The buffer holds whichever layout is larger, upright or on its side.
        size_t size = std::max(stride_of(w, f.first, f.second) * h, stride_of(h, f.first, f.second) * w);
        std::vector<uint8_t> img(size, 0);
        for (int r = 0; r < h; ++r)
            for (uint32_t i = 0; i < (uint32_t(w) * f.first * f.second + 7) / 8; ++i)
                img[r * stride_of(w, f.first, f.second) + i] = uint8_t(rng());
        if (f.first == 1)
            for (int r = 0; r < h; ++r) img[r * stride_of(w, 1, 1) + 4] &= 0xE0;   // zero fill bits
        std::vector<uint8_t> turned = img;
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(RotateImage90(turned.data(), i % 2 ? h : w, i % 2 ? w : h, f.first, f.second, 90), PIXMILL_OK);
        // Only the pixel bytes of each row are compared, not the padding.
        for (int r = 0; r < h; ++r) {
            size_t line = (uint32_t(w) * f.first * f.second + 7) / 8;
            size_t s = stride_of(w, f.first, f.second);
            EXPECT_EQ(0, std::memcmp(&turned[r * s], &img[r * s], line)) << f.first << "x" << f.second << " row " << r;
        }
        std::vector<uint8_t> a = img, b = img;
        ASSERT_EQ(RotateImage90(a.data(), w, h, f.first, f.second, -90), PIXMILL_OK);
        ASSERT_EQ(RotateImage90(b.data(), w, h, f.first, f.second, 270), PIXMILL_OK);
        // Compares the whole rotated layout: w rows of the stride for width h.
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), stride_of(h, f.first, f.second) * w));
    }
    // None of the refusals or no-op calls below may change the buffer.
    std::vector<uint8_t> img(64, 3);
    EXPECT_EQ(RotateImage90(img.data(), 4, 4, 8, 1, 0), PIXMILL_NOTHING_TO_DO);
    // A null buffer and impossible depth still get NOTHING_TO_DO at angle 0.
    EXPECT_EQ(RotateImage90(nullptr, 0, 0, 2, 9, 0), PIXMILL_NOTHING_TO_DO) << "angle 0 is answered before any check";
    EXPECT_EQ(RotateImage90(img.data(), 4, 4, 8, 1, 45), kFail);
    EXPECT_EQ(RotateImage90(img.data(), 4, 4, 8, 4, 90), kFail);
    EXPECT_EQ(RotateImage90(img.data(), 4, 4, 1, 3, 90), kFail);
    EXPECT_EQ(img, std::vector<uint8_t>(64, 3));
}

// The input bytes equal their index, so each output byte shows where it came from. Corner offsets
// 0 and 6, for a box 6 high, give an upright crop equal to the 7 × 6 box at (3, 2), written with
// an 8-byte stride.
TEST(ClipDeskewExport, UprightDocumentFillingItsBoxIsTheBox) {
    std::vector<uint8_t> in(20 * 12);
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i);
    Guarded out(8 * 6);
    int32_t ow = 0, oh = 0;
    ASSERT_EQ(ClipDeskewImage(in.data(), 20, 12, 8, 1, out.data(), 3, 2, 7, 6, 0, 6, &ow, &oh), PIXMILL_OK);
    EXPECT_EQ(ow, 7);
    EXPECT_EQ(oh, 6);
    EXPECT_TRUE(out.guards_intact(48));
    for (int r = 0; r < 6; ++r)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(out[r * 8 + x], in[(r + 2) * 20 + x + 3]) << r << "," << x;
}

// A refusal still sets the reported size to the input size, 16 × 16.
TEST(ClipDeskewExport, RefusalsKeepTheInputSize) {
    std::vector<uint8_t> in(16 * 16, 9), out(64 * 64, 0);
    int32_t ow = -1, oh = -1;
    EXPECT_EQ(ClipDeskewImage(in.data(), 16, 16, 8, 4, out.data(), 0, 0, 8, 8, 0, 8, &ow, &oh), kFail);
    EXPECT_EQ(ow, 16);
    EXPECT_EQ(oh, 16);
    // Both corner offsets 0: the final crop starts beyond the image.
    EXPECT_EQ(ClipDeskewImage(in.data(), 16, 16, 8, 1, out.data(), 0, 0, 8, 8, 0, 0, &ow, &oh), kFail);
    // A box one pixel wide.
    EXPECT_EQ(ClipDeskewImage(in.data(), 16, 16, 8, 1, out.data(), 0, 0, 1, 8, 0, 8, &ow, &oh), kFail);
    // A box outside the image.
    EXPECT_EQ(ClipDeskewImage(in.data(), 16, 16, 8, 1, out.data(), 16, 0, 4, 8, 0, 8, &ow, &oh), kFail);
    // A null width pointer is refused too.
    EXPECT_EQ(ClipDeskewImage(in.data(), 16, 16, 8, 1, out.data(), 0, 0, 8, 8, 0, 8, nullptr, &oh), kFail);
    // No refused call wrote to the output.
    EXPECT_EQ(out, std::vector<uint8_t>(64 * 64, 0));
}

// A dark 40 × 28 rectangle at (12, 10) on white, turned into identical BGR channels, with a skewed
// pair of corner offsets.
TEST(ClipDeskewExport, SkewedDocumentStaysWithinTheDocumentedBound) {
    std::vector<uint8_t> in(64 * 48, 255);
    for (int y = 10; y < 38; ++y)
        for (int x = 12; x < 52; ++x) in[y * 64 + x] = 40;
    // The bound is a square whose side is the box width plus its height: 90 pixels, so 272 × 90
    // bytes at stride_of(90, 8, 3).
    const int side = 50 + 40;
    Guarded out(stride_of(side, 8, 3) * side);
    std::vector<uint8_t> rgb(stride_of(64, 8, 3) * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) std::memset(&rgb[y * stride_of(64, 8, 3) + 3 * x], in[y * 64 + x], 3);
    int32_t ow = 0, oh = 0;
    ASSERT_EQ(ClipDeskewImage(rgb.data(), 64, 48, 8, 3, out.data(), 8, 6, 50, 40, 6, 31, &ow, &oh), PIXMILL_OK);
    EXPECT_GT(ow, 10);
    EXPECT_GT(oh, 10);
    // The written area, stride times height, must fit in that bound.
    EXPECT_LE(uint64_t(stride_of(ow, 8, 3)) * oh, uint64_t(stride_of(side, 8, 3)) * side);
    EXPECT_TRUE(out.guards_intact(stride_of(side, 8, 3) * side));
}

// Every export refuses what cannot be addressed, before touching a buffer.
TEST(ExportsBadInput, RefusedWithoutWriting) {
    // a serves as output and b as input; both start filled with 0x5a.
    Guarded a(256, 0x5a), b(256, 0x5a);
    int32_t ow, oh;
    struct Case {
        const char* what;
        // Each call runs while the array is built, so every export has run before the loop checks
        // the codes.
        int32_t result;
    } cases[] = {
        {"ImageProcessing null", ImageProcessing(nullptr, 4, 4, 8, 1, 0, 0, 1)},
        {"ImageProcessing zero width", ImageProcessing(a.data(), 0, 4, 8, 1, 0, 0, 1)},
        {"ImageProcessing negative height", ImageProcessing(a.data(), 4, -4, 8, 3, 0, 0, 1)},
        {"ImageProcessing stride overflow", ImageProcessing(a.data(), INT_MAX, 2, 8, 3, 0, 0, 1)},
        {"ImageProcessing product overflow", ImageProcessing(a.data(), 65536, 65536, 8, 1, 0, 0, 1)},
        {"Dither null input", Gray8bitDither(a.data(), nullptr, 4, 4, 0)},
        {"Dither null output", Gray8bitDither(nullptr, b.data(), 4, 4, 0)},
        {"Dither zero height", Gray8bitDither(a.data(), b.data(), 4, 0, 0)},
        {"Dither overflow", Gray8bitDither(a.data(), b.data(), 0x40000000, 8, 0)},
        {"Threshold negative width", Gray8bitThreshold(a.data(), b.data(), -1, 4, 9)},
        {"Threshold overflow", Gray8bitThreshold(a.data(), b.data(), 3, INT_MAX, 9)},
        {"RGB24Gray8 null", RGB24Gray8(nullptr, b.data(), 4, 4)},
        {"RGB24Gray8 overflow", RGB24Gray8(a.data(), b.data(), 0x2AAAAAAB, 1)},
        {"Rotate null", RotateImage90(nullptr, 4, 4, 8, 1, 90)},
        {"Rotate 16 bits", RotateImage90(a.data(), 4, 4, 16, 1, 90)},
        {"Rotate 2 channels", RotateImage90(a.data(), 4, 4, 8, 2, 90)},
        {"Rotate overflow", RotateImage90(a.data(), INT_MAX, 20, 1, 1, 90)},
        {"Rotate 1 degree", RotateImage90(a.data(), 4, 4, 8, 1, 1)},
        {"Clip null input", ClipDeskewImage(nullptr, 4, 4, 8, 1, a.data(), 0, 0, 4, 4, 0, 4, &ow, &oh)},
        {"Clip null output", ClipDeskewImage(b.data(), 4, 4, 8, 1, nullptr, 0, 0, 4, 4, 0, 4, &ow, &oh)},
        {"Clip negative box", ClipDeskewImage(b.data(), 4, 4, 8, 1, a.data(), -1, 0, 4, 4, 0, 4, &ow, &oh)},
        {"Clip zero box", ClipDeskewImage(b.data(), 4, 4, 8, 1, a.data(), 0, 0, 0, 4, 0, 4, &ow, &oh)},
        {"Clip huge box", ClipDeskewImage(b.data(), 4, 4, 8, 1, a.data(), 1, 1, INT_MAX, INT_MAX, 0, 4, &ow, &oh)},
    };
    // Overflow cases fail because the sizes exceed 32 bits; for example 0x2AAAAAAB × 3 bytes is
    // 0x80000001, just past INT_MAX.
    for (const Case& c : cases) EXPECT_EQ(c.result, kFail) << c.what;
    // Corner offsets far outside the box either fail or stay within the bound
    // (an 8 × 8 image here).
    int32_t wild = ClipDeskewImage(b.data(), 4, 4, 8, 1, a.data(), 0, 0, 4, 4, INT_MAX, INT_MIN, &ow, &oh);
    if (wild == PIXMILL_OK) EXPECT_LE(stride_of(ow, 8, 1) * oh, 64u);
    else EXPECT_EQ(wild, kFail);
    // Past those 64 bytes nothing changed. The first 64 are refilled so the whole payload can be
    // checked below.
    for (size_t i = 64; i < 256; ++i) ASSERT_EQ(a[i], 0x5a);
    std::memset(a.data(), 0x5a, 64);
    EXPECT_TRUE(a.guards_intact(256));
    EXPECT_TRUE(b.guards_intact(256));
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(b[i], 0x5a) << "input buffers are never written";
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(a[i], 0x5a) << "refused calls write nothing";
}
