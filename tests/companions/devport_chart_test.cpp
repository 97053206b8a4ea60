// The built-in chart: the cached, run-based renderer delivers the same
// device data as the chart sampled at every pixel, the glass chart keeps its
// pixels, and feeder sheets carry their number.
#include <gtest/gtest.h>

#include <string>

#include "devport/scan_job.h"
#include "devport/test_chart.h"
#include "devport_test_support.h"

namespace {

// Builds the geometry and a renderer for the window, then drains a ScanJob. The job uses the given
// tone table, or identity when none is given. reference picks the per-pixel renderer instead of
// the run-based one.
std::vector<uint8_t> Render(const ScanWindow& window, int lengthUnits, int sheet, bool reference,
                            const uint8_t* tone = nullptr)
{
    ScanGeometry g;
    EXPECT_TRUE(ComputeScanGeometry(window, g));
    RenderWindow rw;
    rw.resolutionX = window.resolutionX;
    rw.resolutionY = window.resolutionY;
    rw.left600 = int(window.left);
    rw.top600 = int(window.top);
    rw.pixels = g.pixels;
    rw.lines = g.lines;
    uint8_t identity[256];
    for (int i = 0; i < 256; ++i)
        identity[i] = uint8_t(i);
    ScanJob job(window, g,
                reference ? MakeReferenceChartRenderer(rw, lengthUnits, sheet) : MakeChartRenderer(rw, lengthUnits, sheet),
                tone ? tone : identity);
    // Odd-sized reads, so lines are also delivered in pieces.
    std::vector<uint8_t> data(size_t(job.remaining()));
    for (size_t done = 0; done < data.size();) {
        // Chunks of 777 bytes end partway through lines, so the renderers must continue a line
        // across reads.
        const size_t n = std::min<size_t>(777, data.size() - done);
        job.Read(data.data() + done, n);
        done += n;
    }
    return data;
}

// A 64-bit FNV-1a hash, which uses the standard offset basis and prime and XORs then multiplies
// for each byte.
uint64_t Fnv1a(const std::vector<uint8_t>& data)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : data)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// One window to render. The resolutions, mode and bit depth feed MakeWindow, the *600 fields are
// the window's position and size, and lengthUnits with sheet choose the glass or feeder chart and
// the sheet number.
struct ChartCase {
    const char* name;
    int resolutionX, resolutionY, mode, bits;
    uint32_t left600, top600, width600, length600;
    int lengthUnits, sheet, threshold;
};

// Whole pages and odd windows: resolutions that do not divide 1200, offsets,
// the glass's right edge, the page's end, every line format.
const ChartCase kChartCases[] = {
    {"colour300 page", 300, 300, kModeColor, 8, 0, 0, 5100, 7016, kGlassLengthUnits, 0, 128},
    {"grey600 page", 600, 600, kModeGray, 8, 0, 0, 5100, 7016, kGlassLengthUnits, 0, 128},
    {"lineart600 feeder sheet", 600, 600, kModeLineArt, 1, 0, 0, 5120, 6600, kChartSheetLengthUnits, 7, 128},
    {"colour48 feeder sheet 12", 150, 150, kModeColor, 16, 0, 0, 5100, 6600, kChartSheetLengthUnits, 12, 128},
    {"grey16 odd resolution", 97, 113, kModeGray, 16, 13, 7, 5099, 7015, kGlassLengthUnits, 0, 128},
    {"error diffusion", 200, 200, kModeErrorDiffusion, 1, 0, 3000, 5100, 3000, kChartSheetLengthUnits, 3, 128},
    {"line art high threshold", 333, 333, kModeLineArt, 1, 301, 4100, 3000, 2000, kGlassLengthUnits, 0, 230},
    {"beyond the right edge and the end", 75, 75, kModeColor, 8, 4800, 6400, 800, 800, kChartSheetLengthUnits, 5, 128},
    {"rectangle rows at 1200", 1200, 1200, kModeColor, 8, 900, 4250, 1400, 1700, kGlassLengthUnits, 0, 128},
};

TEST(DevportChart, RunsAndCachedLinesEqualTheChartSampledAtEveryPixel)
{
    // Renders every case with both renderers and requires them to match byte for byte.
    // SCOPED_TRACE labels any failure with the case name.
    for (const ChartCase& c : kChartCases) {
        SCOPED_TRACE(c.name);
        ScanWindow w = MakeWindow(c.resolutionX, c.mode, c.bits, c.left600, c.top600, c.width600, c.length600,
                                  c.threshold);
        // MakeWindow takes one resolution, so the vertical resolution is set afterwards for cases
        // such as 97 by 113.
        w.resolutionY = uint16_t(c.resolutionY);
        const std::vector<uint8_t> fast = Render(w, c.lengthUnits, c.sheet, false);
        const std::vector<uint8_t> reference = Render(w, c.lengthUnits, c.sheet, true);
        ASSERT_EQ(fast.size(), reference.size());
        // std::mismatch finds the first differing byte, and its offset is reported.
        const auto mismatch = std::mismatch(fast.begin(), fast.end(), reference.begin());
        EXPECT_TRUE(mismatch.first == fast.end()) << "first difference at byte " << (mismatch.first - fast.begin());
    }
}

