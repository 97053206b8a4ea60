// The save-favourite dialog driven through its window: the name it takes,
// the slot it picks, the questions and refusals, and the record the Basic
// Scanning page's "Sa&ve..." leaves in the registry.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "resources/ids_aux_dialogs.h"
#include "resources/resource.h"
#include "settings/settings_store.h"
#include "settings/store_test_support.h"
#include "support/modal_dialog_driver.h"
#include "ui/scan_pages.h"
#include "ui/user_settings_dialogs.h"

namespace {

// Favourites under these names in slots 1, 2, ...; "" leaves a slot free.
void StoreNames(const std::vector<const char*>& names) {
    // The slot number rises before the empty-name check, so "" still uses up a slot and leaves it
    // free: {"A", "", "C"} stores A in slot 1 and C in slot 3, and slot 2 stays empty.
    int slot = 0;
    for (const char* name : names) {
        ++slot;
        if (!*name) continue;
        // Each favourite is a copy of DefaultSettings() with only its name changed. The unique_ptr
        // frees it even when the ASSERT below returns early from this function.
        std::unique_ptr<ScanDialogSettings> favorite(new ScanDialogSettings(DefaultSettings()));
        // lstrcpynA copies at most kFavoriteNameSize - 1 characters and always ends the name with
        // a terminator.
        lstrcpynA(favorite->favoriteName, name, kFavoriteNameSize);
        // A failed ASSERT here returns only from StoreNames. The calling test goes on to run its
        // dialog anyway.
        ASSERT_EQ(SaveFavorite(favorite.get(), slot), 1);
    }
}

using SaveFavoriteTest = PageTest;

// One row of the table: the dialog opens, `typed` is entered, and OK is pressed. If `message` is
// set, the box that follows is answered with `answer`.
struct NameCase {
    const char* name;
    std::vector<const char*> stored;  // names in slots 1..
    const wchar_t* typed;             // nullptr: keep the proposed name
    UINT message;                     // shown after OK, 0 for none
    int answer;                       // button pressed on it
    // Cancelling a dialog that stayed open also gives -1, the same result as
    // OpensWithItsTextsAndTheProposedNameSelected gets from a plain Cancel.
    int slot;                         // the dialog's result; -1 when it stays open (then cancelled)
    const char* entered;              // the name handed back
};

// Worked slots: {"A", "", "C"} gives 2 and {"A", "B"} gives 3. "Photos" in slot 2 answered with OK
// overwrites slot 2. "photos" is not treated as the same name as "Photos", so it goes to free slot
// 2 with no question. With all ten slots full, "7" matches slot 7, so the user is asked about
// overwriting instead of being refused as full.
const NameCase kNameCases[] = {
    {"proposed_name", {}, nullptr, 0, 0, 1, "Setting Name"},
    {"first_free_slot", {"A", "", "C"}, L"Photos", 0, 0, 2, "Photos"},
    {"after_the_last", {"A", "B"}, L"Photos", 0, 0, 3, "Photos"},
    {"exactly_24", {}, L"ABCDEFGHIJKLMNOPQRSTUVWX", 0, 0, 1, "ABCDEFGHIJKLMNOPQRSTUVWX"},
    {"longer_than_24_is_cut", {}, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0, 0, 1, "ABCDEFGHIJKLMNOPQRSTUVWX"},
    {"empty", {}, L"", IDS_MSG_FAVORITE_NAME_EMPTY, IDOK, -1, ""},
    {"blanks_only", {}, L"   ", IDS_MSG_FAVORITE_NAME_EMPTY, IDOK, -1, ""},
    {"outside_the_code_page", {}, L"Scan \x4E2D\x6587", IDS_MSG_FAVORITE_NAME_CHARACTERS, IDOK, -1, ""},
    {"same_name_overwritten", {"A", "Photos", "C"}, L"Photos", IDS_MSG_NAME_EXISTS, IDOK, 2, "Photos"},
    {"same_name_kept", {"A", "Photos"}, L"Photos", IDS_MSG_NAME_EXISTS, IDCANCEL, -1, ""},
    {"names_differ_in_case", {"Photos"}, L"photos", 0, 0, 2, "photos"},
    {"all_ten_full", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, L"Eleventh", IDS_MSG_FAVORITES_FULL,
     IDOK, -1, ""},
    {"all_ten_full_overwrite", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, L"7", IDS_MSG_NAME_EXISTS, IDOK,
     7, "7"},
};

// Each NameCase runs as its own test on the PageTest fixture, which supplies mainDialog.
class SaveFavoriteNameTest : public SaveFavoriteTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SaveFavoriteNameTest, OkPicksTheSlotOrExplains) {
    const NameCase& c = GetParam();
    // When the ANSI code page is UTF-8, the Chinese characters convert without loss, so the
    // refusal this case expects cannot happen.
    if (c.message == IDS_MSG_FAVORITE_NAME_CHARACTERS && GetACP() == CP_UTF8)
        GTEST_SKIP() << "a UTF-8 code page holds every character";
    StoreNames(c.stored);
    SeenMessageBox box;
    std::string fieldAfterBox;
    bool openAfterBox = false;
    // The callback works the modal dialog while ShowSaveFavoriteDialog blocks below. Ran() later
    // confirms the callback actually ran.
    ModalDialogDriver driver(IDC_FAVORITE_NAME, [&](DialogRemote& dialog) {
        // With no typed text, OK accepts the proposed "Setting Name".
        if (c.typed) dialog.TypeWide(IDC_FAVORITE_NAME, c.typed);
        dialog.Press(IDOK);
        if (c.message) {
            box = dialog.AnswerBox(c.answer);
            // The dialog counts as still open if it has not closed within 300 after the box is
            // answered. The name field is read at that point to see what the box left in it.
            openAfterBox = !dialog.WaitClosed(300);
            fieldAfterBox = dialog.Text(IDC_FAVORITE_NAME);
            // A dialog left open is cancelled so the call returns (-1) and LeftOpen() stays false.
            if (openAfterBox) dialog.Press(IDCANCEL);
        }
    });
    const int result = ShowSaveFavoriteDialog(mainDialog);
    ASSERT_TRUE(driver.Ran());
    EXPECT_FALSE(driver.LeftOpen());
    EXPECT_EQ(result, c.slot);
    // The handed-back name is checked only when a slot was chosen.
    if (c.slot > 0) {
        EXPECT_STREQ(EnteredFavoriteName(), c.entered);
    }
    if (c.message) {
        EXPECT_EQ(box.text, StringOf(c.message));
        EXPECT_EQ(box.caption, "Warning");
        EXPECT_TRUE(box.exclamationIcon);
        // Only the name-exists question must offer both OK and Cancel; the buttons of the other
        // boxes are not checked.
        if (c.message == IDS_MSG_NAME_EXISTS) {
            EXPECT_EQ(box.buttons, (std::vector<int>{IDOK, IDCANCEL}));
        }
        // The box must leave the dialog open exactly when the case expects no slot.
        EXPECT_EQ(openAfterBox, c.slot < 0);
        // The element-by-element narrowing below matches only for plain ASCII names. So the
        // code-page case is left out, as are cases with nothing typed. "   " is still checked and
        // must survive the refusal unchanged.
        if (c.slot < 0 && c.typed && *c.typed && c.message != IDS_MSG_FAVORITE_NAME_CHARACTERS) {
            std::wstring typed(c.typed);
            EXPECT_EQ(fieldAfterBox, std::string(typed.begin(), typed.end()));  // nothing lost
        }
    }
}

