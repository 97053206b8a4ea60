// Placing bands into DIBs, application buffers and BMP files: every pixel
// lands where rotation, mirror and flip put it, in every pixel format.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "device/scan_engine.h"
#include "scan_test_support.h"

namespace {

// A 3 x 2 source whose pixels are named a..f:  a b c / d e f.
constexpr int kW = 3, kH = 2;
// Each letter names one pixel of the source: PixelByte turns a letter into the bytes stored for
// it, and Names turns stored bytes back into letters, so an expected output can be written as rows
// of letters.
const char* const kSource[kH] = {"abc", "def"};

// Rounds a row up to a whole number of 4-byte words, as DIB rows are padded. For example, width 3
// at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes, and width 13 at 1 bit gives 4 bytes.
uint32_t Stride(int width, int bits)
{
    return uint32_t((width * bits + 31) / 32 * 4);
}

// Byte k of the pixel named `letter` in a format of `bytes` bytes a pixel.
uint8_t PixelByte(char letter, int k)
{
    // The value is (letter index + 1) * 10 + k, so 'b' byte 2 is 22. k stays below 10, since
    // 48-bit pixels have six bytes, so dividing by 10 recovers the letter.
    return uint8_t((letter - 'a' + 1) * 10 + k);
}

// Padding bytes are set to 0xEE, which matches no pixel's bytes, so a placement that copies
// padding into a pixel shows up as '?' in Names.
std::vector<uint8_t> SourceLines(int bits)
{
    const int bytes = bits / 8;
    std::vector<uint8_t> lines(Stride(kW, bits) * kH, 0xEE);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int k = 0; k < bytes; ++k) lines[y * Stride(kW, bits) + x * bytes + k] = PixelByte(kSource[y][x], k);
    return lines;
}

// Width and height are the output's, after rotation has swapped them or not.
struct Output {
    int width, height;
    std::vector<uint8_t> rows;  // top-down, Stride(width, bits) apart
};

