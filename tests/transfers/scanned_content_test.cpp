// Known originals on the glass scanned through each transfer mechanism and
// image type: the geometry the source announces and delivers, and pixels
// that match the original where it is uniform.
#include <cstring>

#include "transfers/transfer_fixture.h"

namespace {

// At 300 dpi the 600 x 450 originals measure exactly 2 x 1.5 inches.
constexpr int kOriginalDpi = 300;
// The originals cover 2 x 1.5 inches; the scan area is exactly that.
constexpr int kOriginalWidth = 600;
constexpr int kOriginalHeight = 450;

// Four uniform quadrants, so that orientation, channel order and the
// colours all show.
const Rgb kQuadrants[4] = {{200, 40, 40}, {40, 180, 60}, {50, 70, 210}, {240, 240, 240}};

// Numbers the quadrants 0 top-left, 1 top-right, 2 bottom-left and 3 bottom-right. For example, x
// 300 and y 100 in 600 x 450 give 0 * 2 + 1 = 1.
int Quadrant(int x, int y, int width, int height) { return (y >= height / 2) * 2 + (x >= width / 2); }

// Weighted grey, rounded to nearest. For {200, 40, 40}: (59800 + 23480 + 4560 + 500) / 1000 = 88.
int GreyOf(const Rgb& c) { return (299 * c.red + 587 * c.green + 114 * c.blue + 500) / 1000; }

// Line art: a black top-left quadrant on white.
Rgb BlackCorner(int x, int y) {
    // The same quadrant split as the colour original, so that ExpectQuadrants finds black only in
    // quadrant 0.
    return Quadrant(x, y, kOriginalWidth, kOriginalHeight) == 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

// One scan configuration. Here reduction is TWBR_THRESHOLD or TWBR_DIFFUSION for line art and
// 0xFFFF otherwise, and bitDepth is 0 except for the 48-bit colour case.
struct ScanCase {
    TW_UINT16 pixelType;
    int bitDepth;
    TW_UINT16 reduction;
    int dpi;
};

// Labels each case inside SCOPED_TRACE, so a failure names the configuration.
std::ostream& operator<<(std::ostream& out, const ScanCase& c) {
    return out << "pixel type " << c.pixelType << " bits " << c.bitDepth << " at " << c.dpi << " dpi";
}

class ScannedContentTest : public TransferTest {
protected:
    // Both originals are rewritten before every test. If either cannot be written, the ASSERT ends
    // the test before any scan.
    void SetUp() override {
        TransferTest::SetUp();
        ASSERT_TRUE(WriteOriginal(OriginalPath("quadrants.bmp"), kOriginalWidth, kOriginalHeight,
                                  [](int x, int y) {
                                      return kQuadrants[Quadrant(x, y, kOriginalWidth, kOriginalHeight)];
                                  }));
        ASSERT_TRUE(WriteOriginal(OriginalPath("corner.bmp"), kOriginalWidth, kOriginalHeight, BlackCorner));
    }

    // Line art scans the black-corner original and the other types scan the quadrants. The
    // simulator is configured with the original and its 300 dpi before the session opens with the
    // case's settings.
    void Enable(const ScanCase& c) {
        const bool bilevel = c.pixelType == TWPT_BW;
        Configure({"glass=" + OriginalPath(bilevel ? "corner.bmp" : "quadrants.bmp"),
                   "dpi=" + std::to_string(kOriginalDpi)});
        ScanSettings settings;
        settings.pixelType = c.pixelType;
        settings.bitDepth = c.bitDepth;
        settings.bitDepthReduction = c.reduction;
        settings.dpi = c.dpi;
        OpenAndEnable(settings);
    }

    // The centre of each quadrant, and a few pixels around it, carry its colour.
    void ExpectQuadrants(const ScannedImage& image, const ScanCase& c) {
        ASSERT_GT(image.width, 0) << "no image";
        for (int q = 0; q < 4; ++q) {
            // Uses q % 2 for the right half and q / 2 for the bottom half. At 150 dpi (300 x 225),
            // quadrant 3 centres at x 75 + 150 = 225 and y 56 + 112 = 168.
            const int cx = image.width / 4 + (q % 2) * image.width / 2;
            const int cy = image.height / 4 + (q / 2) * image.height / 2;
            Rgb expected = kQuadrants[q];
            // Grey and colour get a tolerance of 6, while line art must match exactly.
            int tolerance = 6;
            if (c.pixelType == TWPT_GRAY) {
                const int grey = GreyOf(expected);
                expected = Rgb{grey, grey, grey};
            } else if (c.pixelType == TWPT_BW) {
                expected = q == 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
                tolerance = 0;
            }
            // Checks a 5 x 5 patch around the centre, so a shifted or mirrored image fails as well
            // as a wrong colour.
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    ASSERT_TRUE(NearColour(image.At(cx + dx, cy + dy), expected, tolerance))
                        << "quadrant " << q << " at " << cx + dx << "," << cy + dy;
                }
            }
        }
    }

