// The records handed to the filter library: the 312-byte parameter block at
// its byte offsets, and the run record of a band.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>

#include "device/band_processing.h"
#include "device/registry_switches.h"
#include "device/tone_table.h"
#include "scan_test_support.h"
#include "settings/source_module.h"

namespace {

// A 1200 x 1200 area at the origin is passed to every SetUpSession call here.
const AreaRect kArea = {0, 0, 1200, 1200};

// Reads the 2-byte value at a byte offset through memcpy, which works at any alignment. The test
// walks the block as consecutive 2-byte slots.
int16_t At(const FilterParameterBlock& block, size_t offset)
{
    int16_t value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&block) + offset, sizeof value);
    return value;
}

// Distinct levels per channel, so every slot of the block shows its source.
void SetDistinctLevels(ScanSession* session)
{
    // input highlight, input shadow, midtone, output shadow, output highlight
    session->levels[kChannelComposite] = {254, 1, 90, 2, 253};
    // Every channel gets different values, so each slot in LevelSlots points back to one channel
    // and one level.
    session->levels[kChannelRed] = {250, 10, 120, 5, 245};
    session->levels[kChannelGreen] = {240, 20, 130, 6, 235};
    session->levels[kChannelBlue] = {230, 30, 140, 7, 225};
}

// The level slots: the same for every kind.
std::map<size_t, int16_t> LevelSlots()
{
    // The slots are input shadows at 172-178 (composite, red, green, blue) with composite repeated
    // at 180, then input highlights at 182-190, output shadows at 192-200 and output highlights at
    // 202-210, each in the same pattern. Midtones sit at 222-226 for red, green and blue, with
    // composite at both 228 and 230.
    return {{172, 1},   {174, 10},  {176, 20},  {178, 30},  {180, 1},   {182, 254}, {184, 250}, {186, 240},
            {188, 230}, {190, 254}, {192, 2},   {194, 5},   {196, 6},   {198, 7},   {200, 2},   {202, 253},
            {204, 245}, {206, 235}, {208, 225}, {210, 253}, {222, 120}, {224, 130}, {226, 140}, {228, 90},
            {230, 90}};
}

struct BlockCase {
    const char* name;
    uint16_t pixelType;
    int16_t scanMode;
    int16_t bilevelMethod;
    int negative;
    int32_t correction;
    int32_t processingType;     // -1: no processing
    int32_t previewType;        // the processing type of a preview
    std::map<size_t, int16_t> fields;  // besides -1 at 64, 3 at 166 and the level slots
};

TEST(FilterRecords, ParameterBlockByImageType)
{
    const BlockCase cases[] = {
        {"24-bit colour", TWPT_RGB, kScanModeColor24, 0, 0, 0, kProcessColor, kProcessColor,
         {{60, 6}, {62, 4}, {162, 2}, {164, 1}, {168, 1}, {170, 2}, {216, 128}, {218, 0}, {220, 1}}},
        {"48-bit colour", TWPT_RGB, kScanModeColor48, 0, 0, 0, kProcessColor48, kProcessColor48,
         {{60, 6}, {62, 4}, {162, 1}, {164, 1}, {168, 1}, {170, 2}, {216, 128}, {220, 1}}},
        {"grey", TWPT_GRAY, kScanModeGray, 0, 0, 0, kProcessGray, kProcessGray,
         {{60, 3}, {62, 4}, {162, 2}, {164, 1}, {168, 1}, {170, 5}, {216, 128}, {220, 5}}},
        {"grey with a correction", TWPT_GRAY, kScanModeGray, 0, 0, 5, kProcessColor, kProcessGray,
         {{60, 3}, {62, 4}, {162, 2}, {164, 1}, {168, 1}, {170, 5}, {216, 128}, {220, 5}}},
        {"palette", TWPT_PALETTE, kScanModeColor24, 0, 0, 0, -1, -1,
         {{60, 4}, {62, 4}, {162, 2}, {164, 1}, {168, 1}, {170, 2}, {216, 128}, {220, 1}}},
        {"line art", TWPT_BW, kScanModeLineArt, 0, 0, 0, kProcessBilevel, kProcessBilevel,
         {{60, 257}, {62, 1}, {162, 1}, {164, 1}, {168, 0}, {170, 5}, {214, 0}, {216, 150}, {220, 5}}},
        {"line art negative", TWPT_BW, kScanModeLineArt, 0, 1, 0, kProcessBilevel, kProcessBilevel,
         {{60, 257}, {62, 1}, {162, 1}, {164, 2}, {168, 0}, {170, 5}, {216, 150}, {220, 5}}},
        {"error diffusion", TWPT_BW, kScanModeDiffusion, 3, 0, 0, kProcessErrorDiffusion, kProcessErrorDiffusion,
         {{60, 3}, {62, 4}, {162, 1}, {164, 1}, {168, 1}, {170, 5}, {214, 0}, {216, 128}, {220, 5}}},
        {"diffusion method, line-art mode", TWPT_BW, kScanModeLineArt, 3, 0, 0, kProcessErrorDiffusion,
         kProcessErrorDiffusion,
         {{60, 1281}, {62, 1}, {162, 1}, {164, 1}, {168, 0}, {170, 5}, {214, 4800}, {216, 128}, {220, 5}}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScanSession session;
        SetUpSession(&session, c.pixelType, c.scanMode, 300, kArea);
        session.bilevelMethod = c.bilevelMethod;
        session.negative = c.negative;
        session.autoCorrectionHandle = c.correction;
        session.sharpness = 2;
        session.threshold = 150;
        session.levelChannel = 0;  // the block passes the channels anyway
        SetDistinctLevels(&session);

        FilterParameterBlock block;
        BuildFilterParameters(&session, &block);
        // The defaults are the level slots plus -1 at 64 and 3 at 166, and each case's fields
        // override or add to them.
        std::map<size_t, int16_t> expected = LevelSlots();
        expected[64] = -1;
        expected[166] = 3;
        for (const auto& field : c.fields) expected[field.first] = field.second;
        // Every 2-byte slot of the whole block is compared, so any offset not listed must be zero.
        for (size_t offset = 0; offset < sizeof block; offset += 2) {
            auto it = expected.find(offset);
            EXPECT_EQ(At(block, offset), it == expected.end() ? 0 : it->second) << "offset " << offset;
        }
        // The "grey with a correction" case shows that a correction handle turns the scan's type
        // into kProcessColor while the preview keeps kProcessGray. Palette gets -1 for both.
        EXPECT_EQ(FilterProcessingTypeFor(&session, false), c.processingType);
        EXPECT_EQ(FilterProcessingTypeFor(&session, true), c.previewType);
    }
}

// Resetting the switches on both sides keeps a switch changed in one test, such as
// useHardwareGrayScale, from reaching the next.
class FilterRunRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceModule(GetModuleHandleA(nullptr));
        ResetScanSwitches();
    }
    void TearDown() override { ResetScanSwitches(); }
};

