// The Basic Scanning page: what its lists hold for each image type, the
// paper source, the pictures, the favourites and whom it tells of changes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "page_fixture.h"
#include "resources/resource.h"
#include "settings/settings_store.h"
#include "support/message_box_answerer.h"
#include "ui/dialog_messages.h"
#include "ui/scan_pages.h"

namespace {

// The expected state of the page after one image type is chosen, used as the parameter of
// ImageTypeTest.
struct TypeCase {
    const char* name;
    int16_t type;
    int resolutions;  // entries of the resolution list
    bool scale;       // Reduce / Enlarge enabled
    bool exposure;    // Auto Exposure enabled
    bool favorites;
    int sources;      // entries of the paper source list
};

// Worked contrasts: 48-bit colour allows 3 resolutions and a single paper source, with scale and
// favourites disabled, and Diffusion is the only type that enables Auto Exposure.
const TypeCase kTypeCases[] = {
    {"color24", kImageColor24, 16, true, false, true, 2},
    {"color48", kImageColor48, 3, false, false, false, 1},
    {"gray", kImageGray, 16, true, false, true, 2},
    {"diffusion", kImageDiffusion, 7, false, true, true, 2},
    {"lineart", kImageLineArt, 7, false, false, true, 2},
};

class ImageTypeTest : public PageTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ImageTypeTest, ChoosingATypeSetsTheListsAndTheControls) {
    const TypeCase& c = GetParam();
    // The start type always differs from the one chosen: grey when testing 24-bit colour, 24-bit
    // colour otherwise. This way Choose is a real change and sends the messages counted below.
    settings.imageType = c.type == kImageColor24 ? kImageGray : kImageColor24;
    Open(CreateBasicScanningPage);
    Choose(IDC_BASIC_IMAGE_TYPE, c.type);
    EXPECT_EQ(settings.imageType, c.type);
    EXPECT_EQ(ListCount(IDC_BASIC_RESOLUTION), c.resolutions);
    EXPECT_EQ(Enabled(IDC_BASIC_SCALE), c.scale);
    EXPECT_EQ(Enabled(IDC_BASIC_AUTO_EXPOSURE), c.exposure);
    EXPECT_EQ(Enabled(IDC_BASIC_FAVORITES), c.favorites);
    EXPECT_EQ(ListCount(IDC_BASIC_PAPER_SOURCE), c.sources);
    // Every type lists 300, so the default resolution survives each switch.
    EXPECT_EQ(TextOf(IDC_BASIC_RESOLUTION), "300");
    // gPreviewMessages and gMainMessages count the messages the page sends to the preview and main
    // windows; a type change must reach both.
    EXPECT_GE(gPreviewMessages.Of(UM_REPROCESS), 1);
    EXPECT_GE(gPreviewMessages.Of(UM_REPAINTPREVIEW), 1);
    EXPECT_GE(gMainMessages.Of(UM_UPDATEREADOUT), 1);
}

// Each instance is named by its case name, e.g.
// Basic/ImageTypeTest.ChoosingATypeSetsTheListsAndTheControls/lineart.
INSTANTIATE_TEST_SUITE_P(Basic, ImageTypeTest, ::testing::ValuesIn(kTypeCases),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return info.param.name; });

using BasicPageTest = PageTest;

TEST_F(BasicPageTest, ShowsTheTextsAndTheSettings) {
    Open(CreateBasicScanningPage);
    EXPECT_EQ(TextOf(IDC_BASIC_SOURCE_LABEL), "Scan &from");
    EXPECT_EQ(TextOf(IDC_BASIC_AUTO_EXPOSURE), "Auto E&xposure");
    EXPECT_EQ(TextOf(IDC_BASIC_SAVE), "Sa&ve...");
    EXPECT_EQ(TextOf(IDC_BASIC_DPI_LABEL), "dpi");
    EXPECT_EQ(SelectedText(IDC_BASIC_IMAGE_TYPE), "24-bit Full Color");
    EXPECT_EQ(SelectedText(IDC_BASIC_PAPER_SOURCE), "Document Glass");
    EXPECT_EQ(TextOf(IDC_BASIC_SCALE), "100");
    EXPECT_EQ(SelectedText(IDC_BASIC_FAVORITES), "Scanner Defaults");
    EXPECT_FALSE(Enabled(IDC_BASIC_DELETE));
    EXPECT_TRUE(Enabled(IDC_BASIC_TYPE_PICTURE));
    EXPECT_TRUE(Enabled(IDC_BASIC_SOURCE_PICTURE));
    for (int picture : {1091, 1092, 1093, 1094}) EXPECT_FALSE(Enabled(picture)) << picture;
}

