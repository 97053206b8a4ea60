// What the simulated scanner delivers: line geometry per mode, the device
// line formats, originals from files placed at the top-left, and the chart.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "devport/scan_job.h"
#include "devport_test_support.h"
#include "imaging/image_files.h"

namespace {

// One row of the geometry table: the window in 1/600 inch, and the pixels, lines and bytes per
// line the device must deliver for it.
struct GeometryCase {
    int mode, bits, resolution;
    uint32_t width600, length600;
    int pixels, lines;
    size_t lineBytes;
};

TEST(DevportGeometry, LineSizesFollowTheModeAndResolution)
{
    // Worked rows: 608/600 inch at 150 dpi is 152 pixels, padded to 160, and 16-bit colour takes 2
    // bytes in each of three planes, 960. Grey pads the same way: 33/600 inch at 600 dpi is 33
    // pixels, padded to 64. In the first bilevel row 5120 x 400 / 600 is 3413.3, padded to 3424
    // pixels or 428 bytes, and 9352 x 400 / 600 = 6234.7 lines becomes 6235.
    const GeometryCase cases[] = {
        // Colour: three planes of the width rounded up to 32 pixels.
        {kModeColor, 8, 300, 5120, 7014, 2560, 3507, 2560 * 3},
        {kModeColor, 16, 150, 608, 600, 160, 150, 160 * 6},
        {kModeGray, 8, 600, 33, 1, 64, 1, 64},
        {kModeGray, 16, 75, 640, 600, 96, 75, 192},
        // Bilevel: the width is capped at 5120/600 inch.
        {kModeLineArt, 1, 400, 5120, 9352, 3424, 6235, 428},
        {kModeLineArt, 1, 600, 6000, 600, 5120, 600, 640},
        {kModeErrorDiffusion, 1, 75, 600, 8, 96, 1, 12},
        // Lengths that do not divide evenly round up.
        {kModeLineArt, 1, 400, 608, 4, 416, 3, 52},
    };
    for (const GeometryCase& c : cases) {
        ScanGeometry g;
        ASSERT_TRUE(ComputeScanGeometry(MakeWindow(c.resolution, c.mode, c.bits, 0, 0, c.width600, c.length600), g));
        EXPECT_EQ(g.pixels, c.pixels) << c.mode << "/" << c.resolution;
        EXPECT_EQ(g.lines, c.lines) << c.mode << "/" << c.resolution;
        EXPECT_EQ(g.lineBytes, c.lineBytes) << c.mode << "/" << c.resolution;
    }
    ScanGeometry g;
    // Each rejection covers one precondition: bits that do not fit the mode, a zero resolution and
    // a zero width.
    EXPECT_FALSE(ComputeScanGeometry(MakeWindow(300, kModeLineArt, 8, 0, 0, 600, 600), g)) << "line art of 8 bits";
    EXPECT_FALSE(ComputeScanGeometry(MakeWindow(300, kModeColor, 1, 0, 0, 600, 600), g)) << "colour of 1 bit";
    EXPECT_FALSE(ComputeScanGeometry(MakeWindow(0, kModeColor, 8, 0, 0, 600, 600), g)) << "resolution 0";
    EXPECT_FALSE(ComputeScanGeometry(MakeWindow(300, kModeColor, 8, 0, 0, 0, 600), g)) << "empty window";
}

class DevportRenderingTest : public ::testing::Test {
protected:
    // host is declared before device on purpose: members are built in declaration order, and the
    // device's constructor hands the host to a new DeviceModel.
    MemoryHost host;
    SimulatedDevice device{host};
    std::string folder = ::testing::TempDir();

    // Writes the original as PNM, or as BMP when bmp is set, into the temporary folder. It then
    // points the host's config at that file with the given dots per inch and clears the saved
    // state, so nothing saved earlier carries into the next scan.
    void UseGlass(const RasterImage& image, const char* name, int dpi, bool bmp = false)
    {
        const std::string path = folder + name;
        ASSERT_TRUE(WriteFileBytes(path, bmp ? EncodeBmp(image) : EncodePnm(image)));
        host.config = "glass=" + path + "\ndpi=" + std::to_string(dpi) + "\n";
        host.state.clear();
    }