// The test name suffix comes from NameCase::name, so each name must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Favorites, SaveFavoriteNameTest, ::testing::ValuesIn(kNameCases),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST_F(SaveFavoriteTest, OpensWithItsTextsAndTheProposedNameSelected) {
    std::string title, prompt, label, ok, cancel, help, name;
    std::pair<int, int> selection;
    bool nameFocused = false;
    ModalDialogDriver driver(IDC_FAVORITE_NAME, [&](DialogRemote& dialog) {
        title = dialog.Title();
        prompt = dialog.Text(IDC_FAVORITE_PROMPT);
        label = dialog.Text(IDC_FAVORITE_NAME_LABEL);
        ok = dialog.Text(IDOK);
        cancel = dialog.Text(IDCANCEL);
        help = dialog.Text(IDC_FAVORITE_HELP);
        name = dialog.Text(IDC_FAVORITE_NAME);
        selection = dialog.Selection(IDC_FAVORITE_NAME);
        nameFocused = dialog.Focus() == dialog.Item(IDC_FAVORITE_NAME);
        dialog.Press(IDCANCEL);
    });
    EXPECT_EQ(ShowSaveFavoriteDialog(mainDialog), -1);
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(title, "Save as a Favorite");
    EXPECT_EQ(prompt, "Save these settings as a Favorite.");
    EXPECT_EQ(label, "Name");
    EXPECT_EQ(ok, "&OK");
    EXPECT_EQ(cancel, "&Cancel");
    EXPECT_EQ(help, "&Help");
    EXPECT_EQ(name, "Setting Name");
    // 12 is the length of "Setting Name", so the whole proposed name starts selected.
    EXPECT_EQ(selection, std::make_pair(0, 12));
    EXPECT_TRUE(nameFocused);
}