    // Delivered depth: 1 for line art, 8 for grey, and 48 only when 48 bits were asked for;
    // otherwise 24.
    static int ExpectedBits(const ScanCase& c) {
        if (c.pixelType == TWPT_BW) return 1;
        if (c.pixelType == TWPT_GRAY) return 8;
        return c.bitDepth == 48 ? 48 : 24;
    }
    // The scan area is 2400 x 1800 at 1200 dpi, scaled and truncated. At 75 dpi that gives 150
    // columns by 112 rows, since 112.5 is cut.
    static int Width(const ScanCase& c) { return 2400 * c.dpi / 1200; }
    static int Length(const ScanCase& c) { return 1800 * c.dpi / 1200; }
    // Padded to four bytes, as in a DIB. Line art at 75 dpi takes (150 + 31) / 32 * 4 = 20 bytes.
    static uint32_t RowBytes(const ScanCase& c) {
        return uint32_t((Width(c) * ExpectedBits(c) + 31) / 32 * 4);
    }
};

// Each image type is covered at low and high resolutions, up to 1200 dpi grey at 2400 x 1800.
const ScanCase kNativeCases[] = {
    {TWPT_BW, 0, TWBR_THRESHOLD, 75},  {TWPT_BW, 0, TWBR_THRESHOLD, 300},
    {TWPT_BW, 0, TWBR_DIFFUSION, 150}, {TWPT_GRAY, 0, 0xFFFF, 50},
    {TWPT_GRAY, 0, 0xFFFF, 150},       {TWPT_GRAY, 0, 0xFFFF, 1200},
    {TWPT_RGB, 0, 0xFFFF, 75},         {TWPT_RGB, 0, 0xFFFF, 400},
    {TWPT_RGB, 0, 0xFFFF, 600},
};

TEST_F(ScannedContentTest, NativeTransferDeliversTheAnnouncedDib) {
    for (const ScanCase& c : kNativeCases) {
        SCOPED_TRACE(testing::Message() << c);
        Enable(c);
        TW_IMAGEINFO info;
        ASSERT_EQ(ImageInfo(&info), kSuccess);
        ASSERT_EQ(info.ImageWidth, Width(c));
        ASSERT_EQ(info.ImageLength, Length(c));

        ScannedImage image;
        std::vector<uint8_t> dib;
        ASSERT_EQ(NativeTransfer(&image, &dib), (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
        BITMAPINFOHEADER header;
        memcpy(&header, dib.data(), sizeof header);
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, Width(c));
        EXPECT_EQ(header.biHeight, Length(c));
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, ExpectedBits(c));
        EXPECT_EQ(header.biCompression, DWORD(BI_RGB));
        const DWORD imageSize = RowBytes(c) * DWORD(Length(c));
        // Colour DIBs announce a biSizeImage of 0, while line art and grey announce their full
        // pixel size.
        EXPECT_EQ(header.biSizeImage, c.pixelType == TWPT_RGB ? 0u : imageSize);
        // Pixels per metre are truncated, so 300 dpi gives 3000000 / 254 = 11811.
        EXPECT_EQ(header.biXPelsPerMeter, c.dpi * 10000 / 254);
        EXPECT_EQ(header.biYPelsPerMeter, c.dpi * 10000 / 254);
        // Colour table entries: 2 for line art, 256 for grey, none for colour.
        const DWORD entries = c.pixelType == TWPT_BW ? 2 : c.pixelType == TWPT_GRAY ? 256 : 0;
        EXPECT_EQ(header.biClrUsed, entries);
        EXPECT_EQ(header.biClrImportant, 0u);
        // The DIB holds exactly the 40-byte header, 4 bytes per table entry and the padded rows,
        // with nothing after them.
        EXPECT_EQ(dib.size(), 40 + entries * 4 + imageSize);
        ExpectQuadrants(image, c);

        // Preset to a value the call must overwrite, so a count left untouched fails the check.
        TW_UINT16 count = 0xEEEE;
        EXPECT_EQ(EndTransfer(&count), kSuccess);
        EXPECT_EQ(count, 0) << "one image from the glass";
        CloseSession();
        EXPECT_TRUE(DeviceReleased());
    }
}