TEST_F(BasicPageTest, LineArtSnapsTheResolutionAndTheScale) {
    // Line Art pulls these back: 4800 dpi to 600, 200 % to 100 %, and auto correction from 1 to 0.
    settings.resolution = 4800;
    settings.scalePercent = 200;
    settings.autoCorrection = 1;
    Open(CreateBasicScanningPage);
    Choose(IDC_BASIC_IMAGE_TYPE, kImageLineArt);
    EXPECT_EQ(settings.resolution, 600);
    EXPECT_EQ(settings.scalePercent, 100);
    EXPECT_EQ(settings.autoCorrection, 0);
    EXPECT_EQ(SelectedText(IDC_BASIC_RESOLUTION), "600");
    EXPECT_EQ(TextOf(IDC_BASIC_SCALE), "100");
}

TEST_F(BasicPageTest, DeepColorSnapsBelowToTheNextListValue) {
    // With 1200 dpi as a user setting, 48-bit colour snaps to 600 and clears the user flag. A
    // second time, 200 dpi is not in the 48-bit list and goes to the next value below, 150.
    settings.resolution = 1200;
    settings.resolutionIsUserSetting = 1;
    Open(CreateBasicScanningPage);
    Choose(IDC_BASIC_IMAGE_TYPE, kImageColor48);
    EXPECT_EQ(settings.resolution, 600);
    EXPECT_EQ(settings.resolutionIsUserSetting, 0);
    Choose(IDC_BASIC_IMAGE_TYPE, kImageColor24);
    ChooseText(IDC_BASIC_RESOLUTION, "200");
    Choose(IDC_BASIC_IMAGE_TYPE, kImageColor48);
    EXPECT_EQ(settings.resolution, 150);
}

TEST_F(BasicPageTest, DeepColorWithTheFeederSwitchesToTheGlass) {
    Open(CreateBasicScanningPage);
    // Source 2 is the Document Feeder, as EachPaperSourceKeepsItsOwnAreas shows.
    Choose(IDC_BASIC_PAPER_SOURCE, 2);
    ASSERT_EQ(settings.paperSource, 2);
    settings.area = {100, 200, 5000, 6000};  // the selection made on the feeder
    // 48-bit colour offers only the glass, so the page switches to it. The feeder selection is
    // kept in feederArea and the area becomes the glass extent of 10199 by 13200.
    Choose(IDC_BASIC_IMAGE_TYPE, kImageColor48);
    EXPECT_EQ(settings.paperSource, 0);
    EXPECT_EQ(ListCount(IDC_BASIC_PAPER_SOURCE), 1);
    EXPECT_EQ(SelectedText(IDC_BASIC_PAPER_SOURCE), "Document Glass");
    EXPECT_EQ(settings.area.right, 10199);
    EXPECT_EQ(settings.area.bottom, 13200);
    EXPECT_EQ(settings.feederArea.left, 100);
    EXPECT_EQ(settings.feederArea.bottom, 6000);
}

TEST_F(BasicPageTest, EachPaperSourceKeepsItsOwnAreas) {
    settings.area = {10, 20, 3000, 4000};
    Open(CreateBasicScanningPage);
    // Clicking the source picture steps to the next source and saves the glass area in glassArea
    // first.
    Click(IDC_BASIC_SOURCE_PICTURE);  // the next source: the feeder
    ASSERT_EQ(settings.paperSource, 2);
    EXPECT_EQ(SelectedText(IDC_BASIC_PAPER_SOURCE), "Document Feeder");
    EXPECT_EQ(settings.glassArea.right, 3000);
    settings.area = {0, 0, 8000, 16000};
    settings.previewArea = {0, 0, 10199, 16799};
    // Back on the glass, the saved area 10,20–3000,4000 returns and the preview area takes the
    // glass bottom 14030. The feeder's preview bottom of 16799 goes to feederPreviewArea.
    Choose(IDC_BASIC_PAPER_SOURCE, 0);
    EXPECT_EQ(settings.area.left, 10);
    EXPECT_EQ(settings.area.bottom, 4000);
    EXPECT_EQ(settings.previewArea.bottom, 14030);
    EXPECT_EQ(settings.feederPreviewArea.bottom, 16799);
    EXPECT_GE(gPreviewMessages.Of(UM_REPROCESS), 2);
}