    std::vector<uint8_t> Scan(const ScanWindow& window)
    {
        // Closing first lets a test call Scan several times in a row. The close result is not
        // checked, so the call also runs when nothing is open yet.
        device.Op(kStiClose);
        EXPECT_EQ(device.Open(), 0);
        EXPECT_EQ(device.SetUpScan(window, false).result, 0);
        ScanGeometry g;
        // Recomputes the geometry here to know how many bytes a complete image has. ReadAll stops
        // at the first failing read, so a short read shows up as a size mismatch.
        ComputeScanGeometry(window, g);
        std::vector<uint8_t> data = device.ReadAll(g.lineBytes * size_t(g.lines));
        EXPECT_EQ(data.size(), g.lineBytes * size_t(g.lines));
        return data;
    }
};

RasterImage RandomColourImage(int width, int height, unsigned seed)
{
    RasterImage image(width, height, 3, false);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.set8(x, y, c, uint8_t(random()));
    return image;
}

TEST_F(DevportRenderingTest, ColourAtTheOriginalsResolutionIsExactWithWhiteAroundIt)
{
    const RasterImage image = RandomColourImage(60, 40, 1);
    UseGlass(image, "exact.ppm", 300);
    // One inch wide, 50 lines: beyond the image's 60 x 40 pixels the glass is white.
    const std::vector<uint8_t> data = Scan(MakeWindow(300, kModeColor, 8, 0, 0, 600, 100));
    // 600/600 inch at 300 dpi is 300 pixels, padded to 320. Each line holds three planes of 320
    // bytes, so sample (x, y, c) sits at y·960 + c·320 + x.
    const size_t p = 320;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < int(p); ++x)
            for (int c = 0; c < 3; ++c) {
                // The 8-bit original, read back as 16 bits and shifted to its high byte; pixels
                // beyond 60 x 40 are white glass.
                const uint8_t expected = (x < 60 && y < 40) ? uint8_t(image.sample16(x, y, c) >> 8) : 255;
                ASSERT_EQ(data[size_t(y) * p * 3 + size_t(c) * p + size_t(x)], expected) << x << "," << y << "," << c;
            }
}

TEST_F(DevportRenderingTest, WindowOffsetAndReductionAverageTheOriginal)
{
    const RasterImage image = RandomColourImage(64, 64, 2);
    // bmp is true here, so this original goes through the BMP encoder while the other tests use
    // PNM.
    UseGlass(image, "average.bmp", 300, true);
    // From (8, 4) pixels of the original at 150 dpi: each device pixel is the
    // mean of a 2 x 2 block.
    const std::vector<uint8_t> data = Scan(MakeWindow(150, kModeColor, 8, 16, 8, 64, 64));
    const size_t p = 32;   // 16 pixels, padded
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += image.sample16(8 + 2 * x + dx, 4 + 2 * y + dy, c) >> 8;
                const int got = data[size_t(y) * p * 3 + size_t(c) * p + size_t(x)];
                // The 0.51 tolerance accepts the mean rounded either way.
                ASSERT_NEAR(got, sum / 4.0, 0.51) << x << "," << y;
            }
}

TEST_F(DevportRenderingTest, GreyAnd16BitFormats)
{
    RasterImage deep(4, 2, 3, true);
    const uint16_t samples[3] = {0x1234, 0xABCD, 0x00FF};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                deep.set16(x, y, c, samples[c]);
    UseGlass(deep, "deep.ppm", 600);
    // 48-bit: planes of little-endian samples, delivered unchanged.
    const std::vector<uint8_t> colour = Scan(MakeWindow(600, kModeColor, 16, 0, 0, 4, 2));
    // The 4-pixel line is padded to 32, and each plane holds 32 two-byte samples, so plane c
    // begins at byte c·64 with its low byte first.
    const size_t p = 32;
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(colour[size_t(c) * p * 2], uint8_t(samples[c])) << c;
        EXPECT_EQ(colour[size_t(c) * p * 2 + 1], uint8_t(samples[c] >> 8)) << c;
    }
    // Bytes 8 and 9 are the sample of pixel 4 in the first plane. That pixel lies past the 4-pixel
    // original, so both bytes of white are 0xFF.
    EXPECT_EQ(colour[2 * 4], 0xFF) << "white beyond the original";
    EXPECT_EQ(colour[2 * 4 + 1], 0xFF);
    // 16-bit grey: big-endian luma.
    const std::vector<uint8_t> grey16 = Scan(MakeWindow(600, kModeGray, 16, 0, 0, 4, 2));
    const uint16_t luma = Luma16Of(samples[0], samples[1], samples[2]);
    EXPECT_EQ(grey16[0], uint8_t(luma >> 8));
    EXPECT_EQ(grey16[1], uint8_t(luma));
    // 8-bit grey.
    const std::vector<uint8_t> grey8 = Scan(MakeWindow(600, kModeGray, 8, 0, 0, 4, 2));
    EXPECT_EQ(grey8[0], LumaOf(0x12, 0xAB, 0x01));
}