TEST_F(ScannedContentTest, MemoryTransferDeliversStripsTopDownInRgbOrder) {
    const ScanCase cases[] = {
        {TWPT_BW, 0, TWBR_THRESHOLD, 300},
        {TWPT_GRAY, 0, 0xFFFF, 150},
        {TWPT_RGB, 0, 0xFFFF, 150},
        {TWPT_RGB, 48, 0xFFFF, 150},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c);
        Enable(c);
        // A buffer of a little over 37 rows: many strips, the last one short.
        const uint32_t buffer = RowBytes(c) * 37 + RowBytes(c) / 2;
        MemoryImage taken = MemoryTransfer(buffer);
        ASSERT_EQ(taken.outcome, (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
        // Ceiling division by 37. Grey at 150 dpi has 225 rows, giving (225 + 36) / 37 = 7 strips:
        // six of 37 rows and one of 3.
        ASSERT_EQ(taken.strips, (Length(c) + 36) / 37);
        uint32_t nextRow = 0;
        for (const TW_IMAGEMEMXFER& strip : taken.stripHeaders) {
            EXPECT_EQ(strip.Compression, TWCP_NONE);
            EXPECT_EQ(strip.BytesPerRow, RowBytes(c));
            EXPECT_EQ(strip.Columns, TW_UINT32(Width(c)));
            EXPECT_EQ(strip.XOffset, 0u);
            // Each strip must start where the previous one ended, so that no row is repeated or
            // skipped.
            EXPECT_EQ(strip.YOffset, nextRow);
            EXPECT_EQ(strip.BytesWritten, strip.BytesPerRow * strip.Rows);
            nextRow += strip.Rows;
        }
        EXPECT_EQ(nextRow, TW_UINT32(Length(c)));
        // 48-bit colour goes through the colour management of this platform,
        // which does not handle 16-bit samples: its content is not checked.
        if (c.bitDepth != 48) ExpectQuadrants(taken.image, c);
        TW_UINT16 count = 0xEEEE;
        EXPECT_EQ(EndTransfer(&count), kSuccess);
        EXPECT_EQ(count, 0);
        CloseSession();
        EXPECT_TRUE(DeviceReleased());
    }
}

TEST_F(ScannedContentTest, FortyEightBitColourIsOnlyTransferredByMemory) {
    const ScanCase c = {TWPT_RGB, 48, 0xFFFF, 300};
    Enable(c);
    ScannedImage image;
    // Native and file transfers are refused for 48-bit colour. The memory transfer that follows in
    // the same session must still deliver the whole image.
    EXPECT_EQ(NativeTransfer(&image), Failure(TWCC_OPERATIONERROR));
    EXPECT_EQ(FileTransfer(OriginalPath("deep.bmp")), Failure(TWCC_OPERATIONERROR));
    MemoryImage taken = MemoryTransfer();
    EXPECT_EQ(taken.outcome, (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
    EXPECT_EQ(taken.image.width, Width(c));
    EXPECT_EQ(taken.image.height, Length(c));
}

TEST_F(ScannedContentTest, FileTransferWritesABmpFile) {
    const ScanCase cases[] = {
        {TWPT_BW, 0, TWBR_THRESHOLD, 150},
        {TWPT_GRAY, 0, 0xFFFF, 75},
        {TWPT_RGB, 0, 0xFFFF, 150},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c);
        Enable(c);
        const std::string path = OriginalPath("scanned.bmp");
        ASSERT_EQ(FileTransfer(path), (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
        std::vector<uint8_t> file = ReadWholeFile(path);
        ASSERT_GT(file.size(), sizeof(BITMAPFILEHEADER));
        BITMAPFILEHEADER header;
        memcpy(&header, file.data(), sizeof header);
        // The info header and its table: 40 + 2 * 4 = 48 for line art, 40 + 256 * 4 = 1064 for
        // grey, and just 40 for colour.
        const uint32_t tableAndHeader = c.pixelType == TWPT_BW ? 48 : c.pixelType == TWPT_GRAY ? 1064 : 40;
        const uint32_t imageSize = RowBytes(c) * uint32_t(Length(c));
        EXPECT_EQ(header.bfType, 0x4D42);
        // The 14 counts the BITMAPFILEHEADER itself.
        EXPECT_EQ(header.bfSize, imageSize + 14 + tableAndHeader);
        EXPECT_EQ(header.bfReserved1, 0);
        EXPECT_EQ(header.bfReserved2, 0);
        EXPECT_EQ(header.bfOffBits, 14 + tableAndHeader);
        EXPECT_EQ(file.size(), size_t(header.bfSize));
        // The DIB starts after the 14-byte file header.
        ScannedImage image = DecodeDib(file.data() + 14, file.size() - 14);
        EXPECT_EQ(image.width, Width(c));
        EXPECT_EQ(image.height, Length(c));
        ExpectQuadrants(image, c);
        TW_UINT16 count = 0xEEEE;
        EXPECT_EQ(EndTransfer(&count), kSuccess);
        EXPECT_EQ(count, 0);
        CloseSession();
        EXPECT_TRUE(DeviceReleased());
    }
}

}  // namespace
