// The filter library's kernels: band resampling with exact output sizes,
// grey from colour, and the fgf_Run processing chosen by the run record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "filter/band_layout.h"
#include "filter/filter_run.h"
#include "filter/zoom.h"
#include "imaging/raster_image.h"

namespace {

// Value of the 64 bytes after each band; any other value there means a kernel wrote past its
// output.
constexpr uint8_t kGuard = 0xA5;

// A test band: its width in pixels, its lines and bits per pixel, and rows PaddedStride bytes
// apart followed by the guard.
struct Band {
    int width, lines, bits;
    std::vector<uint8_t> bytes;   // lines x stride, then 64 guard bytes
    Band(int w, int h, int bitsPerPixel, uint8_t fill = 0)
        : width(w), lines(h), bits(bitsPerPixel), bytes(PaddedStride(w, bitsPerPixel) * size_t(h) + 64, fill)
    {
        // The constructor's fill also covers the guard area, so the guard is written afterwards.
        std::fill(bytes.end() - 64, bytes.end(), kGuard);
    }
    // Rows are padded: as the grey test below relies on, 5 pixels of 24 bits take 16 bytes and 5
    // pixels of 8 bits take 8.
    size_t stride() const { return PaddedStride(width, bits); }
    uint8_t* row(int y) { return bytes.data() + size_t(y) * stride(); }
    bool guardIntact() const
    {
        return std::all_of(bytes.end() - 64, bytes.end(), [](uint8_t b) { return b == kGuard; });
    }
};

// Fills in both bands' buffers and sizes. The zero-initialised record leaves every other field,
// the source stride among them, at zero.
FilterZoomRecord ZoomRecord(Band& from, Band& to, int32_t layout)
{
    FilterZoomRecord r{};
    r.source = from.bytes.data();
    r.destination = to.bytes.data();
    r.sourceWidth = from.width;
    r.sourceLines = from.lines;
    r.destinationWidth = to.width;
    r.destinationLines = to.lines;
    r.layout = layout;
    return r;
}

TEST(FilterZoom, OutputHasExactlyTheAskedSizeInEveryLayout)
{
    struct Case {
        int32_t layout;
        int bits;
        int sw, sh, dw, dh;
    } cases[] = {
        {kZoomColor, 24, 2560, 20, 1700, 13},  {kZoomColor, 24, 100, 7, 301, 22}, {kZoomGray, 8, 33, 5, 32, 4},
        {kZoomGray, 8, 5, 3, 50, 31},          {kZoomLineArt, 1, 1000, 9, 999, 9}, {kZoomErrorDiffusion, 1, 37, 3, 75, 7},
        {kZoomColor48, 48, 64, 4, 63, 3},      {kZoomGray16, 16, 17, 2, 17, 2},
    };
    for (const Case& c : cases) {
        Band from(c.sw, c.sh, c.bits, 0x3C), to(c.dw, c.dh, c.bits, 0);
        FilterZoomRecord r = ZoomRecord(from, to, c.layout);
        ASSERT_TRUE(ZoomBand(r)) << c.layout;
        EXPECT_TRUE(to.guardIntact()) << c.layout << " wrote past its output";
        // Bilevel layouts only get the guard check; their output bytes are not compared.
        if (c.bits < 8)
            continue;
        // Compares only width x bytes-per-pixel bytes of each row, not the row padding.
        for (int y = 0; y < c.dh; ++y)
            for (size_t i = 0; i < size_t(c.dw) * size_t(c.bits / 8); ++i)
                ASSERT_EQ(to.row(y)[i], 0x3C) << "a flat band stays flat, layout " << c.layout;
    }
}

TEST(FilterZoom, ReducingAveragesAndEnlargingInterpolates)
{
    // Row 0 is 0, 20, ..., 140, and row 1 is the same plus 10.
    Band from(8, 2, 8);
    for (int x = 0; x < 8; ++x) {
        from.row(0)[x] = uint8_t(x * 20);
        from.row(1)[x] = uint8_t(x * 20 + 10);
    }
    Band half(4, 1, 8);
    FilterZoomRecord r = ZoomRecord(from, half, kZoomGray);
    ASSERT_TRUE(ZoomBand(r));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(half.row(0)[x], 40 * x + 15) << x;   // mean of the 2 x 2 block

    Band twice(16, 4, 8);
    r = ZoomRecord(from, twice, kZoomGray);
    ASSERT_TRUE(ZoomBand(r));
    for (int x = 1; x < 16; ++x)
        EXPECT_GE(twice.row(0)[x], twice.row(0)[x - 1]) << "a ramp stays a ramp";
    // Enlarging doubles both axes, so row 3, pixel 15 maps back to the source's last pixel, 7·20 +
    // 10 = 150.
    EXPECT_EQ(twice.row(0)[0], 0) << "edges keep the edge value";
    EXPECT_EQ(twice.row(3)[15], 150);
}

TEST(FilterZoom, SixteenBitSamplesKeepTheirByteOrderAndBitsGoNearest)
{
    Band from(2, 1, 48), to(2, 1, 48);
    // Two 48-bit pixels whose byte pairs differ, so any reordering of a sample's bytes would show.
    // A same-size zoom must copy all 12 bytes unchanged.
    const uint8_t px[12] = {0x34, 0x12, 0xCD, 0xAB, 0xFF, 0x00, 1, 2, 3, 4, 5, 6};
    std::memcpy(from.row(0), px, 12);
    FilterZoomRecord r = ZoomRecord(from, to, kZoomColor48);
    ASSERT_TRUE(ZoomBand(r));
    EXPECT_EQ(0, std::memcmp(to.row(0), px, 12));

    Band bits(16, 1, 1), wide(32, 2, 1);
    // Bits go from the most significant: 0xF0 sets pixels 0-3 and 0x0F sets pixels 12-15.
    bits.row(0)[0] = 0xF0;
    bits.row(0)[1] = 0x0F;
    r = ZoomRecord(bits, wide, kZoomLineArt);
    ASSERT_TRUE(ZoomBand(r));
    // Nearest-neighbour doubling: pixels 0-3 become 0-7 (0xFF) and 12-15 become 24-31 (0xFF). Both
    // output lines repeat the single source line.
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(wide.row(y)[0], 0xFF);
        EXPECT_EQ(wide.row(y)[1], 0x00);
        EXPECT_EQ(wide.row(y)[2], 0x00);
        EXPECT_EQ(wide.row(y)[3], 0xFF);
    }
}

