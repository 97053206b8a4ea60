// The scan session record: defaults at open, the copy of the dialog's
// settings with its geometry, and the tone-processing decision.
#include <gtest/gtest.h>

#include <cstring>

#include "settings/scan_dialog_settings.h"
#include "settings/scan_session.h"
#include "twain/twain.h"

namespace {

// Builds dialog settings whose tone data are neutral, with neutral levels and identity curves on
// every channel, so only the image type, resolution and scale decide what ApplyDialogSettings
// produces. The area is 10199 by 13200, and the threshold of 195 equals the session default.
ScanDialogSettings NeutralDialog(int16_t imageType, int32_t resolution, int16_t scale = 100) {
    ScanDialogSettings settings = {};
    settings.imageType = imageType;
    settings.resolution = resolution;
    settings.resolutionY = resolution;
    settings.scalePercent = scale;
    settings.area = {0, 0, 10199, 13200};
    settings.threshold = 195;
    for (int c = 0; c < kToneChannels; ++c) {
        SetNeutralLevel(&settings.levels[c]);
        SetIdentityCurve(settings.toneCurves[c].table);
    }
    return settings;
}

// The record is filled with 0x5A bytes before the reset, so any field ResetSessionDefaults leaves
// unwritten keeps that pattern and fails the checks that follow. The reset must report 1.
ScanSession FreshSession() {
    ScanSession session;
    memset(&session, 0x5A, sizeof(session));
    EXPECT_EQ(ResetSessionDefaults(&session), 1);
    return session;
}

TEST(ScanSessionDefaults, DescribeTheWholeGlassAt300DpiColour) {
    ScanSession s = FreshSession();
    // The glass is 10199 by 14030 in 1200ths of an inch. At 300 dpi that is 2549.75 by 3507.5
    // pixels, and the expected 2549 and 3507 show that the fractions are dropped.
    EXPECT_EQ(s.imageWidth, 2549u);
    EXPECT_EQ(s.imageLength, 3507u);
    // Lines are padded to 32 bits: 2549 pixels of 24 bits are 61176 bits, and (61176 + 31) / 32
    // gives 1912 words, or 7648 bytes. Times 3507 lines, that gives the 26821536 of imageSize.
    EXPECT_EQ(s.bytesPerLine, 7648u);
    EXPECT_EQ(s.imageSize, 26821536u);
    EXPECT_EQ(s.bitsPerPixel, 24);
    EXPECT_EQ(s.pixelType, TWPT_RGB);
    EXPECT_EQ(s.scanMode, kScanModeColor24);
    EXPECT_EQ(s.xResolution, 300);
    EXPECT_EQ(s.yResolution, 300);
    EXPECT_EQ(s.units, TWUN_PIXELS);
    EXPECT_EQ(s.pendingTransfers, -1);
    EXPECT_EQ(s.fileFormat, TWFF_BMP);
    EXPECT_EQ(s.threshold, 195);
    EXPECT_EQ(s.scalePercent, 100);
    EXPECT_EQ(s.showIndicators, 1);
    EXPECT_EQ(s.uiControllable, 1);
    EXPECT_EQ(s.bitOrder, TWBO_MSBFIRST);
    EXPECT_EQ(s.deviceOnline, 0);
    EXPECT_EQ(s.autoCorrectionHandle, 0);
    EXPECT_FLOAT_EQ(s.physicalWidth, 10199.0f / 1200.0f);
    // The session area covers the whole glass, 14030 high, whereas NeutralDialog's area stops at
    // 13200.
    EXPECT_FLOAT_EQ(s.physicalHeight, 14030.0f / 1200.0f);
    EXPECT_EQ(s.area.right, 10199);
    EXPECT_EQ(s.area.bottom, 14030);
    for (const LevelRecord& level : s.levels) EXPECT_TRUE(LevelRecordNeutral(level));
    EXPECT_TRUE(ToneCurvesIdentity(s.toneCurves));
}

TEST(ScanSessionDefaults, TransferFileNameIsTheModuleNameWithExtensionTmp) {
    ScanSession s = FreshSession();
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string expected(module);
    // The expected name is the running program's full path with everything after its last dot
    // replaced by "tmp".
    expected = expected.substr(0, expected.rfind('.')) + ".tmp";
    EXPECT_STREQ(s.transferFileName, expected.c_str());
}

// feederLoaded is set on a zeroed record before the reset, and the reset must leave it at 1 rather
// than restore a default.
TEST(ScanSessionDefaults, KeepTheLastFeederAnswer) {
    ScanSession s = {};
    s.feederLoaded = 1;
    ResetSessionDefaults(&s);
    EXPECT_EQ(s.feederLoaded, 1u);
}

// Each row gives the dialog's image type, resolution and scale going in, and the session's
// resolution on both axes and its scale percentage coming out.
struct ResolutionCase {
    int16_t imageType;
    int32_t resolution;
    int16_t scale;
    int16_t expectedResolution;
    int16_t expectedScale;
};

class AppliedResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(AppliedResolution, FollowsScaleAndImageType) {
    const ResolutionCase& c = GetParam();
    ScanSession s = FreshSession();
    ScanDialogSettings d = NeutralDialog(c.imageType, c.resolution, c.scale);
    ASSERT_EQ(ApplyDialogSettings(&d, &s), 1);
    EXPECT_EQ(s.xResolution, c.expectedResolution);
    EXPECT_EQ(s.yResolution, c.expectedResolution);
    EXPECT_EQ(s.scalePercent, c.expectedScale);
}

// 150 dpi at 200 percent becomes 300 dpi, and 300 dpi at 50 percent becomes 150. At 75 dpi the
// scale is ignored and stored as 100. The 48-bit and bilevel types keep the dialog's resolution
// but still store its percentage.
INSTANTIATE_TEST_SUITE_P(
    ScaleRules, AppliedResolution,
    ::testing::Values(ResolutionCase{kImageColor24, 75, 200, 75, 100},    // below 100 dpi: no scaling
                      ResolutionCase{kImageColor24, 150, 200, 300, 200},
                      ResolutionCase{kImageGray, 300, 50, 150, 50},
                      ResolutionCase{kImageColor48, 600, 50, 600, 50},    // 48-bit: unscaled
                      ResolutionCase{kImageLineArt, 300, 200, 300, 200},  // bilevel: unscaled
                      ResolutionCase{kImageDiffusion, 400, 25, 400, 25}));

// For bilevelMethod and scanMode, -1 means the type leaves the field as it was.
struct TypeCase {
    int16_t imageType;
    uint16_t pixelType;
    int16_t bilevelMethod;  // -1: kept
    int16_t scanMode;       // -1: kept
    int16_t bitsPerPixel;
};

class AppliedImageType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(AppliedImageType, SetsPixelTypeMethodModeAndLineSize) {
    const TypeCase& c = GetParam();
    ScanSession s = FreshSession();
    // 77 and 99 are values no listed row expects to be written, so a kept field can be told apart
    // from one the type sets.
    s.bilevelMethod = 77;
    s.scanMode = 99;
    ScanDialogSettings d = NeutralDialog(c.imageType, 300);
    d.area = {0, 0, 1200, 1200};  // one inch: 300 pixels
    ASSERT_EQ(ApplyDialogSettings(&d, &s), 1);
    EXPECT_EQ(s.pixelType, c.pixelType);
    EXPECT_EQ(s.bilevelMethod, c.bilevelMethod < 0 ? 77 : c.bilevelMethod);
    EXPECT_EQ(s.scanMode, c.scanMode < 0 ? 99 : c.scanMode);
    EXPECT_EQ(s.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(s.imageWidth, 300u);
    // This is the same 32-bit padding as the defaults: 300 pixels give 40 bytes at 1 bit, 300 at 8
    // bits, 900 at 24 and 1800 at 48.
    EXPECT_EQ(s.bytesPerLine, uint32_t((300 * c.bitsPerPixel + 31) / 32 * 4));
    EXPECT_EQ(s.imageSize, s.bytesPerLine * 300u);
}

// Palette keeps the previous scan mode, and every type that is not bilevel keeps the bilevel
// method. For the numbered types 8 and 11 the mode is the type plus 8, and for 12 and 15 it is the
// type plus 20.
INSTANTIATE_TEST_SUITE_P(
    Types, AppliedImageType,
    ::testing::Values(TypeCase{kImageLineArt, TWPT_BW, 0, 0, 1},
                      TypeCase{kImageDiffusion, TWPT_BW, 3, 1, 1},
                      TypeCase{kImageColor24, TWPT_RGB, -1, 5, 24},
                      TypeCase{kImagePalette, TWPT_PALETTE, -1, -1, 8},
                      TypeCase{kImageGray, TWPT_GRAY, -1, 2, 8},
                      TypeCase{kImageColor48, TWPT_RGB, -1, 0x4005, 48},
                      TypeCase{8, TWPT_RGB, -1, 16, 24}, TypeCase{11, TWPT_RGB, -1, 19, 24},
                      TypeCase{12, TWPT_GRAY, -1, 32, 8}, TypeCase{15, TWPT_GRAY, -1, 35, 8}));

// Image type 1 makes the call return 0 after rotation and sharpness are copied. Pixel type, width
// and threshold keep the values FreshSession gave them, so the dialog's threshold of 10 is not
// copied over the kept 195.
TEST(ApplyDialogSettings, UnknownImageTypeStopsAfterTheImageOptions) {
    ScanSession s = FreshSession();
    ScanDialogSettings d = NeutralDialog(1, 150, 200);
    d.rotation = 3;
    d.sharpness = 2;
    d.threshold = 10;
    EXPECT_EQ(ApplyDialogSettings(&d, &s), 0);
    EXPECT_EQ(s.rotation, 3);
    EXPECT_EQ(s.sharpness, 2);
    EXPECT_EQ(s.xResolution, 300);
    EXPECT_EQ(s.pixelType, TWPT_RGB) << "pixel type untouched";
    EXPECT_EQ(s.imageWidth, 2549u) << "geometry untouched";
    EXPECT_EQ(s.threshold, 195) << "later fields untouched";
}

TEST(ApplyDialogSettings, QuarterTurnsSwapWidthAndLengthAndHalfTurnDoesNot) {
    for (int16_t rotation : {0, 1, 2, 3}) {
        ScanSession s = FreshSession();
        ScanDialogSettings d = NeutralDialog(kImageColor24, 300);
        // The horizontal corners are reversed, so the width is 1200, one inch or 300 pixels, and
        // the height is 2400, or 600 pixels. Rotations 1 and 2 swap them while 0 and 3 do not, and
        // area.left stays 1200, so the corners are stored as given.
        d.area = {1200, 600, 0, 3000};  // reversed corners: 1 x 2 inches
        d.rotation = rotation;
        ASSERT_EQ(ApplyDialogSettings(&d, &s), 1);
        bool quarter = rotation == 1 || rotation == 2;
        EXPECT_EQ(s.imageWidth, quarter ? 600u : 300u) << rotation;
        EXPECT_EQ(s.imageLength, quarter ? 300u : 600u) << rotation;
        EXPECT_EQ(s.area.left, 1200);
    }
}

// For line art, diffusion and 48-bit colour, the dialog's rotation, mirror, vertical flip,
// sharpness and level channel all arrive in the session as 0.
TEST(ApplyDialogSettings, BilevelAnd48BitDropImageOptions) {
    for (int16_t type : {kImageLineArt, kImageDiffusion, kImageColor48}) {
        ScanSession s = FreshSession();
        ScanDialogSettings d = NeutralDialog(type, 300);
        d.rotation = 1;
        d.mirror = 1;
        d.flipVertical = 1;
        d.sharpness = 3;
        d.levelChannel = 2;
        ASSERT_EQ(ApplyDialogSettings(&d, &s), 1);
        EXPECT_EQ(s.rotation, 0) << type;
        EXPECT_EQ(s.mirror, 0) << type;
        EXPECT_EQ(s.flipVertical, 0) << type;
        EXPECT_EQ(s.sharpness, 0) << type;
        EXPECT_EQ(s.levelChannel, 0) << type;
    }
}

TEST(ApplyDialogSettings, LineArtNeutralisesToneButKeepsCompositeLevels) {
    ScanSession s = FreshSession();
    ScanDialogSettings d = NeutralDialog(kImageLineArt, 300);
    d.levels[kChannelComposite] = {240, 10, 180, 5, 250};
    d.levels[kChannelRed] = {200, 0, 100, 0, 255};
    d.toneCurves[kChannelGreen].table[7] = 99;
    ASSERT_EQ(ApplyDialogSettings(&d, &s), 1);
    // Line art copies the composite's input highlight and shadow, but its midtone becomes 100, and
    // the red record and every curve are neutralised.
    EXPECT_EQ(s.levels[kChannelComposite].inputHighlight, 240);
    EXPECT_EQ(s.levels[kChannelComposite].inputShadow, 10);
    EXPECT_EQ(s.levels[kChannelComposite].midtone, 100);
    EXPECT_TRUE(LevelRecordNeutral(s.levels[kChannelRed]));
    EXPECT_TRUE(ToneCurvesIdentity(s.toneCurves));

    // Error diffusion is applied to the same session, so midtone 180 and the green curve's entry
    // 99 must be copied again from the dialog rather than surviving from before.
    ScanDialogSettings diffusion = d;
    diffusion.imageType = kImageDiffusion;
    ASSERT_EQ(ApplyDialogSettings(&diffusion, &s), 1);
    EXPECT_EQ(s.levels[kChannelComposite].midtone, 180) << "error diffusion keeps its tone";
    EXPECT_EQ(s.toneCurves[kChannelGreen][7], 99);
}

// The feeder gives -1 pending transfers and the glass exactly 1. The same call also copies auto
// exposure, negative and threshold.
TEST(ApplyDialogSettings, PaperSourceDecidesPendingTransfers) {
    ScanSession s = FreshSession();
    ScanDialogSettings d = NeutralDialog(kImageGray, 300);
    d.paperSource = kPaperFeeder;
    d.autoExposure = 1;
    d.negative = 1;
    d.threshold = 12;
    ASSERT_EQ(ApplyDialogSettings(&d, &s), 1);
    EXPECT_EQ(s.pendingTransfers, -1);
    EXPECT_EQ(s.paperSource, kPaperFeeder);
    EXPECT_EQ(s.autoExposure, 1);
    EXPECT_EQ(s.negative, 1);
    EXPECT_EQ(s.threshold, 12);
    d.paperSource = kPaperGlass;
    ASSERT_EQ(ApplyDialogSettings(&d, &s), 1);
    EXPECT_EQ(s.pendingTransfers, 1);
}

TEST(ApplyDialogSettings, ImageSizeBeyond32BitsIsMarked) {
    ScanSession s = FreshSession();
    ScanDialogSettings d = NeutralDialog(kImageColor48, 9600);
    // At 9600 dpi, 8.5 by 14 inches are 81600 by 134400 pixels. Lines of 81600 × 48 bits pad to
    // 489600 bytes, and 489600 × 134400 = 65802240000 exceeds 32 bits, so imageSize holds
    // 0xFFFFFFFF instead of a wrapped product.
    d.area = {0, 0, 10200, 16800};  // 81600 x 134400 pixels of 6 bytes
    ASSERT_EQ(ApplyDialogSettings(&d, &s), 1);
    EXPECT_EQ(s.imageWidth, 81600u);
    EXPECT_EQ(s.imageLength, 134400u);
    EXPECT_EQ(s.imageSize, 0xFFFFFFFFu);
}

// changedLevel names the channel whose outputShadow is set to 20, and curveChanged lowers the blue
// curve's last entry to 250.
struct ToneCase {
    const char* name;
    uint16_t pixelType;
    int16_t scanMode;
    int16_t sharpness;
    int32_t autoCorrection;
    int32_t autoExposure;
    int changedLevel;  // -1 none, else the channel whose record is changed
    bool curveChanged;
    bool expected;
};

std::ostream& operator<<(std::ostream& out, const ToneCase& c) { return out << c.name; }

class ToneProcessing : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneProcessing, IsNeededWhen) {
    const ToneCase& c = GetParam();
    ScanSession s = FreshSession();
    s.pixelType = c.pixelType;
    s.scanMode = c.scanMode;
    s.sharpness = c.sharpness;
    s.autoCorrectionHandle = c.autoCorrection;
    s.autoExposure = c.autoExposure;
    if (c.changedLevel >= 0) s.levels[c.changedLevel].outputShadow = 20;
    if (c.curveChanged) s.toneCurves[kChannelBlue][255] = 250;
    EXPECT_EQ(ToneProcessingNeeded(&s), c.expected);
}

// Nonzero sharpness asks for processing even for line art with a correction handle. Otherwise a
// correction handle suppresses it despite changed levels and curves. RGB looks at every channel,
// while gray looks at the composite record, the curves and auto exposure. Diffusion uses the
// composite record unless auto exposure is on, line art never asks, and a neutral palette still
// does.
INSTANTIATE_TEST_SUITE_P(
    Decision, ToneProcessing,
    ::testing::Values(
        ToneCase{"sharpnessAlways", TWPT_BW, 0, 1, 5, 0, -1, false, true},
        ToneCase{"correctionWins", TWPT_RGB, 5, 0, 5, 0, 0, true, false},
        ToneCase{"rgbNeutral", TWPT_RGB, 5, 0, 0, 0, -1, false, false},
        ToneCase{"rgbRedLevel", TWPT_RGB, 5, 0, 0, 0, kChannelRed, false, true},
        ToneCase{"rgbCurve", TWPT_RGB, 5, 0, 0, 0, -1, true, true},
        ToneCase{"grayComposite", TWPT_GRAY, 2, 0, 0, 0, kChannelComposite, false, true},
        ToneCase{"grayIgnoresRed", TWPT_GRAY, 2, 0, 0, 0, kChannelRed, false, false},
        ToneCase{"grayCurve", TWPT_GRAY, 2, 0, 0, 0, -1, true, true},
        ToneCase{"grayAutoExposure", TWPT_GRAY, 2, 0, 0, 1, -1, false, true},
        ToneCase{"diffusionComposite", TWPT_BW, 1, 0, 0, 0, kChannelComposite, false, true},
        ToneCase{"diffusionAutoExposure", TWPT_BW, 1, 0, 0, 1, kChannelComposite, false, false},
        ToneCase{"diffusionNeutral", TWPT_BW, 1, 0, 0, 0, -1, false, false},
        ToneCase{"lineArt", TWPT_BW, 0, 0, 0, 0, kChannelComposite, true, false},
        ToneCase{"palette", TWPT_PALETTE, 5, 0, 0, 0, -1, false, true}),
    [](const ::testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });

TEST(ResetTone, NeutralisesEveryChannel) {
    ScanSession s = FreshSession();
    for (int c = 0; c < kToneChannels; ++c) {
        // Each channel gets a record that is not neutral and one changed curve entry at its own
        // channel index, so ResetTone must reach every channel.
        s.levels[c] = {1, 2, 3, 4, 5};
        s.toneCurves[c][c] = 200;
    }
    ResetTone(&s);
    for (const LevelRecord& level : s.levels) EXPECT_TRUE(LevelRecordNeutral(level));
    EXPECT_TRUE(ToneCurvesIdentity(s.toneCurves));
}

}  // namespace
