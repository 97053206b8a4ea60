// The version check and the default scan mode on the real registry: the
// fresh key, the wipe of a foreign version, the 64-byte record byte for byte,
// the validation of what was stored and values of the wrong type or size.
#include <gtest/gtest.h>

#include <memory>

#include "settings/settings_store.h"
#include "store_test_support.h"

namespace {

// Allocates a record on the heap and fills it with ResetDialogRecord's defaults, so each load
// starts from the same state.
std::unique_ptr<ScanDialogSettings> Fresh() {
    std::unique_ptr<ScanDialogSettings> s(new ScanDialogSettings());
    ResetDialogRecord(s.get());
    return s;
}

// Builds the 64-byte DefaultScanMode value. The current area is at 0, the image type as 16 bits at
// 16 with bytes 18 and 19 left zero, the x and y resolution at 20 and 24, the glass area at 28,
// the feeder area at 44 and the paper source at 60. The current area is the glass one when the
// source is 0 or below, and the feeder one otherwise.
std::vector<uint8_t> ModeBytes(int16_t type, int32_t dpi, int32_t source, AreaRect glass, AreaRect feeder) {
    std::vector<uint8_t> b(64, 0);
    const AreaRect area = source <= 0 ? glass : feeder;
    const int32_t rects[3][4] = {{area.left, area.top, area.right, area.bottom},
                                 {glass.left, glass.top, glass.right, glass.bottom},
                                 {feeder.left, feeder.top, feeder.right, feeder.bottom}};
    const size_t at[3] = {0, 28, 44};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 4; ++i) Put32(b, at[r] + 4 * i, rects[r][i]);
    Put16(b, 16, type);
    Put32(b, 20, dpi);
    Put32(b, 24, dpi);
    Put32(b, 60, source);
    return b;
}

// Version 9 is written first so the load accepts the record instead of wiping it as foreign.
void StoreMode(const std::vector<uint8_t>& bytes) {
    SetDwordValue(kMainKey, "RegVer", 9);
    SetRaw(kMainKey, "DefaultScanMode", REG_BINARY, bytes.data(), DWORD(bytes.size()));
}

using DefaultScanModeTest = StoreTest;

// Both loads return 0 because no mode is stored, and the first also creates RegVer as a DWORD of
// 9.
TEST_F(DefaultScanModeTest, WithoutTheKeyItIsCreatedWithVersionNine) {
    auto s = Fresh();
    EXPECT_EQ(LoadDefaultScanMode(s.get()), 0);
    RawValue version = GetRaw(kMainKey, "RegVer");
    ASSERT_TRUE(version.present);
    EXPECT_EQ(version.type, DWORD(REG_DWORD));
    EXPECT_EQ(Get32(version.bytes, 0), 9);
    // Nothing stored yet: a second opening still starts from the defaults.
    EXPECT_EQ(LoadDefaultScanMode(s.get()), 0);
}

// One version below 9 and one above are tried. Each must remove the stored mode, the favourites
// key and favourite 1, and write 9 back. The second round starts from the store the first round
// already cleared.
TEST_F(DefaultScanModeTest, AForeignVersionWipesSettingsAndFavourites) {
    auto s = Fresh();
    ASSERT_EQ(SaveFavorite(s.get(), 1), 1);
    StoreMode(ModeBytes(6, 600, 0, {0, 0, 100, 100}, {0, 0, 100, 100}));
    for (DWORD foreign : {8u, 10u}) {
        SetDwordValue(kMainKey, "RegVer", foreign);
        EXPECT_EQ(LoadDefaultScanMode(s.get()), 0) << foreign;
        EXPECT_FALSE(GetRaw(kMainKey, "DefaultScanMode").present);
        EXPECT_FALSE(KeyExists(kFavoritesKey));
        EXPECT_EQ(FavoriteExists(1), 0);
        EXPECT_EQ(Get32(GetRaw(kMainKey, "RegVer").bytes, 0), 9);
    }
}

// A REG_SZ "9" of two bytes, terminator included, is wiped like a foreign number, and RegVer is
// replaced by a DWORD.
TEST_F(DefaultScanModeTest, AVersionOfAnotherTypeCountsAsForeign) {
    StoreMode(ModeBytes(6, 600, 0, {0, 0, 100, 100}, {0, 0, 100, 100}));
    SetRaw(kMainKey, "RegVer", REG_SZ, "9", 2);
    auto s = Fresh();
    EXPECT_EQ(LoadDefaultScanMode(s.get()), 0);
    EXPECT_FALSE(GetRaw(kMainKey, "DefaultScanMode").present);
    EXPECT_EQ(GetRaw(kMainKey, "RegVer").type, DWORD(REG_DWORD));
}