// Cancelling from the Basic Scanning page's Save leaves slot 1's registry value absent and the
// favourite index at 0.
TEST_F(SaveFavoriteTest, CancelWritesNothing) {
    Open(CreateBasicScanningPage);
    ModalDialogDriver driver(IDC_FAVORITE_NAME, [](DialogRemote& dialog) {
        dialog.Type(IDC_FAVORITE_NAME, "Letters");
        dialog.Press(IDCANCEL);
    });
    Click(IDC_BASIC_SAVE);
    ASSERT_TRUE(driver.Ran());
    EXPECT_FALSE(GetRaw(kFavoritesKey, "UserSet01").present);
    EXPECT_EQ(settings.favoriteIndex, 0);
}

// The record of the favourites store, built field by field from its layout.
std::vector<uint8_t> ExpectedRecord(const ScanDialogSettings& s) {
    // The record is 376 bytes and starts zero-filled, so the name's unused bytes and any gaps
    // between fields stay 0. Offset 0 holds the value 1.
    std::vector<uint8_t> r(376, 0);
    Put32(r, 0, 1);
    // Only the name's characters are copied, so the rest of bytes 4..29 stay 0, which also ends
    // the name.
    std::memcpy(&r[4], s.favoriteName, std::strlen(s.favoriteName));
    Put16(r, 30, s.imageType);
    Put32(r, 32, s.resolution);
    Put32(r, 36, s.resolutionY);
    Put32(r, 40, s.resolutionIsUserSetting);
    // Three 8-byte resolution pairs start at 44. The last pair (i = 2) sits at 60 and 64 and ends
    // at 68, where scalePercent begins.
    for (int i = 0; i < 3; ++i) {
        Put32(r, 44 + 8 * i, s.userResolutions[i].value);
        Put32(r, 48 + 8 * i, s.userResolutions[i].second);
    }
    Put16(r, 68, s.scalePercent);
    Put32(r, 72, s.scaleIsUserSetting);
    // Width and height are copied raw, 64 bytes each, filling 80..143 and 144..207.
    std::memcpy(&r[80], &s.customScaleWidth, 64);
    std::memcpy(&r[144], &s.customScaleHeight, 64);
    Put32(r, 208, s.autoExposure);
    Put16(r, 212, s.spareAdjustment);
    Put16(r, 214, s.threshold);
    // Four 10-byte level records of five 16-bit values start at 216. The last value (c = 3, i = 4)
    // lands at 254, just before sharpness at 256.
    for (int c = 0; c < 4; ++c) {
        const LevelRecord& l = s.levels[c];
        const int16_t values[5] = {l.inputHighlight, l.inputShadow, l.midtone, l.outputShadow, l.outputHighlight};
        for (int i = 0; i < 5; ++i) Put16(r, 216 + 10 * c + 2 * i, values[i]);
    }
    Put16(r, 256, s.sharpness);
    Put16(r, 258, s.rotation);
    Put32(r, 260, s.mirror);
    Put32(r, 264, s.flipVertical);
    Put32(r, 268, s.negative);
    Put32(r, 272, s.paperSource);
    // Six rectangles of four 32-bit values, 16 bytes each, start at 276. The last one (i = 5)
    // fills 356..371.
    const AreaRect* rects[6] = {&s.area, &s.previewArea, &s.feederArea, &s.feederPreviewArea, &s.glassArea,
                                &s.glassPreviewArea};
    for (int i = 0; i < 6; ++i) {
        Put32(r, 276 + 16 * i, rects[i]->left);
        Put32(r, 280 + 16 * i, rects[i]->top);
        Put32(r, 284 + 16 * i, rects[i]->right);
        Put32(r, 288 + 16 * i, rects[i]->bottom);
    }
    // Only the first 4 bytes of the composite tone table go into the record, at 372..375, ending
    // the 376 bytes. The test's table[1] = 3 therefore shows up in byte 373.
    std::memcpy(&r[372], s.toneCurves[0].table, 4);
    return r;
}

