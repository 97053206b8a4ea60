// The automatic correction: handles, statistics from a preview, the tables
// they give, and their application to bands.
#include <gtest/gtest.h>

#include <vector>

#include "autocorrect/correction.h"

namespace {

// A red-green-blue image (lines padded to 4 bytes) whose channel c takes
// values from low[c] to high[c] across its width.
std::vector<uint8_t> Ramp(int width, int height, const int low[3], const int high[3])
{
    // Each line's byte count is rounded up to a multiple of 4, so width 300 keeps 900 bytes while
    // width 5 turns 15 bytes into 16; the padding bytes stay zero.
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> image(stride * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image[size_t(y) * stride + size_t(x) * 3 + size_t(c)] =
                    uint8_t(low[c] + (high[c] - low[c]) * x / (width - 1));
    return image;
}

// Two fresh handles are positive and distinct. Mode 7 is refused. Finish fails until an image has
// been added, and Correct fails until a table has been built. A null image or a zero width is
// refused. Every call on a deleted or never-created handle returns -1.
TEST(AutoCorrection, HandlesAreCheckedAndReleased)
{
    CorrectionRegistry registry;
    const CilHandle a = registry.Create(), b = registry.Create();
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(registry.SetMode(a, kCilNieModeStandard), 0);
    EXPECT_EQ(registry.SetMode(a, 7), -1);
    EXPECT_EQ(registry.Init(a), 0);
    EXPECT_EQ(registry.Finish(a), -1) << "no image yet";
    uint8_t band[12] = {};
    EXPECT_EQ(registry.Correct(a, a, band, band, 4, 1), -1) << "not built";
    EXPECT_EQ(registry.AddImage(a, nullptr, 4, 1), -1);
    EXPECT_EQ(registry.AddImage(a, band, 0, 1), -1);
    EXPECT_EQ(registry.Delete(a), 0);
    EXPECT_EQ(registry.Delete(a), -1);
    EXPECT_EQ(registry.SetMode(a, 3), -1);
    EXPECT_EQ(registry.Init(12345), -1);
    EXPECT_EQ(registry.Delete(b), 0);
    // After both deletes the registry is empty, so size() counts only live handles.
    EXPECT_EQ(registry.size(), 0u);
}

TEST(AutoCorrection, FullRangeBalancedPreviewNeedsNoCorrection)
{
    CorrectionRegistry registry;
    const CilHandle h = registry.Create();
    const int low[3] = {0, 0, 0}, high[3] = {255, 255, 255};
    const std::vector<uint8_t> image = Ramp(256, 4, low, high);
    ASSERT_EQ(registry.AddImage(h, image.data(), 256, 4), 0);
    // A preview that already spans 0 to 255 in every channel makes Finish return 1, which this
    // test takes as no correction needed. The other tests expect 0 when tables are built.
    EXPECT_EQ(registry.Finish(h), 1);
}

TEST(AutoCorrection, LowContrastPreviewIsStretchedPerChannel)
{
    CorrectionRegistry registry;
    const CilHandle h = registry.Create();
    ASSERT_EQ(registry.SetMode(h, 1), 0);   // levels only
    const int low[3] = {64, 20, 100}, high[3] = {191, 230, 160};
    const std::vector<uint8_t> image = Ramp(300, 3, low, high);
    ASSERT_EQ(registry.AddImage(h, image.data(), 300, 3), 0);
    ASSERT_EQ(registry.Finish(h), 0);
    for (int c = 0; c < 3; ++c) {
        uint8_t table[256];
        ASSERT_TRUE(registry.Table(h, c, table));
        // Each channel's own range is stretched to nearly 0..255. Red runs 64..191 here, so
        // table[65] must fall to 8 or less and table[190] must rise to 247 or more, with a slack
        // of 8 for rounding.
        EXPECT_LE(table[low[c] + 1], 8) << c;
        EXPECT_GE(table[high[c] - 1], 247) << c;
        for (int v = 1; v < 256; ++v)
            ASSERT_GE(table[v], table[v - 1]) << "monotonic, channel " << c;
    }
    // Applied to a band in place.
    std::vector<uint8_t> band = image;
    // Source and destination are the same buffer. At width 300 a line has 900 bytes with no
    // padding, so band[0] is the first pixel's first channel and band[299 * 3] is the last
    // pixel's.
    ASSERT_EQ(registry.Correct(h, 0, band.data(), band.data(), 300, 3), 0);
    EXPECT_LE(band[0], 8);
    EXPECT_GE(band[299 * 3], 247);
}

TEST(AutoCorrection, DarkPreviewIsBrightenedByGamma)
{
    CorrectionRegistry registry;
    const CilHandle h = registry.Create();
    ASSERT_EQ(registry.SetMode(h, 2), 0);   // gamma only
    // Mostly dark with a few bright pixels, so the range stays full.
    std::vector<uint8_t> image(100 * 3 * 10);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i % 300 < 6 ? 255 : 40 + i % 30);
    ASSERT_EQ(registry.AddImage(h, image.data(), 100, 10), 0);
    ASSERT_EQ(registry.Finish(h), 0);
    uint8_t table[256];
    ASSERT_TRUE(registry.Table(h, 1, table));
    // Gamma alone lifts the dark value 55 above 75 and leaves the endpoints 0 and 255 fixed.
    EXPECT_GT(table[55], 75);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
}

}  // namespace