TEST_F(FilterRunRecordTest, CarriesTheBandCurvesAndSettings)
{
    ScanSession session;
    SetUpSession(&session, TWPT_RGB, kScanModeColor24, 400, kArea);
    SetDistinctLevels(&session);
    for (int c = 0; c < kToneChannels; ++c)
        for (int i = 0; i < 256; ++i) session.toneCurves[c][i] = uint8_t(255 - i / (c + 1));
    session.autoCorrectionHandle = 9;
    CurrentScanSwitches().useHardwareGrayScale = 0;
    uint8_t band[64];

    FilterRunRecord record;
    // The band is 5 pixels wide and 3 lines high, not a preview. Source and destination are both
    // `band`, so the filter works in place.
    ASSERT_TRUE(BuildFilterRunRecord(&session, band, 5, 3, false, &record));
    EXPECT_EQ(record.source, band);
    EXPECT_EQ(record.destination, band);
    EXPECT_EQ(record.processingType, kProcessColor);
    EXPECT_EQ(record.width, 5);
    EXPECT_EQ(record.lines, 3);
    EXPECT_EQ(record.preview, 0);
    EXPECT_EQ(record.autoExposure, 0);
    EXPECT_EQ(record.hardwareGray, 0);
    EXPECT_EQ(record.autoCorrectionHandle, 9);
    EXPECT_EQ(record.xResolution, 400);
    EXPECT_EQ(record.yResolution, 400);
    FilterParameterBlock block;
    BuildFilterParameters(&session, &block);
    EXPECT_EQ(0, std::memcmp(&record.parameters, &block, sizeof block));
    // The composite curve is replaced by the composite levels' table; the
    // channel curves pass as they are.
    uint8_t composite[kToneTableSize];
    // These are the composite values from SetDistinctLevels: midtone 90, input shadow 1 and
    // highlight 254, output shadow 2 and highlight 253.
    BuildToneTable(0, composite, 90, 1, 254, 2, 253);
    EXPECT_EQ(0, std::memcmp(record.toneCurves[0], composite, kToneTableSize));
    for (int c = 1; c < kToneChannels; ++c)
        EXPECT_EQ(0, std::memcmp(record.toneCurves[c], session.toneCurves[c], kToneTableSize)) << c;
}

TEST_F(FilterRunRecordTest, AutoExposureUsesTheFixedTable)
{
    ScanSession session;
    SetUpSession(&session, TWPT_GRAY, kScanModeGray, 300, kArea);
    SetDistinctLevels(&session);
    session.autoExposure = 1;
    uint8_t band[64];
    uint8_t fixed[kToneTableSize];
    // With auto exposure on, the composite curve is this fixed table whatever the levels, for both
    // the scan and the preview.
    BuildToneTable(1, fixed, 0, 0, 0, 0, 0);
    for (bool preview : {false, true}) {
        FilterRunRecord record;
        ASSERT_TRUE(BuildFilterRunRecord(&session, band, 5, 3, preview, &record));
        EXPECT_EQ(record.preview, preview ? 1 : 0);
        EXPECT_EQ(record.autoExposure, 1);
        EXPECT_EQ(record.hardwareGray, 1);
        EXPECT_EQ(0, std::memcmp(record.toneCurves[0], fixed, kToneTableSize));
    }
}

TEST_F(FilterRunRecordTest, PaletteHasNoRunRecord)
{
    ScanSession session;
    SetUpSession(&session, TWPT_PALETTE, kScanModeColor24, 300, kArea);
    uint8_t band[64];
    FilterRunRecord record;
    // Palette has no processing type (-1 above), so no run record is built.
    EXPECT_FALSE(BuildFilterRunRecord(&session, band, 5, 3, false, &record));
}

}  // namespace
