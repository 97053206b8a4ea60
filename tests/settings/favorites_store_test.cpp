// Favourites on the real registry: the 376-byte record and the points in
// their compact and plain forms byte for byte, the deletion that moves later
// slots down, and stored values that cannot be read.
#include <gtest/gtest.h>

#include <memory>

#include "settings/settings_store.h"
#include "store_test_support.h"

namespace {

// The settings are heap-allocated and reset to the dialog defaults. At most one byte less than the
// field is copied, so the field's last byte is never overwritten by the name.
std::unique_ptr<ScanDialogSettings> Named(const char* name) {
    std::unique_ptr<ScanDialogSettings> s(new ScanDialogSettings());
    ResetDialogRecord(s.get());
    strncpy(s->favoriteName, name, sizeof s->favoriteName - 1);
    return s;
}

// Gives "<absent>" whenever ReadFavoriteRecord refuses the slot, whatever the reason.
std::string StoredName(int slot) {
    std::unique_ptr<ScanDialogSettings> r(new ScanDialogSettings());
    ResetDialogRecord(r.get());
    if (!ReadFavoriteRecord(slot, r.get())) return "<absent>";
    return r->favoriteName;
}

using FavoritesTest = StoreTest;

// Builds the expected 376 bytes field by field. The name sits at 4 up to 30, the six user
// resolutions are 32-bit at 44, and the two seven-double scale blocks start at 88 and 152. The
// four five-value level sets begin at 216, and the six rectangles fill 24 values from 276 in
// declaration order, numbered 1 to 24. The record ends with the fixed bytes 0, 1, 2, 3 at 372.
TEST_F(FavoritesTest, TheRecordByteForByte) {
    auto s = Named("Photos");
    s->imageType = kImageGray;
    s->resolution = 600;
    s->resolutionY = 601;
    s->resolutionIsUserSetting = 1;
    s->userResolutions[2] = {777, 778};
    s->scalePercent = 150;
    s->scaleIsUserSetting = 1;
    s->customScaleWidth.unit = 2;
    s->customScaleWidth.inches = 1.5;
    s->customScaleHeight.percent = 150.0;
    s->autoExposure = 1;
    s->spareAdjustment = -12;
    s->threshold = 99;
    s->levels[2] = {240, 10, 150, 5, 250};
    s->sharpness = 3;
    s->rotation = 2;
    s->mirror = 1;
    s->flipVertical = 1;
    s->negative = 1;
    s->paperSource = kPaperFeeder;
    s->area = {1, 2, 3, 4};
    s->previewArea = {5, 6, 7, 8};
    s->feederArea = {9, 10, 11, 12};
    s->feederPreviewArea = {13, 14, 15, 16};
    s->glassArea = {17, 18, 19, 20};
    s->glassPreviewArea = {21, 22, 23, 24};
    // Slot 3 is stored under value names ending in "03". A return of 1 means the save succeeded.
    ASSERT_EQ(SaveFavorite(s.get(), 3), 1);

    RawValue record = GetRaw(kFavoritesKey, "UserSet03");
    ASSERT_TRUE(record.present);
    EXPECT_EQ(record.type, DWORD(REG_BINARY));
    std::vector<uint8_t> e(376, 0);
    Put32(e, 0, 1);
    memcpy(&e[4], "Photos", 6);
    Put16(e, 30, 6);
    Put32(e, 32, 600);
    Put32(e, 36, 601);
    Put32(e, 40, 1);
    const int32_t users[6] = {50, 50, 125, 125, 777, 778};
    for (int i = 0; i < 6; ++i) Put32(e, 44 + 4 * i, users[i]);
    Put16(e, 68, 150);
    Put32(e, 72, 1);
    Put32(e, 80, 2);
    double widthLengths[7] = {1.5, 0, 0, 0, 0, 0, 100.0};
    double heightLengths[7] = {0, 0, 0, 0, 0, 0, 150.0};
    memcpy(&e[88], widthLengths, sizeof widthLengths);
    Put32(e, 144, 6);
    memcpy(&e[152], heightLengths, sizeof heightLengths);
    Put32(e, 208, 1);
    Put16(e, 212, -12);
    Put16(e, 214, 99);
    for (int c = 0; c < 4; ++c) {
        const int16_t level[5] = {255, 0, 100, 0, 255};
        const int16_t edited[5] = {240, 10, 150, 5, 250};
        for (int i = 0; i < 5; ++i) Put16(e, 216 + 10 * c + 2 * i, c == 2 ? edited[i] : level[i]);
    }
    Put16(e, 256, 3);
    Put16(e, 258, 2);
    Put32(e, 260, 1);
    Put32(e, 264, 1);
    Put32(e, 268, 1);
    Put32(e, 272, 2);
    for (int i = 0; i < 24; ++i) Put32(e, 276 + 4 * i, i + 1);
    const uint8_t identityStart[4] = {0, 1, 2, 3};
    memcpy(&e[372], identityStart, 4);
    EXPECT_EQ(record.bytes, e);

    // Four default curves: two points each, 32 + 8 x 8 bytes.
    RawValue amount = GetRaw(kFavoritesKey, "GammaDataAmount03");
    EXPECT_EQ(amount.type, DWORD(REG_DWORD));
    // 96 bytes = 32-byte header + 8 entries of 8 bytes (4 channels x 2 points).
    EXPECT_EQ(Get32(amount.bytes, 0), 96);
    RawValue points = GetRaw(kFavoritesKey, "GammaPoints03");
    // The header holds four 32-bit point counts. Each entry is a 16-bit position, two unused bytes
    // and a 32-bit value. Every default channel stores (0,0) and (255,255).
    std::vector<uint8_t> p(96, 0);
    for (int c = 0; c < 4; ++c) {
        Put32(p, 4 * c, 2);
        Put16(p, 16 + 16 * c, 0);
        Put32(p, 16 + 16 * c + 4, 0);
        Put16(p, 16 + 16 * c + 8, 255);
        Put32(p, 16 + 16 * c + 12, 255);
    }
    EXPECT_EQ(points.bytes, p);

    // favoriteIndex is preset to 3 and must still read 3 after the load.
    auto loaded = Named("");
    loaded->favoriteIndex = 3;
    ASSERT_EQ(LoadFavorite(loaded.get(), 3), 1);
    EXPECT_STREQ(loaded->favoriteName, "Photos");
    EXPECT_EQ(loaded->favoriteIndex, 3);
    EXPECT_EQ(loaded->userResolutions[2].second, 778);
    EXPECT_EQ(loaded->levels[2].midtone, 150);
    EXPECT_EQ(loaded->glassPreviewArea.bottom, 24);
    EXPECT_EQ(loaded->rotation, 2);
    EXPECT_EQ(loaded->customScaleWidth.inches, 1.5);
}

// A reversed curve on every channel is stored in the plain form. This is marked by an amount of 0
// and takes 4 x 256 x 4 = 4096 bytes. Worked: index 256*3+10 is channel 3, point 10, so 255-10 =
// 245.
TEST_F(FavoritesTest, EveryPointSetIsStoredPlain) {
    auto s = Named("Curves");
    for (auto& curve : s->toneCurves)
        for (int x = 0; x < 256; ++x) curve.points[x] = 255 - x;
    ASSERT_EQ(SaveFavorite(s.get(), 1), 1);
    EXPECT_EQ(Get32(GetRaw(kFavoritesKey, "GammaDataAmount01").bytes, 0), 0);
    RawValue points = GetRaw(kFavoritesKey, "GammaPoints01");
    ASSERT_EQ(points.bytes.size(), 4096u);
    EXPECT_EQ(Get32(points.bytes, 4 * (256 * 3 + 10)), 245);

    auto loaded = Named("");
    ASSERT_EQ(ReadFavoriteRecord(1, loaded.get()), 1);
    // Loading rebuilds the lookup table from the points: table[200] = 255-200 = 55.
    EXPECT_EQ(loaded->toneCurves[2].points[0], 255);
    EXPECT_EQ(loaded->toneCurves[2].table[0], 255);
    EXPECT_EQ(loaded->toneCurves[2].table[200], 55);
}

TEST_F(FavoritesTest, CompactPointsRebuildTheCurves) {
    auto s = Named("Bright");
    s->toneCurves[1].points[128] = 200;
    ASSERT_EQ(SaveFavorite(s.get(), 1), 1);
    // One moved point on channel 1 gives 3 entries there and 2 on each other channel, so 9 entries
    // after the 32-byte header.
    EXPECT_EQ(Get32(GetRaw(kFavoritesKey, "GammaDataAmount01").bytes, 0), 32 + 8 * 9);
    auto loaded = Named("");
    ASSERT_EQ(ReadFavoriteRecord(1, loaded.get()), 1);
    EXPECT_EQ(loaded->toneCurves[1].points[128], 200);
    EXPECT_EQ(loaded->toneCurves[1].table[128], 200);
    EXPECT_EQ(loaded->toneCurves[0].table[128], 128);
}

// Deleting slot 2 moves slots 3 and 4 down by one and removes the fourth record's value entirely.
// A second delete of the now-empty slot 4 returns 0.
TEST_F(FavoritesTest, DeletingTheSecondOfFourMovesTheLaterOnesDown) {
    const char* names[] = {"one", "two", "three", "four"};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(SaveFavorite(Named(names[i]).get(), i + 1), 1);
    ASSERT_EQ(DeleteFavorite(2), 1);
    EXPECT_EQ(StoredName(1), "one");
    EXPECT_EQ(StoredName(2), "three");
    EXPECT_EQ(StoredName(3), "four");
    EXPECT_EQ(StoredName(4), "<absent>");
    EXPECT_FALSE(GetRaw(kFavoritesKey, "UserSet04").present);
    EXPECT_EQ(DeleteFavorite(4), 0) << "nothing there to delete";
    EXPECT_EQ(StoredName(3), "four");
}

// Slots 0, 11 and -1 are refused by all four calls, and not even the favourites key is created.
TEST_F(FavoritesTest, SlotsOutsideOneToTenAreRefused) {
    auto s = Named("x");
    for (int slot : {0, 11, -1}) {
        EXPECT_EQ(SaveFavorite(s.get(), slot), 0);
        EXPECT_EQ(FavoriteExists(slot), 0);
        EXPECT_EQ(LoadFavorite(s.get(), slot), 0);
        EXPECT_EQ(DeleteFavorite(slot), 0);
    }
    EXPECT_FALSE(KeyExists(kFavoritesKey));
}

// Stored values an editor or another program may have left behind.
struct HostileFavorite {
    const char* name;
    void (*spoil)();
};

// Overwrites slot 1's points value with the given bytes.
void SetPoints(std::vector<uint8_t> bytes) {
    SetRaw(kFavoritesKey, "GammaPoints01", REG_BINARY, bytes.data(), DWORD(bytes.size()));
}

// Builds a compact point value with channel 0's count set to c0, the other counts 0, and room for
// `entries` zeroed entries.
std::vector<uint8_t> CompactCounts(int32_t c0, size_t entries) {
    std::vector<uint8_t> b(32 + 8 * entries, 0);
    Put32(b, 0, c0);
    return b;
}

// Each row spoils slot 1 after it was saved correctly. The spoils include a record one byte short
// or long, the wrong value type, a missing value, an amount of 200 against 96 stored bytes, an
// amount below the 32-byte header, a count of 50 with one stored entry, a count of -1, and a plain
// form of 4000 or 4100 bytes instead of 4096.
const HostileFavorite kHostile[] = {
    {"RecordShort", [] { std::vector<uint8_t> b(375, 0); SetRaw(kFavoritesKey, "UserSet01", REG_BINARY, b.data(), 375); }},
    {"RecordLong", [] { std::vector<uint8_t> b(377, 0); SetRaw(kFavoritesKey, "UserSet01", REG_BINARY, b.data(), 377); }},
    {"RecordNotBinary", [] { std::vector<uint8_t> b(376, 'a'); SetRaw(kFavoritesKey, "UserSet01", REG_SZ, b.data(), 376); }},
    {"AmountMissing", [] { DeleteValue(kFavoritesKey, "GammaDataAmount01"); }},
    {"PointsMissing", [] { DeleteValue(kFavoritesKey, "GammaPoints01"); }},
    {"AmountNotDword", [] { DWORD v = 96; SetRaw(kFavoritesKey, "GammaDataAmount01", REG_BINARY, &v, 4); }},
    {"AmountLargerThanThePoints", [] { SetDwordValue(kFavoritesKey, "GammaDataAmount01", 200); }},
    {"AmountTooLargeForAnyForm", [] { SetDwordValue(kFavoritesKey, "GammaDataAmount01", 0x7FFFFFF0); }},
    {"AmountBelowTheHeader", [] { SetDwordValue(kFavoritesKey, "GammaDataAmount01", 8); SetPoints(std::vector<uint8_t>(8, 0)); }},
    {"CountsAnnounceMoreThanStored", [] { SetDwordValue(kFavoritesKey, "GammaDataAmount01", 40); SetPoints(CompactCounts(50, 1)); }},
    {"NegativeCount", [] { SetDwordValue(kFavoritesKey, "GammaDataAmount01", 40); SetPoints(CompactCounts(-1, 1)); }},
    {"PlainFormShort", [] { SetDwordValue(kFavoritesKey, "GammaDataAmount01", 0); SetPoints(std::vector<uint8_t>(4000, 0)); }},
    {"PlainFormLong", [] { SetDwordValue(kFavoritesKey, "GammaDataAmount01", 0); SetPoints(std::vector<uint8_t>(4100, 0)); }},
};

class HostileFavorites : public StoreTest, public ::testing::WithParamInterface<HostileFavorite> {};

// A spoiled slot 1 must read as absent and leave the caller's settings untouched. Slot 2 must stay
// readable.
TEST_P(HostileFavorites, AreShownAsAbsent) {
    ASSERT_EQ(SaveFavorite(Named("good").get(), 1), 1);
    ASSERT_EQ(SaveFavorite(Named("next").get(), 2), 1);
    GetParam().spoil();
    EXPECT_EQ(FavoriteExists(1), 0);
    auto s = Named("mine");
    s->imageType = kImageGray;
    EXPECT_EQ(LoadFavorite(s.get(), 1), 0);
    EXPECT_STREQ(s->favoriteName, "mine") << "settings left as they were";
    EXPECT_EQ(s->imageType, kImageGray);
    EXPECT_EQ(StoredName(2), "next");
}

// Each test instance is named after its row, so a failure names the spoil.
INSTANTIATE_TEST_SUITE_P(Values, HostileFavorites, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<HostileFavorite>& info) { return std::string(info.param.name); });