// "Letters" takes slot 1, so the new favourite must land in slot 2, and its values carry the
// suffix 02.
TEST_F(SaveFavoriteTest, SaveOnThePageWritesTheRecordsByteForByte) {
    StoreNames({"Letters"});
    settings.imageType = kImageGray;
    settings.resolution = 600;
    settings.resolutionY = 600;
    settings.threshold = 120;
    settings.levels[2] = LevelRecord{230, 12, 135, 5, 250};
    settings.rotation = 1;
    settings.negative = 1;
    // Point 128 set to 150 gives the composite curve a third point, {128, 150}, in the expected
    // points record below.
    settings.toneCurves[0].points[128] = 150;
    settings.toneCurves[0].table[1] = 3;
    Open(CreateBasicScanningPage);
    ModalDialogDriver driver(IDC_FAVORITE_NAME, [](DialogRemote& dialog) {
        dialog.Type(IDC_FAVORITE_NAME, "Grey 600 dpi");
        dialog.Press(IDOK);
    });
    Click(IDC_BASIC_SAVE);
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(settings.favoriteIndex, 2);
    EXPECT_STREQ(settings.favoriteName, "Grey 600 dpi");
    EXPECT_EQ(SelectedText(IDC_BASIC_FAVORITES), "Grey 600 dpi");

    const RawValue record = GetRaw(kFavoritesKey, "UserSet02");
    ASSERT_TRUE(record.present);
    EXPECT_EQ(record.type, DWORD(REG_BINARY));
    // The record is built from the settings after the save, so it carries the new name "Grey 600
    // dpi".
    EXPECT_EQ(record.bytes, ExpectedRecord(settings));

    // Points: composite 0, 128, 255; the three others 0 and 255.
    const RawValue amount = GetRaw(kFavoritesKey, "GammaDataAmount02");
    ASSERT_TRUE(amount.present);
    ASSERT_EQ(amount.bytes.size(), 4u);
    // The 104 bytes hold four 32-bit point counts (0..15), then nine 8-byte entries (16..87); the
    // rest stays 0.
    EXPECT_EQ(Get32(amount.bytes, 0), 32 + 8 * 9);
    std::vector<uint8_t> points(32 + 8 * 9, 0);
    Put32(points, 0, 3);
    // The composite curve has 3 points and each of the other three has 2, giving the nine entries.
    for (int c = 1; c < 4; ++c) Put32(points, 4 * c, 2);
    const int entries[9][2] = {{0, 0}, {128, 150}, {255, 255}, {0, 0}, {255, 255},
                               {0, 0}, {255, 255}, {0, 0}, {255, 255}};
    for (int i = 0; i < 9; ++i) {
        // Each entry holds a 16-bit input at +0 and a 32-bit output at +4; bytes +2 and +3 stay 0.
        Put16(points, 16 + 8 * i, int16_t(entries[i][0]));
        Put32(points, 20 + 8 * i, entries[i][1]);
    }
    const RawValue stored = GetRaw(kFavoritesKey, "GammaPoints02");
    ASSERT_TRUE(stored.present);
    EXPECT_EQ(stored.bytes, points);

    // The first favourite is untouched.
    std::unique_ptr<ScanDialogSettings> first(new ScanDialogSettings());
    // Reading slot 1 back still succeeds and still has its old name.
    ASSERT_EQ(ReadFavoriteRecord(1, first.get()), 1);
    EXPECT_STREQ(first->favoriteName, "Letters");
}

}  // namespace