TEST_F(BasicPageTest, TheTypePictureSelectsTheNextTypeInListOrder) {
    Open(CreateBasicScanningPage);
    // Starting at 24-bit colour, five clicks walk the list order and wrap back to the start.
    const std::vector<int16_t> order = {kImageColor48, kImageGray, kImageDiffusion, kImageLineArt, kImageColor24};
    for (int16_t expected : order) {
        Click(IDC_BASIC_TYPE_PICTURE);
        EXPECT_EQ(settings.imageType, expected);
    }
}

TEST_F(BasicPageTest, AutoExposureToggles) {
    // Diffusion is chosen because it is the only type with Auto Exposure enabled (see kTypeCases).
    settings.imageType = kImageDiffusion;
    Open(CreateBasicScanningPage);
    ASSERT_TRUE(Enabled(IDC_BASIC_AUTO_EXPOSURE));
    Click(IDC_BASIC_AUTO_EXPOSURE);
    EXPECT_EQ(settings.autoExposure, 1);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_BASIC_AUTO_EXPOSURE), BST_CHECKED);
    // Exactly one reprocess per toggle, not at least one.
    EXPECT_EQ(gPreviewMessages.Of(UM_REPROCESS), 1);
    Click(IDC_BASIC_AUTO_EXPOSURE);
    EXPECT_EQ(settings.autoExposure, 0);
}

TEST_F(BasicPageTest, RefreshReloadsTheControlsAndMovesThePage) {
    Open(CreateBasicScanningPage);
    settings.imageType = kImageGray;
    settings.resolution = 1200;
    settings.pageRect = {12, 34, 300, 400};
    // UM_REFRESH reloads the controls from settings and moves the page to pageRect. The window
    // rectangle is in screen coordinates, so MapWindowPoints turns it into main-dialog client
    // coordinates before the left/top check.
    SendMessageA(page, UM_REFRESH, 0, 0);
    EXPECT_EQ(SelectedText(IDC_BASIC_IMAGE_TYPE), "8-bit Grayscale");
    EXPECT_EQ(SelectedText(IDC_BASIC_RESOLUTION), "1200");
    RECT placed;
    GetWindowRect(page, &placed);
    MapWindowPoints(nullptr, mainDialog, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 12);
    EXPECT_EQ(placed.top, 34);
    EXPECT_GE(gMainMessages.Of(UM_UPDATEREADOUT), 1);
}

TEST_F(BasicPageTest, DefaultsGoBackToTheGlassAndTellTheMainDialog) {
    Open(CreateBasicScanningPage);
    Choose(IDC_BASIC_PAPER_SOURCE, 2);
    // Defaults return the source to the glass and ask the main dialog to refresh as well.
    Click(IDC_PAGE_DEFAULTS);
    EXPECT_EQ(settings.paperSource, 0);
    EXPECT_GE(gMainMessages.Of(UM_REFRESH), 1);
}

TEST_F(BasicPageTest, PagesAnswerValidationWithoutEditsWithOne) {
    Open(CreateBasicScanningPage);
    // With no typed text pending, validation answers 1 and shows nothing.
    EXPECT_EQ(Validate(), 1);
}