// A temporary BMP-like file: `offset` bytes of header, then the rows.
struct TempFile {
    // GetTempFileNameA with 0 creates a uniquely named file, and CREATE_ALWAYS then reopens it
    // truncated for reading and writing, with no sharing. The destructor closes the handle before
    // deleting the file.
    std::string path;
    HANDLE handle = INVALID_HANDLE_VALUE;
    TempFile()
    {
        char temp[MAX_PATH], name[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        GetTempFileNameA(temp, "plc", 0, name);
        path = name;
        handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    }
    ~TempFile()
    {
        CloseHandle(handle);
        DeleteFileA(path.c_str());
    }
    // Seeks to `offset` and reads up to `size` bytes. The vector is cut to what was actually read,
    // so a file shorter than expected gives a shorter result rather than stale zeros.
    std::vector<uint8_t> Read(uint32_t offset, size_t size)
    {
        std::vector<uint8_t> bytes(size);
        LARGE_INTEGER at;
        at.QuadPart = offset;
        SetFilePointerEx(handle, at, nullptr, FILE_BEGIN);
        DWORD read = 0;
        ReadFile(handle, bytes.data(), DWORD(size), &read, nullptr);
        bytes.resize(read);
        return bytes;
    }
};

// The three values go unchanged into BandDestination's rotation, mirror and flipVertical.
struct Transform {
    int16_t rotation;
    int mirror;
    int flip;
};

// Places `source` (W x H, `bits`) in bands of `bandLines` into `target` and
// returns the output top-down.
Output Place(BandTarget target, const std::vector<uint8_t>& source, int width, int height, int bits,
             const Transform& t, int bandLines, int outputBits = 0, int palette = 0)
{
    if (!outputBits) outputBits = bits;
    // Rotations 1 and 2 are the quarter turns (clockwise and counterclockwise in kCases), so they
    // swap width and height: the 3 x 2 source comes out 2 wide and 3 high. Rotation 3 keeps the
    // size.
    const bool quarter = t.rotation == 1 || t.rotation == 2;
    Output out{quarter ? height : width, quarter ? width : height, {}};
    const uint32_t stride = Stride(out.width, outputBits);
    const uint32_t offset = 54;
    // The 16 zero bytes past the image act as a guard, checked once every band has been placed.
    std::vector<uint8_t> memory(stride * out.height + 16, 0);
    TempFile file;
    // The file is given its full size first, with a 54-byte zeroed header and a zeroed pixel area,
    // so PlaceBand writes into an existing region at pixelOffset.
    if (target == BandTarget::File) {
        std::vector<uint8_t> zeros(offset + stride * out.height, 0);
        DWORD written = 0;
        WriteFile(file.handle, zeros.data(), DWORD(zeros.size()), &written, nullptr);
    }
    BandDestination d{};
    d.target = target;
    d.pixels = memory.data();
    d.file = file.handle;
    d.pixelOffset = offset;
    d.width = out.width;
    d.height = out.height;
    d.lineBytes = stride;
    // The destination covers every output line, so each band is placed into one full image.
    d.firstLine = 0;
    d.lineCount = out.height;
    d.bitsPerPixel = outputBits;
    d.paletteOutput = palette;
    d.rotation = t.rotation;
    d.mirror = t.mirror;
    d.flipVertical = t.flip;
    const uint32_t sourceStride = Stride(width, bits);
    for (int first = 0; first < height; first += bandLines) {
        BandSource s{};
        s.lines = source.data() + size_t(first) * sourceStride;
        s.lineBytes = sourceStride;
        s.bitsPerPixel = bits;
        s.width = width;
        s.imageLength = height;
        s.firstLine = first;
        s.lineCount = std::min(bandLines, height - first);
        EXPECT_EQ(PlaceBand(&d, &s), 1);
    }
    // Only the first guard byte is checked.
    EXPECT_EQ(memory[stride * out.height], 0) << "written past the destination";
    std::vector<uint8_t> stored =
        target == BandTarget::File ? file.Read(offset, stride * out.height) : std::vector<uint8_t>(memory.begin(), memory.end() - 16);
    // DIBs and files hold the rows bottom-up.
    out.rows.resize(stride * out.height);
    for (int Y = 0; Y < out.height; ++Y) {
        // Memory rows are already top-down. For a Dib or File target of height 3, output row 0 is
        // read from stored row 2.
        int row = target == BandTarget::Memory ? Y : out.height - 1 - Y;
        std::copy(stored.begin() + row * stride, stored.begin() + (row + 1) * stride, out.rows.begin() + Y * stride);
    }
    return out;
}

// The output as rows of pixel names ('?' for bytes that match no pixel).
std::vector<std::string> Names(const Output& out, int bits)
{
    // Only the first `width` pixels of each row are read, so padding never reaches the names.
    const int bytes = bits / 8;
    std::vector<std::string> names;
    for (int Y = 0; Y < out.height; ++Y) {
        std::string row;
        for (int X = 0; X < out.width; ++X) {
            const uint8_t* p = out.rows.data() + Y * Stride(out.width, bits) + X * bytes;
            // The letter is guessed from byte 0 and then confirmed against every byte. An 8-bit
            // byte of 30 gives 'c', and a 24-bit pixel of 30, 31, 99 becomes '?'.
            char name = char('a' + p[0] / 10 - 1);
            for (int k = 0; k < bytes; ++k)
                if (p[k] != PixelByte(name, k)) name = '?';
            row += name;
        }
        names.push_back(row);
    }
    return names;
}

struct PlacementCase {
    Transform t;
    std::vector<std::string> expected;
};

// Each case gives the output rows for the source abc / def. Distinct transforms can agree: a half
// turn gives the same result as mirror plus flip, and rotation 3 with mirror gives the same result
// as a plain flip.
const PlacementCase kCases[] = {
    {{0, 0, 0}, {"abc", "def"}},
    {{1, 0, 0}, {"da", "eb", "fc"}},  // clockwise
    {{2, 0, 0}, {"cf", "be", "ad"}},  // counterclockwise
    {{3, 0, 0}, {"fed", "cba"}},
    {{0, 1, 0}, {"cba", "fed"}},
    {{0, 0, 1}, {"def", "abc"}},
    {{0, 1, 1}, {"fed", "cba"}},
    {{1, 1, 0}, {"ad", "be", "cf"}},
    {{1, 0, 1}, {"fc", "eb", "da"}},
    {{2, 1, 1}, {"da", "eb", "fc"}},
    {{3, 1, 0}, {"def", "abc"}},
    {{3, 1, 1}, {"abc", "def"}},
};

std::string Describe(const Transform& t)
{
    return "rotation " + std::to_string(t.rotation) + (t.mirror ? " mirror" : "") + (t.flip ? " flip" : "");
}

TEST(BandPlacement, PixelsLandWhereRotationMirrorAndFlipPutThem)
{
    // This covers every target, three pixel sizes and bands of one or two lines. With one-line
    // bands each image takes two PlaceBand calls, so writing a band at an offset inside the output
    // is also exercised.
    for (BandTarget target : {BandTarget::Dib, BandTarget::Memory, BandTarget::File})
        for (int bits : {8, 24, 48})
            for (int bandLines : {1, 2})
                for (const PlacementCase& c : kCases) {
                    SCOPED_TRACE(Describe(c.t) + ", " + std::to_string(bits) + " bits, target " +
                                 std::to_string(int(target)) + ", bands of " + std::to_string(bandLines));
                    Output out = Place(target, SourceLines(bits), kW, kH, bits, c.t, bandLines);
                    EXPECT_EQ(Names(out, bits), c.expected);
                }
}

// 1-bit output must hold the same image as 8-bit output of the same pixels,
// across byte boundaries.
TEST(BandPlacement, BilevelMatchesGreyPlacement)
{
    // A width of 13 makes each 1-bit row span a byte boundary (13 bits in a 4-byte row). The fixed
    // seed keeps the random image the same on every run.
    const int width = 13, height = 5;
    std::mt19937 random(7);
    std::vector<uint8_t> bilevel(Stride(width, 1) * height, 0), grey(Stride(width, 8) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (random() & 1) {
                // Bits are packed most significant first: x = 9 sets bit 0x40 of byte 1.
                bilevel[y * Stride(width, 1) + x / 8] |= uint8_t(0x80 >> (x % 8));
                grey[y * Stride(width, 8) + x] = 255;
            }
    for (BandTarget target : {BandTarget::Dib, BandTarget::Memory, BandTarget::File})
        for (const PlacementCase& c : kCases) {
            SCOPED_TRACE(Describe(c.t) + ", target " + std::to_string(int(target)));
            // Bands of 2 and 3 lines split the image differently, so the band boundaries are
            // compared as well as the pixels.
            Output one = Place(target, bilevel, width, height, 1, c.t, 2);
            Output eight = Place(target, grey, width, height, 8, c.t, 3);
            ASSERT_EQ(one.width, eight.width);
            for (int Y = 0; Y < one.height; ++Y)
                for (int X = 0; X < one.width; ++X) {
                    // This reads output bit X with the same most-significant-first order used to
                    // build the source.
                    bool bit = (one.rows[Y * Stride(one.width, 1) + X / 8] >> (7 - X % 8)) & 1;
                    EXPECT_EQ(bit ? 255 : 0, eight.rows[Y * Stride(eight.width, 8) + X]) << X << "," << Y;
                }
        }
}

// A band whose every byte is set, padding and the bits beyond the last
// pixel included: a file row holds its pixels and zeros after them, whether
// the band's rows are copied whole or pixel by pixel.
TEST(BandPlacement, FileRowsHoldOnlyTheirPixels)
{
    // Every transform here keeps the width at 13, so the output stride equals Stride(width, bits).
    // Because the source is all 0xFF, each transform must yield the same bytes.
    const int width = 13, height = 7;
    for (int bits : {1, 8, 24})
        for (const Transform& t : {Transform{0, 0, 0}, Transform{0, 0, 1}, Transform{3, 1, 0}})
            for (int bandLines : {1, 3, height}) {
                SCOPED_TRACE(Describe(t) + ", " + std::to_string(bits) + " bits, bands of " +
                             std::to_string(bandLines));
                std::vector<uint8_t> source(Stride(width, bits) * height, 0xFF);
                Output out = Place(BandTarget::File, source, width, height, bits, t, bandLines);
                const size_t pixelBits = size_t(width) * bits;
                for (int Y = 0; Y < height; ++Y)
                    for (size_t k = 0; k < Stride(width, bits); ++k) {
                        // The first pixelBits / 8 bytes are full, and a partial last byte keeps
                        // only its leading pixelBits % 8 bits. For 1 bit this gives 0xFF, 0xF8, 0,
                        // 0. For 8 bits it gives 13 bytes of 0xFF, then 3 zero bytes. For 24 bits
                        // it gives 39 bytes of 0xFF, then 1 zero byte.
                        const uint8_t expected = k < pixelBits / 8                     ? 0xFF
                                                 : k == pixelBits / 8 && pixelBits % 8 ? uint8_t(0xFF00 >> (pixelBits % 8))
                                                                                       : 0;
                        ASSERT_EQ(out.rows[Y * Stride(width, bits) + k], expected) << "row " << Y << ", byte " << k;
                    }
            }
}

TEST(BandPlacement, PaletteOutputTakesTheNearestCubeEntry)
{
    struct Case {
        uint8_t r, g, b;
        uint8_t index;
    } cases[] = {{0, 0, 0, 0},       {255, 255, 255, 255}, {255, 0, 0, 0xE0}, {0, 255, 0, 0x1C},
                 {0, 0, 255, 0x03},  {36, 36, 0, 0x24},    {73, 73, 85, 0x49}, {250, 4, 80, 0xE1}};
    const int width = int(sizeof cases / sizeof cases[0]);
    // This is a single row, one pixel per case, in 24-bit form.
    std::vector<uint8_t> source(Stride(width, 24), 0);
    for (int x = 0; x < width; ++x) {
        // The bytes are stored blue, green, red within each pixel.
        source[x * 3] = cases[x].b;
        source[x * 3 + 1] = cases[x].g;
        source[x * 3 + 2] = cases[x].r;
    }
    Output out = Place(BandTarget::Dib, source, width, 1, 24, {0, 0, 0}, 1, 8, 1);
    for (int x = 0; x < width; ++x) EXPECT_EQ(out.rows[x], cases[x].index) << x;
}

// The entries 0x24 and 0x49 are the indices that the previous test expects for these same colours,
// so those colours map back to their own entry.
TEST(BandPlacement, PaletteCubeEntries)
{
    struct Case {
        int index;
        uint8_t r, g, b;
    } cases[] = {{0, 0, 0, 0}, {0x24, 36, 36, 0}, {0x49, 73, 73, 85}, {0xE0, 255, 0, 0}, {0xFF, 255, 255, 255}};
    for (const Case& c : cases) {
        uint8_t r, g, b;
        PaletteCubeEntry(c.index, &r, &g, &b);
        EXPECT_EQ(r, c.r) << c.index;
        EXPECT_EQ(g, c.g) << c.index;
        EXPECT_EQ(b, c.b) << c.index;
    }
}

TEST(BandPlacement, MemoryStripTakesOnlyItsOwnLines)
{
    std::vector<uint8_t> source = SourceLines(8);
    std::vector<uint8_t> strip(Stride(kW, 8) + 8, 0);
    BandDestination d{};
    d.target = BandTarget::Memory;
    d.pixels = strip.data();
    d.width = kW;
    d.height = kH;
    d.lineBytes = Stride(kW, 8);
    d.firstLine = 1;
    d.lineCount = 1;
    d.bitsPerPixel = 8;
    d.mirror = 1;
    BandSource s{source.data(), Stride(kW, 8), 8, kW, kH, 0, kH};
    ASSERT_EQ(PlaceBand(&d, &s), 1);
    EXPECT_EQ(strip[0], PixelByte('f', 0));
    EXPECT_EQ(strip[1], PixelByte('e', 0));
    EXPECT_EQ(strip[2], PixelByte('d', 0));
    for (size_t i = Stride(kW, 8); i < strip.size(); ++i) EXPECT_EQ(strip[i], 0) << i;
}

// A 24-bit source with an 8-bit destination is refused. Matching 16-bit formats are refused too,
// so agreeing formats alone do not make a placement valid.
TEST(BandPlacement, FormatsMustAgree)
{
    std::vector<uint8_t> source = SourceLines(24), out(64);
    BandDestination d{};
    d.target = BandTarget::Memory;
    d.pixels = out.data();
    d.width = kW;
    d.height = kH;
    // Twelve bytes is enough for a 3-pixel line at either pixel size tried here.
    d.lineBytes = 12;
    d.lineCount = kH;
    d.bitsPerPixel = 8;
    BandSource s{source.data(), Stride(kW, 24), 24, kW, kH, 0, kH};
    EXPECT_EQ(PlaceBand(&d, &s), 0);
    s.bitsPerPixel = 16;
    d.bitsPerPixel = 16;
    EXPECT_EQ(PlaceBand(&d, &s), 0);
}

TEST(BandOutput, SwapRedAndBlue)
{
    uint8_t colour[8] = {1, 2, 3, 4, 5, 6, 0, 0};
    // At 24 bits, bytes 0 and 2 of each pixel swap places. The two trailing bytes are not
    // compared.
    SwapRedAndBlue(colour, 2, 1, 8, 24);
    EXPECT_EQ(std::vector<uint8_t>(colour, colour + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    uint8_t deep[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // At 48 bits, the first and third 2-byte samples swap as whole samples: 1,2 trades places with
    // 5,6. The bytes past the pixel, 7 and 8, must stay as they were.
    SwapRedAndBlue(deep, 1, 1, 8, 48);
    EXPECT_EQ(std::vector<uint8_t>(deep, deep + 8), (std::vector<uint8_t>{5, 6, 3, 4, 1, 2, 7, 8}));
}

// The swap fused into the placement gives what the swap followed by the
// placement gives, in every destination and transform, and the destination's
// padding and the rows outside the band stay as they were.
TEST(BandOutput, SwappedPlacementAsSwapThenPlace)
{
    struct Case {
        const char* name;
        BandTarget target;
        int bits;
        int32_t width;
        int mirror;
        int flipVertical;
    };
    // Width 37 at 24 bits leaves one padding byte per row (111 of 112), while width 64 fills its
    // rows exactly.
    const Case cases[] = {
        {"memory, 24-bit, padded", BandTarget::Memory, 24, 37, 0, 0},
        {"memory, 24-bit, 16-pixel steps", BandTarget::Memory, 24, 64, 0, 0},
        {"memory, 48-bit", BandTarget::Memory, 48, 19, 0, 0},
        {"memory, mirrored", BandTarget::Memory, 24, 21, 1, 0},
        {"DIB, 24-bit, flipped", BandTarget::Dib, 24, 33, 0, 1},
        {"DIB, 48-bit", BandTarget::Dib, 48, 9, 0, 0},
    };
    constexpr int32_t kLines = 5, kImageLines = 9, kFirst = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t stride = Stride(c.width, c.bits);
        std::vector<uint8_t> band(size_t(stride) * kLines);
        // The i / 97 term shifts the byte pattern every 97 bytes, so repeated rows are not
        // identical.
        for (size_t i = 0; i < band.size(); ++i) band[i] = uint8_t(i * 13 + i / 97);
        const std::vector<uint8_t> original = band;

        BandDestination d{};
        d.target = c.target;
        d.width = c.width;
        d.height = kImageLines;
        d.lineBytes = stride;
        d.bitsPerPixel = c.bits;
        d.mirror = c.mirror;
        d.flipVertical = c.flipVertical;
        // A Memory destination holds only the band's own lines, 3 to 7, while a Dib holds the
        // whole image.
        d.firstLine = c.target == BandTarget::Memory ? kFirst : 0;
        d.lineCount = c.target == BandTarget::Memory ? kLines : kImageLines;
        const size_t outSize = size_t(stride) * size_t(d.lineCount);

        // Both outputs start as 0x5A, so padding and lines outside the band that stay unwritten
        // must remain 0x5A in both alike.
        std::vector<uint8_t> expected(outSize, 0x5A), fused(outSize, 0x5A);
        std::vector<uint8_t> swapped = band;
        // This is the reference path: swap a copy of the band, then place it plainly.
        SwapRedAndBlue(swapped.data(), c.width, kLines, stride, c.bits);
        d.pixels = expected.data();
        const BandSource plain{swapped.data(), stride, c.bits, c.width, kImageLines, kFirst, kLines};
        ASSERT_EQ(PlaceBand(&d, &plain), 1);

        d.pixels = fused.data();
        const BandSource source{band.data(), stride, c.bits, c.width, kImageLines, kFirst, kLines};
        ASSERT_EQ(PlaceBandSwappingRedAndBlue(&d, band.data(), &source), 1);
        EXPECT_EQ(fused, expected);
        // Only a band that must be placed pixel by pixel is swapped first.
        if (!c.mirror) {
            // In mirrored cases the band may have been swapped in place, so it is not compared
            // there.
            EXPECT_EQ(band, original);
        }
    }
}

}  // namespace