// With RegVer absent the stored mode is not wiped: it loads with 1, and version 9 is written.
TEST_F(DefaultScanModeTest, AMissingVersionIsWrittenAndTheModeKept) {
    StoreMode(ModeBytes(6, 600, 0, {10, 20, 1210, 2420}, {0, 0, 100, 100}));
    DeleteValue(kMainKey, "RegVer");
    auto s = Fresh();
    EXPECT_EQ(LoadDefaultScanMode(s.get()), 1);
    EXPECT_EQ(s->imageType, 6);
    EXPECT_EQ(Get32(GetRaw(kMainKey, "RegVer").bytes, 0), 9);
}

TEST_F(DefaultScanModeTest, SavedByteForByteAndLoadedBack) {
    auto s = Fresh();
    s->imageType = kImageGray;
    s->resolution = 600;
    s->resolutionY = 450;
    s->area = {100, 200, 5100, 7200};
    s->feederArea = {1, 2, 3, 4};
    s->glassArea = {9, 9, 99, 99};
    s->paperSource = kPaperGlass;
    ASSERT_EQ(SaveDefaultScanMode(s.get()), 1);
    RawValue stored = GetRaw(kMainKey, "DefaultScanMode");
    ASSERT_TRUE(stored.present);
    EXPECT_EQ(stored.type, DWORD(REG_BINARY));
    // With the glass as source, the glass slot at 28 receives the current area, not the glassArea
    // of 9, 9, 99, 99 set above, while the feeder slot keeps 1, 2, 3, 4. Only the y resolution at
    // 24 differs from ModeBytes' single dpi.
    std::vector<uint8_t> expected = ModeBytes(6, 600, 0, {100, 200, 5100, 7200}, {1, 2, 3, 4});
    Put32(expected, 24, 450);
    EXPECT_EQ(stored.bytes, expected);

    // Version 9 is set before loading so the saved record counts as current.
    SetDwordValue(kMainKey, "RegVer", 9);
    auto loaded = Fresh();
    ASSERT_EQ(LoadDefaultScanMode(loaded.get()), 1);
    EXPECT_EQ(loaded->imageType, kImageGray);
    EXPECT_EQ(loaded->resolution, 600);
    EXPECT_EQ(loaded->resolutionY, 450);
    EXPECT_EQ(loaded->area.left, 100);
    EXPECT_EQ(loaded->area.bottom, 7200);
    EXPECT_EQ(loaded->glassArea.right, 5100);
    EXPECT_EQ(loaded->feederArea.right, 3);
    EXPECT_EQ(loaded->previewArea.bottom, kGlassBottom);
    EXPECT_EQ(loaded->displayUnit, 3);
    // The custom scale follows the loaded area: (5100 - 100) / 1200 gives about 4.17 inches of
    // width, and (7200 - 200) / 1200 × 600 gives 3500 pixels of height.
    EXPECT_NEAR(loaded->customScaleWidth.inches, 5000.0 / 1200, 1e-9);
    EXPECT_NEAR(loaded->customScaleHeight.pixels, 7000.0 / 1200 * 600, 1e-9);
}

TEST_F(DefaultScanModeTest, TheFeederAreaGoesToItsOwnPlace) {
    auto s = Fresh();
    s->paperSource = kPaperFeeder;
    s->area = {0, 0, 10199, 16000};
    s->glassArea = {5, 5, 500, 500};
    ASSERT_EQ(SaveDefaultScanMode(s.get()), 1);
    std::vector<uint8_t> bytes = GetRaw(kMainKey, "DefaultScanMode").bytes;
    ASSERT_EQ(bytes.size(), 64u);
    // For the feeder, the current area goes to the feeder slot, with its bottom at 44 + 12, and
    // the remembered glassArea goes to the glass slot, with its right at 28 + 8. The bottom of
    // 16000 passes the glass's 14030 yet loads back unchanged under the feeder.
    EXPECT_EQ(Get32(bytes, 28 + 8), 500) << "glass area is the remembered one";
    EXPECT_EQ(Get32(bytes, 44 + 12), 16000) << "feeder area is the current one";
    SetDwordValue(kMainKey, "RegVer", 9);
    auto loaded = Fresh();
    ASSERT_EQ(LoadDefaultScanMode(loaded.get()), 1);
    EXPECT_EQ(loaded->paperSource, kPaperFeeder);
    EXPECT_EQ(loaded->area.bottom, 16000);
}