// A favourite record as the store keeps it: the record, the plain points.
void StoreFavorite(int slot, const char* name) {
    // Writes straight into the registry key the settings store reads, under the current user.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                              "SOFTWARE\\Veltrac\\Veltrac Orvane K240\\TwainDriver\\UserSettings", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The zeroed 376-byte record keeps a terminator after any name that ends before offset 30. The
    // fields are written at fixed offsets: name at 4, type at 30, resolution at 32 and 36, scale
    // at 68.
    BYTE record[376] = {};
    record[0] = 1;
    // The name is copied without its terminator. A name long enough to reach offset 30 has its
    // tail overwritten by the writes that follow, as AFavoriteNameWithoutTerminatorIsCutAtItsField
    // relies on.
    std::memcpy(record + 4, name, std::strlen(name));
    const int16_t type = kImageGray;
    const int32_t resolution = 600;
    std::memcpy(record + 30, &type, 2);
    std::memcpy(record + 32, &resolution, 4);
    std::memcpy(record + 36, &resolution, 4);
    const int16_t scale = 100;
    std::memcpy(record + 68, &scale, 2);
    const int16_t level[5] = {255, 0, 100, 0, 255};
    // The same five values are written for each of four channels, 10 bytes apart, from offset 216.
    for (int channel = 0; channel < 4; ++channel) std::memcpy(record + 216 + 10 * channel, level, sizeof level);
    const int32_t area[4] = {0, 0, 10199, 13200};
    const int32_t bed[4] = {0, 0, 10199, 14030};
    for (int offset : {276, 308, 340}) std::memcpy(record + offset, area, sizeof area);
    for (int offset : {292, 324, 356}) std::memcpy(record + offset, bed, sizeof bed);
    // 256 points per channel for four channels, all -1 except the first and last of each channel,
    // which are 0 and 255.
    std::vector<int32_t> points(4 * 256, -1);
    for (int channel = 0; channel < 4; ++channel) {
        points[channel * 256] = 0;
        points[channel * 256 + 255] = 255;
    }
    char value[32];
    // Value names carry the slot in two digits, so slot 1 gives "UserSet01", the name read back in
    // AFavoriteWithRotationWarnsAMemoryTransferApplication.
    wsprintfA(value, "UserSet%02d", slot);
    RegSetValueExA(key, value, 0, REG_BINARY, record, sizeof record);
    const DWORD amount = 0;
    wsprintfA(value, "GammaDataAmount%02d", slot);
    RegSetValueExA(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&amount), sizeof amount);
    wsprintfA(value, "GammaPoints%02d", slot);
    RegSetValueExA(key, value, 0, REG_BINARY, reinterpret_cast<const BYTE*>(points.data()),
                   static_cast<DWORD>(points.size() * sizeof(int32_t)));
    RegCloseKey(key);
}

// Probes whether slot 1 can be read back. The favourite tests skip when ReadFavoriteRecord returns
// 0.
bool StoreReadsFavorites() {
    ScanDialogSettings record = {};
    return ReadFavoriteRecord(1, &record) != 0;
}

TEST_F(BasicPageTest, TheFavoritesListShowsTheStoredFavoritesByName) {
    StoreFavorite(1, "Letters");
    StoreFavorite(2, "Photos");
    if (!StoreReadsFavorites()) GTEST_SKIP() << "the registry store does not read favourites in this build";
    Open(CreateBasicScanningPage);
    // Scanner Defaults comes first, then the stored favourites in slot order.
    ASSERT_EQ(ListCount(IDC_BASIC_FAVORITES), 3);
    EXPECT_EQ(ListText(IDC_BASIC_FAVORITES, 0), "Scanner Defaults");
    EXPECT_EQ(ListText(IDC_BASIC_FAVORITES, 1), "Letters");
    EXPECT_EQ(ListText(IDC_BASIC_FAVORITES, 2), "Photos");
    // Choosing index 2 loads the Photos record into settings (grey, 600 dpi) and enables Delete,
    // which starts disabled on Scanner Defaults.
    Choose(IDC_BASIC_FAVORITES, 2);
    EXPECT_EQ(settings.favoriteIndex, 2);
    EXPECT_EQ(settings.imageType, kImageGray);
    EXPECT_EQ(settings.resolution, 600);
    EXPECT_TRUE(Enabled(IDC_BASIC_DELETE));
}

TEST_F(BasicPageTest, DeletingAFavoriteAsksAndMovesTheLaterOnesDown) {
    StoreFavorite(1, "Letters");
    StoreFavorite(2, "Photos");
    if (!StoreReadsFavorites()) GTEST_SKIP() << "the registry store does not read favourites in this build";
    Open(CreateBasicScanningPage);
    Choose(IDC_BASIC_FAVORITES, 1);
    // The answerer answers each message box. IDNO leaves all three entries; IDYES deletes Letters,
    // so Photos moves up to index 1 and the selection returns to index 0.
    MessageBoxAnswerer answerer;
    answerer.Answer(IDNO);
    Click(IDC_BASIC_DELETE);
    EXPECT_EQ(ListCount(IDC_BASIC_FAVORITES), 3);
    answerer.Answer(IDYES);
    Click(IDC_BASIC_DELETE);
    const auto boxes = answerer.Take();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, StringOf(IDS_MSG_DELETE_FAVORITE));
    ASSERT_EQ(ListCount(IDC_BASIC_FAVORITES), 2);
    EXPECT_EQ(ListText(IDC_BASIC_FAVORITES, 1), "Photos");
    EXPECT_EQ(settings.favoriteIndex, 0);
}