TEST_F(DevportRenderingTest, LineArtIsOneForBlackBelowTheThreshold)
{
    RasterImage image(16, 1, 1, false);
    for (int x = 0; x < 16; ++x)
        image.set8(x, 0, 0, uint8_t(x * 16));   // 0, 16, ..., 240
    UseGlass(image, "ramp.pgm", 300);
    // 32/600 inch at 300 dpi is 16 pixels, padded to 32, so one line is 4 bytes. 2/600 inch gives
    // a single line, and the last argument sets the threshold to 100.
    const std::vector<uint8_t> bits = Scan(MakeWindow(300, kModeLineArt, 1, 0, 0, 32, 2, 100));
    ASSERT_EQ(bits.size(), 4u);
    // Values 0..96 are below 100: the first seven pixels are black (1).
    EXPECT_EQ(bits[0], 0xFE);
    EXPECT_EQ(bits[1], 0x00);
    EXPECT_EQ(bits[2], 0x00) << "white glass beyond the original";
}

TEST_F(DevportRenderingTest, ErrorDiffusionOfMidGreyIsHalfBlack)
{
    RasterImage image(128, 64, 1, false);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            image.set8(x, y, 0, 128);
    UseGlass(image, "grey.pgm", 300);
    // 256 x 128 at 300 dpi is 128 x 64 pixels. 128 is already a multiple of 32, so every counted
    // bit is a pixel of the original with no padding.
    const std::vector<uint8_t> bits = Scan(MakeWindow(300, kModeErrorDiffusion, 1, 0, 0, 256, 128));
    int black = 0;
    for (uint8_t b : bits)
        for (int i = 0; i < 8; ++i)
            black += (b >> i) & 1;
    // Allows 5 percent of the 8192 pixels (409) either side of half.
    EXPECT_NEAR(black, 128 * 64 / 2, 128 * 64 / 20);
}

TEST_F(DevportRenderingTest, ChartHasItsPatchesAtAnyResolution)
{
    // The glass names the chart instead of a file path and no dpi is given. The same patches must
    // come out at each resolution below.
    host.config = "glass=chart\n";
    for (int resolution : {75, 150, 300}) {
        SCOPED_TRACE(resolution);
        // The row of colour patches: y 2100..3300, patches 1050 wide every 1125 (1/1200 in).
        const std::vector<uint8_t> data = Scan(MakeWindow(resolution, kModeColor, 8, 0, 1200, 5100, 300));
        ScanGeometry g;
        ComputeScanGeometry(MakeWindow(resolution, kModeColor, 8, 0, 1200, 5100, 300), g);
        const size_t p = size_t(g.pixels);
        // Sampling the middle line keeps clear of the window's top and bottom edges.
        const size_t line = size_t(g.lines) / 2;
        const uint8_t expected[8][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255}, {0, 255, 255},
                                        {255, 0, 255}, {255, 255, 0}, {0, 0, 0},   {128, 128, 128}};
        for (int patch = 0; patch < 8; ++patch) {
            // Patch centre in 1/1200 inch: 600 before the first patch, plus patch·1125, plus half
            // the 1050 width, scaled to device pixels. At 300 dpi patch 0 is (600 + 525)·300/1200
            // = 281.
            const size_t x = size_t((600 + patch * 1125 + 525) * resolution / 1200);
            for (size_t c = 0; c < 3; ++c)
                EXPECT_EQ(data[line * p * 3 + c * p + x], expected[patch][c]) << "patch " << patch;
        }
    }
}

}  // namespace