// Each case pairs one stored record with the settings expected after loading it.
struct StoredModeCase {
    const char* name;
    int16_t type;
    int32_t dpi;
    int32_t source;
    AreaRect glass;
    int16_t expectedType;
    int32_t expectedDpi;
    int32_t expectedSource;
    AreaRect expectedArea;
};

class StoredModeValidation : public StoreTest, public ::testing::WithParamInterface<StoredModeCase> {};

TEST_P(StoredModeValidation, OpensWithSoundSettings) {
    const StoredModeCase& c = GetParam();
    // The same rectangle goes to both area slots, so the current area equals it whichever source
    // is stored.
    StoreMode(ModeBytes(c.type, c.dpi, c.source, c.glass, c.glass));
    auto s = Fresh();
    ASSERT_EQ(LoadDefaultScanMode(s.get()), 1);
    EXPECT_EQ(s->imageType, c.expectedType);
    EXPECT_EQ(s->resolution, c.expectedDpi);
    EXPECT_EQ(s->resolutionY, c.expectedDpi);
    EXPECT_EQ(s->paperSource, c.expectedSource);
    EXPECT_EQ(s->area.left, c.expectedArea.left);
    EXPECT_EQ(s->area.top, c.expectedArea.top);
    EXPECT_EQ(s->area.right, c.expectedArea.right);
    EXPECT_EQ(s->area.bottom, c.expectedArea.bottom);
}

// kSmall fits both the glass and the feeder, and kGlassWhole is the full glass that replaces a
// rejected area.
constexpr AreaRect kSmall = {100, 100, 2000, 3000};
constexpr AreaRect kGlassWhole = {0, 0, 10199, 14030};

// Types 5 and 99 open as type 4, and resolutions 20 and 9601 open as 300 while 600 is kept.
// Sources 3 and -7 become 0. On the glass, an empty area, one ending past 10199 by 14030, or one
// starting left of 0 is replaced by the whole glass. On the feeder, a bottom of 16800 is cut to
// 16799 instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredModeValidation,
    ::testing::Values(
        StoredModeCase{"Kept", 6, 600, 0, kSmall, 6, 600, 0, kSmall},
        StoredModeCase{"PaletteOpensAsColour", 5, 300, 0, kSmall, 4, 300, 0, kSmall},
        StoredModeCase{"UnknownTypeOpensAsColour", 99, 300, 0, kSmall, 4, 300, 0, kSmall},
        StoredModeCase{"TwentyDpiOpensAs300", 0, 20, 0, kSmall, 0, 300, 0, kSmall},
        StoredModeCase{"TooHighDpiOpensAs300", 3, 9601, 0, kSmall, 3, 300, 0, kSmall},
        StoredModeCase{"UnknownSourceIsTheGlass", 4, 300, 3, kSmall, 4, 300, 0, kSmall},
        StoredModeCase{"NegativeSourceIsTheGlass", 4, 300, -7, kSmall, 4, 300, 0, kSmall},
        StoredModeCase{"EmptyAreaIsTheWholeGlass", 4, 300, 0, {500, 500, 500, 900}, 4, 300, 0, kGlassWhole},
        StoredModeCase{"AreaBelowTheGlass", 4, 300, 0, {0, 0, 10199, 14031}, 4, 300, 0, kGlassWhole},
        StoredModeCase{"AreaRightOfTheBed", 4, 300, 0, {0, 0, 10200, 100}, 4, 300, 0, kGlassWhole},
        StoredModeCase{"AreaLeftOfTheBed", 4, 300, 0, {-50, 0, 100, 100}, 4, 300, 0, kGlassWhole},
        StoredModeCase{"FeederLengthOnTheFeeder", 4, 300, 2, {0, 0, 10199, 16799}, 4, 300, 2,
                       {0, 0, 10199, 16799}},
        StoredModeCase{"BeyondTheFeeder", 4, 300, 2, {0, 0, 10199, 16800}, 4, 300, 2, {0, 0, 10199, 16799}}),
    [](const ::testing::TestParamInfo<StoredModeCase>& info) { return std::string(info.param.name); });