TEST(FilterZoom, BadRecordsAreRefusedWithoutWriting)
{
    Band from(10, 2, 8), to(10, 2, 8, 0x77);
    // Checks both the refusal and that the first destination byte still holds the 0x77 fill.
    auto refused = [&](FilterZoomRecord r, const char* what) {
        EXPECT_FALSE(ZoomBand(r)) << what;
        EXPECT_EQ(to.row(0)[0], 0x77) << what;
    };
    FilterZoomRecord r = ZoomRecord(from, to, kZoomGray);
    r.source = nullptr;
    refused(r, "null source");
    r = ZoomRecord(from, to, kZoomGray);
    r.destination = nullptr;
    // There is no destination to inspect here, so only the refusal is checked.
    EXPECT_FALSE(ZoomBand(r)) << "null destination";
    r = ZoomRecord(from, to, kZoomGray);
    r.sourceLines = 0;
    refused(r, "no lines");
    r = ZoomRecord(from, to, kZoomGray);
    r.destinationWidth = -4;
    refused(r, "negative width");
    // 9 is none of the layout constants.
    r = ZoomRecord(from, to, 9);
    refused(r, "unknown layout");
    r = ZoomRecord(from, to, kZoomGray);
    // A 10-pixel grey line needs 10 bytes, so a stride of 4 is too short.
    r.sourceStride = 4;
    refused(r, "stride shorter than a line");
    r = ZoomRecord(from, to, kZoomGray16);
    // Both bands are 10 pixels wide, so a width of 5 asks 16-bit grey to change size.
    r.destinationWidth = 5;
    refused(r, "16-bit grey cannot change size");
}