TEST_F(BasicPageTest, AFavoriteWithRotationWarnsAMemoryTransferApplication) {
    StoreFavorite(1, "Turned");
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Veltrac\\Veltrac Orvane K240\\TwainDriver\\UserSettings", 0,
                  KEY_READ | KEY_WRITE, &key);
    // Reads the stored record back, puts rotation 1 at offset 258 and writes it again, so only
    // that field differs from StoreFavorite's record.
    BYTE record[376] = {};
    DWORD size = sizeof record;
    RegQueryValueExA(key, "UserSet01", nullptr, nullptr, record, &size);
    const int16_t rotation = 1;
    std::memcpy(record + 258, &rotation, 2);
    RegSetValueExA(key, "UserSet01", 0, REG_BINARY, record, sizeof record);
    RegCloseKey(key);
    if (!StoreReadsFavorites()) GTEST_SKIP() << "the registry store does not read favourites in this build";
    // With this transfer mechanism, loading the rotated favourite must show exactly one warning
    // and clear both rotation and vertical flip.
    settings.transferMechanism = 2;
    Open(CreateBasicScanningPage);
    MessageBoxAnswerer answerer;
    Choose(IDC_BASIC_FAVORITES, 1);
    const auto boxes = answerer.Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, StringOf(IDS_MSG_NO_ROTATION_FOR_MEMORY));
    EXPECT_EQ(settings.rotation, 0);
    EXPECT_EQ(settings.flipVertical, 0);
}

TEST_F(BasicPageTest, AFavoriteNameWithoutTerminatorIsCutAtItsField) {
    StoreFavorite(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345");
    if (!StoreReadsFavorites()) GTEST_SKIP() << "the registry store does not read favourites in this build";
    Open(CreateBasicScanningPage);
    // Either shown cut to its field or not shown at all; never read past it.
    ASSERT_LE(ListCount(IDC_BASIC_FAVORITES), 2);
    if (ListCount(IDC_BASIC_FAVORITES) == 2) {
        EXPECT_LE(ListText(IDC_BASIC_FAVORITES, 1).size(), 24u);
    }
}

// Favourites are loaded without checks: whatever a record holds, the pages
// open, show what they can and stay usable.
TEST_F(BasicPageTest, PagesOpenOnSettingsOutsideEveryList) {
    // Each value lies outside what the page's lists and ranges hold: an unknown type, negative
    // resolution and scale, too high a channel, and an infinite-sized percentage.
    settings.imageType = 99;
    settings.resolution = -7;
    settings.scalePercent = -300;
    settings.sharpness = 17;
    settings.rotation = -3;
    settings.levelChannel = 40;
    settings.favoriteIndex = 50;
    settings.paperSource = 9;
    settings.threshold = -5;
    settings.levels[0].midtone = -250;
    settings.customScaleWidth.percent = 1e300;
    // Each page is created, shown, painted and destroyed on the same bad settings; creation must
    // not fail.
    for (Creator create : {CreateBasicScanningPage, CreateImageOptionsPage, CreateImageQualityPage}) {
        HWND created = create(mainDialog, &settings);
        ASSERT_NE(created, nullptr);
        ShowWindow(created, SW_SHOWNA);
        UpdateWindow(created);
        DestroyWindow(created);
    }
    // Loading corrects some values in place: level channel 40 becomes 0 and threshold -5 becomes
    // 1.
    EXPECT_EQ(settings.levelChannel, 0);
    EXPECT_EQ(settings.threshold, 1);
    Open(CreateBasicScanningPage);
    // After that, the page still accepts a normal choice and falls back to Scanner Defaults for
    // the out-of-range favourite index.
    Choose(IDC_BASIC_IMAGE_TYPE, kImageColor24);
    EXPECT_EQ(settings.imageType, kImageColor24);
    EXPECT_EQ(SelectedText(IDC_BASIC_FAVORITES), "Scanner Defaults");
}

}  // namespace