// Each case stores DefaultScanMode with the given registry type and byte count.
struct HostileMode {
    const char* name;
    DWORD type;
    DWORD size;
};

class HostileDefaultScanMode : public StoreTest, public ::testing::WithParamInterface<HostileMode> {};

TEST_P(HostileDefaultScanMode, StartsFromTheDefaults) {
    std::vector<uint8_t> bytes = ModeBytes(6, 600, 0, kSmall, kSmall);
    // resize cuts the 64 valid bytes down, or pads them with 0x7F up to the case's size.
    bytes.resize(GetParam().size, 0x7F);
    SetDwordValue(kMainKey, "RegVer", 9);
    SetRaw(kMainKey, "DefaultScanMode", GetParam().type, bytes.data(), DWORD(bytes.size()));
    auto s = Fresh();
    // Color48 differs from the reset default, so any write by the refused load would show.
    s->imageType = kImageColor48;
    EXPECT_EQ(LoadDefaultScanMode(s.get()), 0);
    EXPECT_EQ(s->imageType, kImageColor48) << "settings left as they were";
}

// Sizes one either side of 64, zero and 70000 bytes, and the right size under a string or DWORD
// type are each refused with 0.
INSTANTIATE_TEST_SUITE_P(Values, HostileDefaultScanMode,
                         ::testing::Values(HostileMode{"Short", REG_BINARY, 63}, HostileMode{"Long", REG_BINARY, 65},
                                           HostileMode{"Empty", REG_BINARY, 0}, HostileMode{"Huge", REG_BINARY, 70000},
                                           HostileMode{"NotBinary", REG_SZ, 64},
                                           HostileMode{"Dword", REG_DWORD, 4}),
                         [](const ::testing::TestParamInfo<HostileMode>& info) { return std::string(info.param.name); });

TEST(DialogResets, TheRecordResetGivesTheDocumentedDefaults) {
    std::unique_ptr<ScanDialogSettings> s(new ScanDialogSettings());
    // The 0x5A fill exposes any field the reset skips. The expected values include display unit 3,
    // zoom 100, area bottom 13200 and 24-bit colour at 300 dpi. They also include identity curve
    // tables, point 255 at 255 and point 1 at -1, an empty favourite name, no preview window and
    // cleared statistics.
    memset(s.get(), 0x5A, sizeof *s);
    ResetDialogRecord(s.get());
    EXPECT_EQ(s->displayUnit, 3);
    EXPECT_EQ(s->zoomPercent, 100);
    EXPECT_EQ(s->area.bottom, 13200);
    EXPECT_EQ(s->previewArea.bottom, kGlassBottom);
    EXPECT_EQ(s->imageType, kImageColor24);
    EXPECT_EQ(s->resolution, 300);
    EXPECT_EQ(s->threshold, 195);
    EXPECT_EQ(s->userResolutions[1].value, 125);
    EXPECT_EQ(s->customScaleWidth.unit, kSizeUnitPercent);
    EXPECT_EQ(s->customScaleWidth.percent, 100.0);
    EXPECT_EQ(s->toneCurves[3].points[255], 255);
    EXPECT_EQ(s->toneCurves[3].points[1], -1);
    EXPECT_EQ(s->toneCurves[2].table[77], 77);
    EXPECT_EQ(s->levels[1].midtone, 100);
    EXPECT_EQ(s->favoriteName[0], '\0');
    EXPECT_EQ(s->previewWindow, nullptr);
    EXPECT_EQ(s->channelStatistics[0].bins[9], 0);
}

// ResetDialogSettings returns the image type to 24-bit colour but leaves the display unit, preview
// window and zoom as set. The window handle is a marker value that is only compared afterwards.
TEST(DialogResets, TheScanResetKeepsTheWindowAndTheUnit) {
    std::unique_ptr<ScanDialogSettings> s(new ScanDialogSettings());
    ResetDialogRecord(s.get());
    s->displayUnit = 1;
    s->previewWindow = reinterpret_cast<HWND>(0x1234);
    s->zoomPercent = 400;
    s->imageType = kImageGray;
    ResetDialogSettings(s.get());
    EXPECT_EQ(s->displayUnit, 1);
    EXPECT_EQ(s->previewWindow, reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(s->zoomPercent, 400);
    EXPECT_EQ(s->imageType, kImageColor24);
}

}  // namespace