TEST(FilterGray, ColourBandBecomesGreyInPlace)
{
    Band band(5, 3, 24);
    std::mt19937 random(3);
    for (uint8_t& b : band.bytes)
        b = uint8_t(random());
    // The random fill overwrote the guard, so the guard is restored before the colour bytes are
    // saved.
    std::fill(band.bytes.end() - 64, band.bytes.end(), kGuard);
    const std::vector<uint8_t> colour = band.bytes;
    // Source and destination are the same buffer: grey is written in place at the narrower grey
    // stride.
    ASSERT_TRUE(ColorBandToGray(band.bytes.data(), band.bytes.data(), 5, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Colour rows are 16 bytes apart (15 padded) and grey rows 8 (5 padded). Bytes are
            // blue, green, red, hence LumaOf(c[2], c[1], c[0]).
            const uint8_t* c = colour.data() + size_t(y) * 16 + size_t(x) * 3;
            EXPECT_EQ(band.bytes[size_t(y) * 8 + size_t(x)], LumaOf(c[2], c[1], c[0])) << x << "," << y;
        }
        // The grey row's padding byte must come out zero, not keep a leftover colour byte.
        EXPECT_EQ(band.bytes[size_t(y) * 8 + 5], 0) << "padding";
    }
    EXPECT_FALSE(ColorBandToGray(nullptr, band.bytes.data(), 5, 3));
}

// A run record for a band with neutral levels and identity curves.
FilterRunRecord RunRecord(Band& band, int16_t kind, int32_t type)
{
    // Source and destination are both the band itself, so the run works in place.
    FilterRunRecord r{};
    r.source = r.destination = band.bytes.data();
    r.processingType = type;
    r.width = band.width;
    r.lines = band.lines;
    FilterParameterBlock& p = r.parameters;
    // Neutral settings: highlights of 255 in and out for all five levels, midtones of 100, and
    // identity curves in all four tables. hardwareGray is set to 1.
    p.kind = kind;
    p.threshold = 128;
    for (int i = 0; i < 5; ++i) {
        p.inputHighlight[i] = 255;
        p.outputHighlight[i] = 255;
    }
    for (int i = 0; i < 3; ++i)
        p.channelMidtone[i] = 100;
    p.compositeMidtone[0] = p.compositeMidtone[1] = 100;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            r.toneCurves[c][i] = uint8_t(i);
    r.hardwareGray = 1;
    return r;
}

TEST(FilterRun, BandFormatFollowsTheRecord)
{
    Band band(4, 1, 24);
    struct Case {
        int16_t kind;
        int32_t type;
        int32_t preview, hardwareGray, handle;
        BandFormat format;
    } cases[] = {
        {kKindColor, kProcessColor, 0, 1, 0, BandFormat::Color24},
        {kKindColor, kProcessColor48, 0, 1, 0, BandFormat::Color48},
        {kKindColor, kProcessErrorDiffusion, 0, 1, 0, BandFormat::Color24},   // a stale diffusion setting
        {kKindLineArt, kProcessBilevel, 0, 1, 0, BandFormat::Bilevel},
        {kKindErrorDiffusion, kProcessErrorDiffusion, 0, 1, 0, BandFormat::Bilevel},
        {kKindGray, kProcessErrorDiffusion, 0, 1, 0, BandFormat::Bilevel},
        {kKindGray, kProcessGray, 0, 1, 0, BandFormat::Gray8},
        {kKindGray, kProcessGray, 0, 0, 0, BandFormat::Color24},
        {kKindGray, kProcessColor, 0, 1, 5, BandFormat::Color24},
        {kKindLineArt, kProcessBilevel, 1, 1, 0, BandFormat::Color24},
        {kKindPalette, kProcessColor, 0, 1, 0, BandFormat::Color24},
    };
    // Each case sets preview, hardwareGray and the handle over a neutral record. The colour kind
    // wins over a diffusion type, a line-art preview gives a 24-bit colour band, and grey with
    // hardwareGray 0 comes as colour.
    for (const Case& c : cases) {
        FilterRunRecord r = RunRecord(band, c.kind, c.type);
        r.preview = c.preview;
        r.hardwareGray = c.hardwareGray;
        r.autoCorrectionHandle = c.handle;
        EXPECT_EQ(RunBandFormat(r), c.format) << c.kind << "/" << c.type;
    }
}