TEST(DevportChart, ToneTableAppliesToCachedLineArtLines)
{
    uint8_t tone[256];
    // The inverted tone table changes the line-art output, so both renderers must apply the table
    // to cached lines in the same way.
    for (int i = 0; i < 256; ++i)
        tone[i] = uint8_t(255 - i);
    const ScanWindow w = MakeWindow(300, kModeLineArt, 1, 0, 0, 5100, 7016);
    EXPECT_EQ(Render(w, kGlassLengthUnits, 0, false, tone), Render(w, kGlassLengthUnits, 0, true, tone));
}

// Checksums of the glass chart as it was before rows were cached and sheets
// numbered: the glass original must not change.
TEST(DevportChart, GlassChartKeepsItsPixels)
{
    struct Known {
        int resolution, mode, bits;
        uint64_t fnv;
    };
    const Known kKnown[] = {
        {300, kModeColor, 8, 0x0bb8482ea5fcc45bull},
        {150, kModeGray, 16, 0xd16982811f17f2cdull},
        {600, kModeLineArt, 1, 0x17dd16063771ace4ull},
        {100, kModeErrorDiffusion, 1, 0x51f82251047ed73eull},
    };
    for (const Known& k : kKnown) {
        // Each check renders the whole glass page, 5100 by 7016 from the top-left, and compares it
        // to its stored hash.
        const ScanWindow w = MakeWindow(k.resolution, k.mode, k.bits, 0, 0, 5100, 7016);
        EXPECT_EQ(Fnv1a(Render(w, kGlassLengthUnits, 0, false)), k.fnv) << k.resolution << "/" << k.mode;
    }
}

// A simulated device bound to an in-memory host, whose config field is set before Open.
class DevportSheetNumberTest : public ::testing::Test {
protected:
    MemoryHost host;
    SimulatedDevice device{host};

    // The digit region of the next feeder sheet in 8-bit grey at 60 dpi:
    // one glyph dot is 10 x 10 device pixels.
    std::vector<uint8_t> ScanDigits(ScanGeometry& g)
    {
        // The window starts at the sheet-number row and spans seven dot rows. The constants are
        // halved to go from the 1200-unit scale used for dotPixels to the window's units.
        const ScanWindow w = MakeWindow(60, kModeGray, 8, 0, uint32_t(kSheetNumberTop / 2), 5100,
                                        uint32_t(7 * kSheetNumberDot / 2));
        EXPECT_TRUE(ComputeScanGeometry(w, g));
        // Passing true scans from the feeder, so each call takes the next sheet and the loop sees
        // sheets 1 to 12 in order.
        EXPECT_EQ(device.SetUpScan(w, true).result, 0);
        return device.ReadAll(g.lineBytes * size_t(g.lines));
    }
};

TEST_F(DevportSheetNumberTest, EachFeederSheetShowsItsNumberInLargeDigits)
{
    host.config = "feeder=chart;chart;chart;chart;chart;chart;chart;chart;chart;chart;chart;chart\n";
    ASSERT_EQ(device.Open(), 0);
    for (int sheet = 1; sheet <= 12; ++sheet) {
        SCOPED_TRACE(sheet);
        ScanGeometry g;
        const std::vector<uint8_t> grey = ScanDigits(g);
        ASSERT_EQ(grey.size(), g.lineBytes * size_t(g.lines));
        // The dot size converted from 1200ths of an inch to pixels at 60 dpi.
        const double dotPixels = kSheetNumberDot * 60 / 1200;
        const std::string digits = std::to_string(sheet);
        // Two cells beyond the last digit must be white as well.
        for (size_t cell = 0; cell < digits.size() + 2; ++cell) {
            const uint8_t* glyph = cell < digits.size() ? ChartGlyphRows(digits[cell]) : nullptr;
            for (int r = 0; r < 7; ++r)
                for (int col = 0; col < 6; ++col) {
                    const bool ink = glyph && col < 5 && ((glyph[r] >> (4 - col)) & 1);
                    // Samples the centre of each dot. For cell 1, column 2, that is 8.5 dot widths
                    // to the right of the number's left edge.
                    const double x = kSheetNumberLeft * 60 / 1200 + (double(cell) * 6 + col + 0.5) * dotPixels;
                    const double y = (r + 0.5) * dotPixels;
                    // Grey at 8 bits uses one byte per pixel, so the byte index is the row times
                    // lineBytes plus the column.
                    const uint8_t v = grey[size_t(y) * g.lineBytes + size_t(x)];
                    EXPECT_EQ(v, ink ? 0 : 255) << "cell " << cell << " row " << r << " column " << col;
                }
        }
    }
}

TEST_F(DevportSheetNumberTest, GlassChartHasNoNumber)
{
    // Passing false scans the glass. Even with a feeder configured, the number region on the glass
    // must be entirely 255.
    host.config = "glass=chart\nfeeder=chart\n";
    ASSERT_EQ(device.Open(), 0);
    const ScanWindow w = MakeWindow(60, kModeGray, 8, 0, uint32_t(kSheetNumberTop / 2), 5100,
                                    uint32_t(7 * kSheetNumberDot / 2));
    ASSERT_EQ(device.SetUpScan(w, false).result, 0);
    ScanGeometry g;
    ComputeScanGeometry(w, g);
    const std::vector<uint8_t> grey = device.ReadAll(g.lineBytes * size_t(g.lines));
    ASSERT_EQ(grey.size(), g.lineBytes * size_t(g.lines));
    EXPECT_EQ(std::count(grey.begin(), grey.end(), uint8_t(255)), std::ptrdiff_t(grey.size())) << "white";
}

}  // namespace
