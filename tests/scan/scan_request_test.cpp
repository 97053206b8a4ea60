// The scan request built from the session: device mode, geometry and flags.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "device/registry_switches.h"
#include "device/scan_engine.h"
#include "device/tone_table.h"
#include "scan_test_support.h"
#include "settings/source_module.h"
#include "twain/twain.h"

namespace {

// At 300 dpi the area gives 2400 * 300 / 1200 = 600 pixels by 300 lines, with its origin at 150,
// 300. These are the values each request test expects.
const AreaRect kArea = {600, 1200, 3000, 2400};  // 2 x 1 inch at (0.5, 1) inch

class ScanRequestTest : public ::testing::Test {
protected:
    // The scan switches and the preview flag are global. They are reset before each test, and the
    // switches again after it, because tests change them through CurrentScanSwitches().
    void SetUp() override
    {
        // The test executable's own module handle serves as the source module.
        SetSourceModule(GetModuleHandleA(nullptr));
        ResetScanSwitches();
        SetComingScanIsPreview(0);
    }
    void TearDown() override { ResetScanSwitches(); }
};

TEST_F(ScanRequestTest, DeviceModeFlagsAndLineSizeFollowTheImageType)
{
    // The table's rules: grey goes to the device as grey only with useHardwareGrayScale set and no
    // correction handle, and is scanned in colour otherwise. Negative clears bitReverse for 24-bit
    // colour and line art but not for 48-bit. 48-bit always gets sharpness 0. Line art expects 76
    // bytes for 600 one-bit pixels, where 75 would hold the data.
    struct Case {
        const char* name;
        uint16_t pixelType;
        int16_t scanMode;
        int hardwareGray;
        int negative;
        int32_t correction;
        int16_t mode;
        int16_t bitsPerSample;
        int32_t bytesPerLine;  // 600 pixels
        int16_t bitReverse;
        int16_t sharpness;
    } cases[] = {
        {"colour", TWPT_RGB, kScanModeColor24, 1, 0, 0, kDeviceModeColor, 8, 1800, 1, 2},
        {"colour negative", TWPT_RGB, kScanModeColor24, 1, 1, 0, kDeviceModeColor, 8, 1800, 0, 2},
        {"48-bit colour", TWPT_RGB, kScanModeColor48, 1, 1, 0, kDeviceModeColor48, 16, 3600, 1, 0},
        {"grey by the device", TWPT_GRAY, kScanModeGray, 1, 0, 0, kDeviceModeGray, 8, 600, 1, 2},
        {"grey scanned in colour", TWPT_GRAY, kScanModeGray, 0, 0, 0, kDeviceModeColor, 8, 1800, 1, 2},
        {"grey with a correction", TWPT_GRAY, kScanModeGray, 1, 0, 7, kDeviceModeColor, 8, 1800, 1, 2},
        {"line art", TWPT_BW, kScanModeLineArt, 1, 0, 0, kDeviceModeLineArt, 1, 76, 1, 2},
        {"line art negative", TWPT_BW, kScanModeLineArt, 1, 1, 0, kDeviceModeLineArt, 1, 76, 0, 2},
        {"error diffusion", TWPT_BW, kScanModeDiffusion, 1, 0, 0, kDeviceModeDiffusion, 1, 76, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanSession session;
        SetUpSession(&session, c.pixelType, c.scanMode, 300, kArea);
        session.negative = c.negative;
        session.autoCorrectionHandle = c.correction;
        session.sharpness = 2;
        CurrentScanSwitches().useHardwareGrayScale = c.hardwareGray;
        ScanRequest request;
        ASSERT_EQ(BuildScanRequest(&session, 0, &request), 1);
        EXPECT_EQ(request.deviceMode, c.mode);
        EXPECT_EQ(request.bitsPerSample, c.bitsPerSample);
        EXPECT_EQ(request.bytesPerLine, c.bytesPerLine);
        EXPECT_EQ(request.bitReverse, c.bitReverse);
        EXPECT_EQ(request.sharpness, c.sharpness);
        // Threshold 195, contrast 100, one pending transfer and the glass source are expected for
        // every image type at the session defaults.
        EXPECT_EQ(request.threshold, 195);
        EXPECT_EQ(request.contrast, 100);
        EXPECT_EQ(request.imageWidth, 600);
        EXPECT_EQ(request.imageLength, 300);
        EXPECT_EQ(request.originX, 150);
        EXPECT_EQ(request.originY, 300);
        EXPECT_EQ(request.xResolution, 300);
        EXPECT_EQ(request.pendingTransfers, 1);
        EXPECT_EQ(request.paperSource, kPaperGlass);
        ASSERT_NE(request.toneTable, nullptr);
        // At the default levels the request's tone table must be the identity, so a non-null
        // pointer alone is not enough.
        EXPECT_TRUE(ToneTableIsIdentity(request.toneTable));
    }
}

TEST_F(ScanRequestTest, PaletteCannotBeScanned)
{
    ScanSession session;
    SetUpSession(&session, TWPT_PALETTE, kScanModeColor24, 300, kArea);
    ScanRequest request;
    // A zero return means no request, so the caller must not start a job.
    EXPECT_EQ(BuildScanRequest(&session, 0, &request), 0);
}

// Rotations 1 and 2 are the quarter turns. The area width and length swap, while the image width,
// length and line bytes keep the unrotated 600 by 300.
TEST_F(ScanRequestTest, QuarterTurnsSwapTheAreaButNotTheScannedImage)
{
    for (int16_t rotation : {0, 1, 2, 3}) {
        SCOPED_TRACE(rotation);
        ScanSession session;
        SetUpSession(&session, TWPT_RGB, kScanModeColor24, 300, kArea, rotation);
        ScanRequest request;
        ASSERT_EQ(BuildScanRequest(&session, 0, &request), 1);
        const bool quarter = rotation == 1 || rotation == 2;
        EXPECT_EQ(request.areaWidth, quarter ? 300 : 600);
        EXPECT_EQ(request.areaLength, quarter ? 600 : 300);
        EXPECT_EQ(request.imageWidth, 600);
        EXPECT_EQ(request.imageLength, 300);
        EXPECT_EQ(request.bytesPerLine, 1800);
    }
}

TEST_F(ScanRequestTest, PreviewNeedingToneProcessingScansColourAtThreshold128)
{
    ScanSession session;
    SetUpSession(&session, TWPT_BW, kScanModeLineArt, 300, kArea);
    session.sharpness = 1;  // tone processing needed
    session.negative = 1;
    ScanRequest request;
    // The second argument 1 marks a preview. With tone processing needed, the device scans colour
    // at threshold 128, and bitReverse stays 1 even though the session is negative.
    ASSERT_EQ(BuildScanRequest(&session, 1, &request), 1);
    EXPECT_EQ(request.deviceMode, kDeviceModeColor);
    EXPECT_EQ(request.threshold, 128);
    EXPECT_EQ(request.bitReverse, 1);
    // Not a preview: the device makes the line art itself.
    ASSERT_EQ(BuildScanRequest(&session, 0, &request), 1);
    EXPECT_EQ(request.deviceMode, kDeviceModeLineArt);
    EXPECT_EQ(request.bitReverse, 0);
}

TEST_F(ScanRequestTest, AutoExposureGoesToErrorDiffusionWithTheFixedTable)
{
    ScanSession session;
    SetUpSession(&session, TWPT_BW, kScanModeDiffusion, 300, kArea);
    session.autoExposure = 1;
    ScanRequest request;
    // Auto exposure is kept only for error diffusion, and the fixed table replaces the levels:
    // entry 148 becomes 149 and entry 200 becomes 255.
    ASSERT_EQ(BuildScanRequest(&session, 0, &request), 1);
    EXPECT_EQ(request.autoExposure, 1);
    EXPECT_EQ(request.toneTable[148], 149);
    EXPECT_EQ(request.toneTable[200], 255);

    // SetUpSession resets the session to defaults, so auto exposure must be set again. For grey it
    // is dropped from the request.
    SetUpSession(&session, TWPT_GRAY, kScanModeGray, 300, kArea);
    session.autoExposure = 1;
    ASSERT_EQ(BuildScanRequest(&session, 0, &request), 1);
    EXPECT_EQ(request.autoExposure, 0);
}

TEST_F(ScanRequestTest, ToneTableComesFromTheCompositeLevels)
{
    ScanSession session;
    SetUpSession(&session, TWPT_BW, kScanModeDiffusion, 300, kArea);
    // In the level record the first value (200) is the input highlight, the second (50) the input
    // shadow and the third (100) the midtone, as the BuildToneTable call below shows. The red
    // record differs, so a table built from it would fail the compare.
    session.levels[kChannelComposite] = {200, 50, 100, 10, 240};
    session.levels[kChannelRed] = {100, 0, 100, 0, 100};  // not used
    ScanRequest request;
    ASSERT_EQ(BuildScanRequest(&session, 0, &request), 1);
    uint8_t expected[kToneTableSize];
    BuildToneTable(0, expected, 100, 50, 200, 10, 240);
    EXPECT_EQ(0, memcmp(request.toneTable, expected, kToneTableSize));
}

}  // namespace
