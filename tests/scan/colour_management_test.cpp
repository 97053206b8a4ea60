// The sRGB transform through the platform's colour management: prepared
// from the profiles in the colour folder, applied so that the padding of
// each line stays where it is.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "device/colour_management.h"
#include "device/scan_engine.h"
#include "settings/source_module.h"

namespace {

class ColourManagementTest : public ::testing::Test {
protected:
    void SetUp() override { SetSourceModule(GetModuleHandleA(nullptr)); }
    void TearDown() override { ReleaseColourTransform(); }
};

TEST_F(ColourManagementTest, PreparesAndReleasesTheTransform)
{
    EXPECT_FALSE(ColourTransformReady());
    ASSERT_EQ(PrepareColourTransform(), 1);
    EXPECT_TRUE(ColourTransformReady());
    ASSERT_EQ(PrepareColourTransform(), 1);  // the earlier one is released first
    ReleaseColourTransform();
    EXPECT_FALSE(ColourTransformReady());
    ReleaseColourTransform();
}

TEST_F(ColourManagementTest, TranslatesPaddedLinesInPlace)
{
    ASSERT_EQ(PrepareColourTransform(), 1);
    const int width = 5, lines = 4;
    const uint32_t stride = 16;  // 15 bytes of pixels and one of padding
    std::vector<uint8_t> band(stride * lines);
    for (size_t i = 0; i < band.size(); ++i) band[i] = uint8_t(i * 7);
    for (int y = 0; y < lines; ++y) band[y * stride + 15] = 0xEE;
    std::vector<uint8_t> original = band;
    ASSERT_EQ(TranslateBandColours(band.data(), width, lines, stride, kDeviceModeColor), 1);
    for (int y = 0; y < lines; ++y) {
        EXPECT_EQ(band[y * stride + 15], 0xEE) << "padding of line " << y;
        // Each line as it would be translated alone.
        std::vector<uint8_t> line(original.begin() + y * stride, original.begin() + (y + 1) * stride);
        ASSERT_EQ(TranslateBandColours(line.data(), width, 1, stride, kDeviceModeColor), 1);
        EXPECT_TRUE(std::equal(line.begin(), line.begin() + 15, band.begin() + y * stride)) << "line " << y;
    }
}

// A band translated at once equals the same band translated line by line,
// byte for byte, padding included: padded and unpadded lines, one line and
// many, narrow and page-wide.
TEST_F(ColourManagementTest, ABandAtOnceEqualsItsLinesOneByOne)
{
    ASSERT_EQ(PrepareColourTransform(), 1);
    struct Case {
        int width, lines;
    } cases[] = {{1, 1}, {1, 9}, {2, 5}, {3, 4}, {4, 3}, {5, 40}, {566, 17}, {2481, 3}, {2480, 2}};
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.lines));
        const uint32_t stride = uint32_t((c.width * 3 + 3) / 4 * 4);
        std::vector<uint8_t> band(size_t(stride) * c.lines);
        for (uint8_t& byte : band) {
            seed = seed * 1103515245u + 12345u;
            byte = uint8_t(seed >> 16);
        }
        std::vector<uint8_t> byLine = band;
        ASSERT_EQ(TranslateBandColours(band.data(), c.width, c.lines, stride, kDeviceModeColor), 1);
        ASSERT_EQ(TranslateBandColoursByLine(byLine.data(), c.width, c.lines, stride, kDeviceModeColor), 1);
        EXPECT_TRUE(band == byLine);
    }
}

TEST_F(ColourManagementTest, GreyFromTheDeviceIsLeftAlone)
{
    ASSERT_EQ(PrepareColourTransform(), 1);
    std::vector<uint8_t> band(8, 100), original = band;
    EXPECT_EQ(TranslateBandColours(band.data(), 8, 1, 8, kDeviceModeGray), 0);
    EXPECT_EQ(band, original);
    ReleaseColourTransform();
    EXPECT_EQ(TranslateBandColours(band.data(), 2, 1, 8, kDeviceModeColor), 0);
}

}  // namespace