// Channel 0 gets four entries: (0,10), (300,99), (-4,99) and (128,128). The two positions outside
// 0 to 255 are skipped, while the others land. Point 255 is still expected to read 255.
TEST_F(FavoritesTest, CompactPositionsOutsideTheCurveAreSkipped) {
    ASSERT_EQ(SaveFavorite(Named("odd").get(), 1), 1);
    std::vector<uint8_t> b(32 + 8 * 4, 0);
    Put32(b, 0, 4);
    Put16(b, 16, 0);
    Put32(b, 20, 10);
    Put16(b, 24, 300);
    Put32(b, 28, 99);
    Put16(b, 32, -4);
    Put32(b, 36, 99);
    Put16(b, 40, 128);
    Put32(b, 44, 128);
    SetDwordValue(kFavoritesKey, "GammaDataAmount01", DWORD(b.size()));
    SetPoints(b);
    auto s = Named("");
    ASSERT_EQ(ReadFavoriteRecord(1, s.get()), 1);
    EXPECT_EQ(s->toneCurves[0].points[0], 10);
    EXPECT_EQ(s->toneCurves[0].points[128], 128);
    EXPECT_EQ(s->toneCurves[0].points[255], 255);
    EXPECT_EQ(s->toneCurves[0].table[0], 10);
}

// All 26 name bytes from offset 4 to 29 are filled with 'N' and no terminator. The name must read
// back as 24 'N's.
TEST_F(FavoritesTest, ANameWithoutTerminatorIsCut) {
    ASSERT_EQ(SaveFavorite(Named("x").get(), 1), 1);
    std::vector<uint8_t> record = GetRaw(kFavoritesKey, "UserSet01").bytes;
    memset(&record[4], 'N', 26);
    SetRaw(kFavoritesKey, "UserSet01", REG_BINARY, record.data(), 376);
    EXPECT_EQ(StoredName(1), std::string(24, 'N'));
}

}  // namespace