TEST(FilterRun, NeutralSettingsLeaveTheBandAlone)
{
    // Bits 24, 8, 48 and 1 are each run with the kind and processing type that match them.
    for (int bits : {24, 8, 48, 1}) {
        Band band(7, 5, bits);
        std::mt19937 random(4);
        // Only the image bytes are randomised; the guard stays as written.
        for (size_t i = 0; i + 64 < band.bytes.size(); ++i)
            band.bytes[i] = uint8_t(random());
        const std::vector<uint8_t> before = band.bytes;
        const int16_t kind = bits == 1 ? kKindLineArt : bits == 8 ? kKindGray : kKindColor;
        const int32_t type = bits == 1 ? kProcessBilevel : bits == 8 ? kProcessGray : bits == 48 ? kProcessColor48 : kProcessColor;
        ASSERT_TRUE(RunFilter(RunRecord(band, kind, type))) << bits;
        // With neutral levels and identity curves every byte, padding and guard included, must
        // come out unchanged.
        EXPECT_EQ(band.bytes, before) << bits;
    }
}

TEST(FilterRun, ToneTablesApplyPerChannel)
{
    Band band(2, 1, 24);
    const uint8_t px[6] = {10, 100, 200, 60, 120, 180};   // blue, green, red
    std::memcpy(band.row(0), px, 6);
    FilterRunRecord r = RunRecord(band, kKindColor, kProcessColor);
    // Table 0 is the composite curve applied to every channel; here it inverts.
    for (int i = 0; i < 256; ++i)
        r.toneCurves[0][i] = uint8_t(255 - i);   // composite: negative
    // An input highlight of 127 stretches red so that 127 maps to 255, about doubling it.
    r.parameters.inputHighlight[kLevelRed] = 127;   // red: doubled (after the composite)
    ASSERT_TRUE(RunFilter(r));
    // Blue 10 becomes 245 and green 100 becomes 155 through the negative curve alone; their
    // highlights stay neutral.
    EXPECT_EQ(band.row(0)[0], 245);
    EXPECT_EQ(band.row(0)[1], 155);
    EXPECT_EQ(band.row(0)[2], 110);   // 255 - 200 = 55, doubled
    EXPECT_EQ(band.row(0)[5], 150);   // 255 - 180 = 75, doubled
}

TEST(FilterRun, GreyKindsOnColourBandsWriteTheGreyValueToEveryChannel)
{
    Band band(1, 1, 24);
    const uint8_t px[3] = {30, 90, 200};
    std::memcpy(band.row(0), px, 3);
    FilterRunRecord r = RunRecord(band, kKindGray, kProcessGray);
    r.hardwareGray = 0;
    // With hardwareGray 0 the grey kind runs on a colour band. The luma of red 200, green 90 and
    // blue 30 goes through the composite curve, which maps it to 77.
    r.toneCurves[0][LumaOf(200, 90, 30)] = 77;
    ASSERT_TRUE(RunFilter(r));
    EXPECT_EQ(band.row(0)[0], 77);
    EXPECT_EQ(band.row(0)[1], 77);
    EXPECT_EQ(band.row(0)[2], 77);
}

TEST(FilterRun, PreviewsOfBilevelOutputAreThresholdedOrDiffused)
{
    Band band(64, 32, 24, 100);
    FilterRunRecord lineArt = RunRecord(band, kKindLineArt, kProcessBilevel);
    lineArt.preview = 1;
    // The band is 100 everywhere. A threshold of 101 turns it black (0) and one of 100 leaves it
    // white (255), so only values below the threshold go black.
    lineArt.parameters.threshold = 101;
    ASSERT_TRUE(RunFilter(lineArt));
    EXPECT_EQ(band.row(5)[30], 0) << "100 is below 101";
    Band light(64, 32, 24, 100);
    lineArt = RunRecord(light, kKindLineArt, kProcessBilevel);
    lineArt.preview = 1;
    lineArt.parameters.threshold = 100;
    ASSERT_TRUE(RunFilter(lineArt));
    EXPECT_EQ(light.row(5)[30], 255);

    Band mid(64, 32, 24, 128);
    FilterRunRecord diffusion = RunRecord(mid, kKindGray, kProcessErrorDiffusion);
    diffusion.preview = 1;
    ASSERT_TRUE(RunFilter(diffusion));
    int black = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // Only the first channel of each pixel is checked, and every such sample must be pure
            // black or white.
            const uint8_t v = mid.row(y)[x * 3];
            ASSERT_TRUE(v == 0 || v == 255);
            black += v == 0;
        }
    // Within 5 percent (102) of half the 2048 pixels.
    EXPECT_NEAR(black, 64 * 32 / 2, 64 * 32 / 20);
}

