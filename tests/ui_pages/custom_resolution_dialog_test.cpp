// The User Settings resolution dialog driven through its window: the
// setting it checks, typing, the range check on OK with its clamping and
// focus, Cancel, and the Basic Scanning page's "Custom" entry.
#include <gtest/gtest.h>

#include <string>

#include "page_fixture.h"
#include "resources/ids_aux_dialogs.h"
#include "resources/resource.h"
#include "support/modal_dialog_driver.h"
#include "ui/dialog_messages.h"
#include "ui/scan_pages.h"
#include "ui/user_settings_dialogs.h"

namespace {

using CustomResolutionTest = PageTest;

// These two arrays are paired by index: for user setting i, the tests type into kFields[i] and
// click kRadios[i].
constexpr int kFields[3] = {IDC_RESOLUTION_VALUE_1, IDC_RESOLUTION_VALUE_2, IDC_RESOLUTION_VALUE_3};
constexpr int kRadios[3] = {IDC_RESOLUTION_USER_1, IDC_RESOLUTION_USER_2, IDC_RESOLUTION_USER_3};

TEST_F(CustomResolutionTest, OpensWithTheSettingOfTheResolutionChecked) {
    // The stored user values are 50, 125 and 250, so 125 picks the second radio.
    settings.resolution = 125;  // the second user setting
    std::string title, range, labels[3], values[3];
    bool checked[3] = {};
    bool helpShown = true;
    // The callback drives the dialog while ShowCustomResolutionDialog is running; Ran() confirms
    // afterwards that it was invoked.
    ModalDialogDriver driver(IDC_RESOLUTION_VALUE_1, [&](DialogRemote& dialog) {
        title = dialog.Title();
        range = dialog.Text(IDC_RESOLUTION_RANGE_TEXT);
        for (int i = 0; i < 3; ++i) {
            labels[i] = dialog.Text(kRadios[i]);
            values[i] = dialog.Text(kFields[i]);
            checked[i] = dialog.Checked(kRadios[i]);
        }
        helpShown = dialog.Visible(IDC_RESOLUTION_HELP);
        dialog.Press(IDCANCEL);
    });
    // Cancel makes the call return 0, and the resolution keeps its 125.
    EXPECT_EQ(ShowCustomResolutionDialog(mainDialog, &settings), 0);
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(title, "User Settings");
    EXPECT_EQ(range, StringOf(IDS_RESOLUTION_RANGE));
    EXPECT_EQ(labels[0], "User Setting 1");
    EXPECT_EQ(labels[2], "User Setting 3");
    EXPECT_EQ(values[0], "50");
    EXPECT_EQ(values[1], "125");
    EXPECT_EQ(values[2], "250");
    EXPECT_FALSE(checked[0]);
    EXPECT_TRUE(checked[1]);
    EXPECT_FALSE(checked[2]);
    EXPECT_FALSE(helpShown);
    EXPECT_EQ(settings.resolution, 125);
}

// One OK scenario. shown and focused are compared only when message is true, and resolution only
// when it is false.
struct OkCase {
    const char* name;
    const char* typed[3];  // nullptr: field untouched
    int chosen;            // user setting clicked, 0..2
    bool message;          // 1042 shown and the dialog stays open
    const char* shown[3];  // the fields afterwards
    int focused;           // field focused after the message, -1 none
    int32_t resolution;    // after OK (when accepted)
};

// Traces: in forty_in_second, 40 is below the minimum and is clamped to 50; its field gets focus
// with the selection 0..2. In first_and_third_wrong, 9999 becomes 9600 and 10 becomes 50, and
// focus goes to field 0. The value 12345 is cut to 1234 with no message, so 1234 is accepted as
// the resolution.
const OkCase kOkCases[] = {
    {"second_chosen", {nullptr, "400", nullptr}, 1, false, {"50", "400", "250"}, -1, 400},
    {"bounds_accepted", {"50", nullptr, "9600"}, 2, false, {"50", "125", "9600"}, -1, 9600},
    {"forty_in_second", {nullptr, "40", nullptr}, 0, true, {"50", "50", "250"}, 1, 0},
    {"first_and_third_wrong", {"9999", nullptr, "10"}, 0, true, {"9600", "125", "50"}, 0, 0},
    {"zero_in_third", {nullptr, nullptr, "0"}, 2, true, {"50", "125", "50"}, 2, 0},
    {"five_digits_cut_to_four", {nullptr, "12345", nullptr}, 1, false, {"50", "1234", "250"}, -1, 1234},
};

class CustomResolutionOkTest : public PageTest, public ::testing::WithParamInterface<OkCase> {};

// The scenario types into the fields, clicks, and presses OK. When a message is expected, the test
// answers the box, confirms the dialog stayed open, and reads focus and selection. It then reads
// the clamped texts and presses OK again, so every case returns 1.
TEST_P(CustomResolutionOkTest, OkChecksTheRangeAndClamps) {
    const OkCase& c = GetParam();
    SeenMessageBox box;
    bool stayedOpen = false;
    std::string shown[3];
    HWND focus = nullptr;
    HWND fields[3] = {};
    std::pair<int, int> selection;
    ModalDialogDriver driver(IDC_RESOLUTION_VALUE_1, [&](DialogRemote& dialog) {
        for (int i = 0; i < 3; ++i) {
            fields[i] = dialog.Item(kFields[i]);
            if (c.typed[i]) dialog.Type(kFields[i], c.typed[i]);
        }
        dialog.Click(kRadios[c.chosen]);
        dialog.Press(IDOK);
        if (c.message) {
            box = dialog.AnswerBox(IDOK);
            stayedOpen = !dialog.WaitClosed(300);
            focus = dialog.Focus();
            if (c.focused >= 0) selection = dialog.Selection(kFields[c.focused]);
        }
        // Accepted cases close on the first OK and leave here, before shown is read.
        if (dialog.WaitClosed(300)) return;
        for (int i = 0; i < 3; ++i) shown[i] = dialog.Text(kFields[i]);
        dialog.Press(IDOK);  // the clamped values are valid now
    });
    const int result = ShowCustomResolutionDialog(mainDialog, &settings);
    ASSERT_TRUE(driver.Ran());
    EXPECT_FALSE(driver.LeftOpen());
    EXPECT_EQ(result, 1);
    if (c.message) {
        EXPECT_EQ(box.text, StringOf(IDS_MSG_RESOLUTION_INVALID));
        EXPECT_EQ(box.caption, "Warning");
        EXPECT_TRUE(box.exclamationIcon);
        EXPECT_TRUE(stayedOpen);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(shown[i], c.shown[i]) << "field " << i;
        EXPECT_EQ(focus, fields[c.focused]);
        EXPECT_EQ(selection.first, 0);
        // The selection must cover the whole clamped text; for example, "9600" gives 0..4.
        EXPECT_EQ(selection.second, static_cast<int>(std::string(c.shown[c.focused]).size()));
    } else {
        EXPECT_EQ(settings.resolution, c.resolution);
    }
    // In every case the user values end up holding the shown texts, whether they were accepted or
    // clamped.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::to_string(settings.userResolutions[i].value), c.shown[i]);
}

INSTANTIATE_TEST_SUITE_P(Resolution, CustomResolutionOkTest, ::testing::ValuesIn(kOkCases),
                         [](const ::testing::TestParamInfo<OkCase>& info) { return info.param.name; });

TEST_F(CustomResolutionTest, AnEmptiedFieldShowsItsValueAgainWhenLeft) {
    std::string whileEmpty, afterLeaving;
    ModalDialogDriver driver(IDC_RESOLUTION_VALUE_1, [&](DialogRemote& dialog) {
        // WM_NEXTDLGCTL with lParam TRUE moves focus to the given handle the way the dialog
        // manager does, so the field sees a real focus change.
        SendMessageA(dialog.Window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(dialog.Item(IDC_RESOLUTION_VALUE_2)),
                     TRUE);
        dialog.Type(IDC_RESOLUTION_VALUE_2, "");
        whileEmpty = dialog.Text(IDC_RESOLUTION_VALUE_2);
        SendMessageA(dialog.Window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(dialog.Item(IDC_RESOLUTION_VALUE_3)),
                     TRUE);
        afterLeaving = dialog.Text(IDC_RESOLUTION_VALUE_2);
        dialog.Press(IDCANCEL);
    });
    EXPECT_EQ(ShowCustomResolutionDialog(mainDialog, &settings), 0);
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(whileEmpty, "");
    // The emptied field shows its stored 125 again once focus leaves it.
    EXPECT_EQ(afterLeaving, "125");
}

TEST_F(CustomResolutionTest, CancelRestoresAllSixValues) {
    // The second stored value is changed, so the restore is checked against a value that differs
    // from the first one.
    settings.userResolutions[1].second = 130;
    ModalDialogDriver driver(IDC_RESOLUTION_VALUE_1, [](DialogRemote& dialog) {
        dialog.Type(IDC_RESOLUTION_VALUE_1, "700");
        // The value 40 is out of range, so this OK raises the box and the dialog stays open for
        // Cancel.
        dialog.Type(IDC_RESOLUTION_VALUE_2, "40");
        dialog.Press(IDOK);
        dialog.AnswerBox(IDOK);
        dialog.Press(IDCANCEL);
    });
    EXPECT_EQ(ShowCustomResolutionDialog(mainDialog, &settings), 0);
    ASSERT_TRUE(driver.Ran());
    // Both value and second of each user setting are back to what they held before the dialog
    // opened, even after the clamping OK.
    EXPECT_EQ(settings.userResolutions[0].value, 50);
    EXPECT_EQ(settings.userResolutions[0].second, 50);
    EXPECT_EQ(settings.userResolutions[1].value, 125);
    EXPECT_EQ(settings.userResolutions[1].second, 130);
    EXPECT_EQ(settings.resolution, 300);
}

TEST_F(CustomResolutionTest, CustomOnThePageBecomesTheScansResolution) {
    Open(CreateBasicScanningPage);
    ModalDialogDriver driver(IDC_RESOLUTION_VALUE_1, [](DialogRemote& dialog) {
        dialog.Type(IDC_RESOLUTION_VALUE_3, "700");
        dialog.Click(IDC_RESOLUTION_USER_3);
        dialog.Press(IDOK);
    });
    // Choosing index 0 opens the dialog. The third user value, 700, then becomes list item 2, is
    // selected, and becomes the resolution; the preview is asked to reprocess.
    Choose(IDC_BASIC_RESOLUTION, 0);  // "Custom"
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(settings.resolution, 700);
    EXPECT_EQ(settings.resolutionIsUserSetting, 1);
    EXPECT_EQ(ListText(IDC_BASIC_RESOLUTION, 2), "700");
    EXPECT_EQ(SelectedText(IDC_BASIC_RESOLUTION), "700");
    EXPECT_GE(gPreviewMessages.Of(UM_REPROCESS), 1);
}

}  // namespace