// Population variance of the first width bytes of each row, meant for 8-bit grey bands.
double Variance(Band& band)
{
    double sum = 0, sq = 0;
    const int n = band.width * band.lines;
    for (int y = 0; y < band.lines; ++y)
        for (int x = 0; x < band.width; ++x) {
            sum += band.row(y)[x];
            sq += double(band.row(y)[x]) * band.row(y)[x];
        }
    return sq / n - (sum / n) * (sum / n);
}

TEST(FilterRun, SharpenRaisesAndSoftLowersLocalContrast)
{
    std::mt19937 random(5);
    Band noisy(40, 40, 8);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            noisy.row(y)[x] = uint8_t(96 + random() % 64);
    const double base = Variance(noisy);
    double variance[4];
    // Sharpness 0 to 3 each run on a fresh copy of the same noise, with values in 96..159.
    for (int sharpness = 0; sharpness < 4; ++sharpness) {
        Band band = noisy;
        FilterRunRecord r = RunRecord(band, kKindGray, kProcessGray);
        r.parameters.sharpness = int16_t(sharpness);
        ASSERT_TRUE(RunFilter(r));
        variance[sharpness] = Variance(band);
    }
    // 0 leaves the band exactly as it was, 1 and 2 raise the variance in that order, and 3 softens
    // it below 60 percent of the original.
    EXPECT_DOUBLE_EQ(variance[0], base);
    EXPECT_GT(variance[1], base * 1.2);
    EXPECT_GT(variance[2], variance[1]);
    EXPECT_LT(variance[3], base * 0.6);
}

TEST(FilterRun, BadRecordsAreRefused)
{
    Band band(4, 2, 24);
    FilterRunRecord r = RunRecord(band, kKindColor, kProcessColor);
    r.source = nullptr;
    EXPECT_FALSE(RunFilter(r));
    r = RunRecord(band, kKindColor, kProcessColor);
    r.width = 0;
    EXPECT_FALSE(RunFilter(r));
    r = RunRecord(band, kKindColor, kProcessColor);
    r.lines = 0;
    // Zero lines is accepted, while zero width is refused.
    EXPECT_TRUE(RunFilter(r)) << "an empty band is processed";
}

TEST(FilterNoise, IsolatedDotsAreRemovedAndLinesKept)
{
    Band band(16, 5, 1);
    band.row(2)[0] = 0x20;   // an isolated pixel at x = 2
    band.row(0)[1] = 0xFF;   // a line of 8 pixels
    ASSERT_TRUE(RemoveIsolatedDots(band.bytes.data(), 16, 5));
    EXPECT_EQ(band.row(2)[0], 0x00);
    EXPECT_EQ(band.row(0)[1], 0xFF);
}

// The library keeps its scratch memory from band to band. Bands whose sizes
// change between calls (a page's last, shorter band; the next page in another
// mode) must come out as with fresh memory, and stay inside their buffers.
TEST(FilterBuffersReuse, BandsOfChangingSizesComeOutAsWithFreshMemory)
{
    // One step: a zoom when outWidth is positive, noise reduction when zoomLayout is -1, otherwise
    // fgf_Run with kind, type, sharpness and preview.
    struct Step {
        const char* what;
        int bits;
        int width, lines;           // the band (for zooms, the source)
        int outWidth, outLines;     // zooms only
        int32_t zoomLayout;         // 0: fgf_Run, -1: noise reduction
        int16_t kind;
        int32_t type;
        int sharpness;
        int preview;
    };
    // Sizes shrink and grow between steps, as do bits per pixel, so the kept scratch memory is
    // both reused and outgrown.
    const Step steps[] = {
        {"colour sharp", 24, 301, 40, 0, 0, 0, kKindColor, kProcessColor, 2, 0},
        {"colour sharp, last band", 24, 301, 7, 0, 0, 0, kKindColor, kProcessColor, 2, 0},
        {"grey soft, wider", 8, 517, 33, 0, 0, 0, kKindGray, kProcessGray, 3, 0},
        {"preview of line art", 24, 97, 21, 0, 0, 0, kKindLineArt, kProcessBilevel, 0, 1},
        {"preview of error diffusion", 24, 203, 9, 0, 0, 0, kKindErrorDiffusion, kProcessErrorDiffusion, 0, 1},
        {"colour zoom down", 24, 640, 30, 427, 20, 0, kKindColor, 0, 0, 0},
        {"colour zoom of two lines", 24, 640, 2, 427, 3, 0, kKindColor, 0, 0, 0},
        {"colour zoom of two lines, next band", 24, 640, 2, 427, 3, 0, kKindColor, 0, 0, 0},
        {"colour zoom down, last band", 24, 640, 9, 427, 6, 0, kKindColor, 0, 0, 0},
        {"colour zoom up", 24, 200, 10, 301, 15, 0, kKindColor, 0, 0, 0},
        {"48-bit zoom of the same sizes", 48, 200, 10, 301, 15, 0, kKindColor, 0, 0, 0},
        {"grey zoom", 8, 999, 12, 500, 6, 0, kKindGray, 0, 0, 0},
        {"line art zoom", 1, 1000, 9, 777, 9, 0, kKindLineArt, 0, 0, 0},
        {"noise reduction", 1, 300, 17, 0, 0, -1, kKindLineArt, 0, 0, 0},
        {"noise reduction, smaller", 1, 45, 3, 0, 0, -1, kKindLineArt, 0, 0, 0},
    };
    // The zoom steps name their layout by bits.
    auto layoutOf = [](int bits) {
        return bits == 1 ? kZoomLineArt : bits == 8 ? kZoomGray : bits == 24 ? kZoomColor : kZoomColor48;
    };
    // Lives across all steps, while each step also runs once with a fresh FilterBuffers for
    // comparison.
    FilterBuffers kept;
    std::mt19937 random(11);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Random image bytes, guard untouched, drawn from one seeded sequence that continues
        // across steps.
        Band source(s.width, s.lines, s.bits);
        for (size_t i = 0; i + 64 < source.bytes.size(); ++i)
            source.bytes[i] = uint8_t(random());
        const bool zoom = s.outWidth > 0;
        // Non-zoom steps work in place on a copy of the source; zooms write into a zeroed band of
        // the target size.
        Band outKept = zoom ? Band(s.outWidth, s.outLines, s.bits) : source;
        // Both outputs start from identical bytes, so any difference afterwards comes from the
        // kept buffers.
        Band outFresh = outKept;
        Band sourceFresh = source;
        if (zoom) {
            FilterZoomRecord r = ZoomRecord(source, outKept, layoutOf(s.bits));
            ASSERT_TRUE(ZoomBand(r, kept));
            FilterBuffers fresh;
            r = ZoomRecord(sourceFresh, outFresh, layoutOf(s.bits));
            ASSERT_TRUE(ZoomBand(r, fresh));
        } else if (s.zoomLayout < 0) {
            ASSERT_TRUE(RemoveIsolatedDots(outKept.bytes.data(), s.width, s.lines, kept));
            FilterBuffers fresh;
            ASSERT_TRUE(RemoveIsolatedDots(outFresh.bytes.data(), s.width, s.lines, fresh));
        } else {
            FilterRunRecord r = RunRecord(outKept, s.kind, s.type);
            r.parameters.sharpness = int16_t(s.sharpness);
            r.preview = s.preview;
            ASSERT_TRUE(RunFilter(r, kept));
            FilterBuffers fresh;
            // The same record is reused for the fresh run, only pointed at the other copy.
            r.source = r.destination = outFresh.bytes.data();
            ASSERT_TRUE(RunFilter(r, fresh));
        }
        // Kept and fresh runs must match byte for byte, padding and guard included.
        EXPECT_EQ(outKept.bytes, outFresh.bytes);
        EXPECT_TRUE(outKept.guardIntact());
        // A step whose output still equals its input would make the comparison prove nothing, so
        // that case fails.
        EXPECT_NE(outKept.bytes, source.bytes) << "the step changed something";
    }
}

}  // namespace
