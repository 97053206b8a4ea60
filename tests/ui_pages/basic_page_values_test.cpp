// The Basic Scanning page's typed and chosen resolutions and percentages:
// the messages a user gets, the values that stay, and the combined check.
#include <gtest/gtest.h>

#include <limits>

#include "page_fixture.h"
#include "resources/ids_aux_dialogs.h"
#include "resources/resource.h"
#include "support/message_box_answerer.h"
#include "support/modal_dialog_driver.h"
#include "ui/dialog_messages.h"
#include "ui/scan_pages.h"

namespace {

// One typed value and its outcome: the message expected (0 for none) and the resolution and scale
// that must remain.
struct TypedCase {
    const char* name;
    int16_t imageType;
    int16_t scalePercent;
    int control;          // resolution or Reduce / Enlarge
    const char* typed;
    UINT message;         // 0: none
    int32_t resolution;   // afterwards
    int16_t scale;        // afterwards
};

// Worked cases: 30 and -5 are raised to 50 and 9999 is held at 9600, each with the invalid
// message. "x1" and "-" are ignored silently. 9600 dpi at 200 % and 150 dpi at 25 % are refused
// together, keeping 300. 80 dpi resets 200 % to 100 %. Percentages 500, 20 and 9999 are refused,
// keeping 100.
const TypedCase kTypedCases[] = {
    {"below_range", kImageColor24, 100, IDC_BASIC_RESOLUTION, "30", IDS_MSG_RESOLUTION_INVALID, 50, 100},
    {"negative", kImageGray, 100, IDC_BASIC_RESOLUTION, "-5", IDS_MSG_RESOLUTION_INVALID, 50, 100},
    {"above_range", kImageColor24, 100, IDC_BASIC_RESOLUTION, "9999", IDS_MSG_RESOLUTION_INVALID, 9600, 100},
    {"in_range", kImageColor24, 100, IDC_BASIC_RESOLUTION, "700", 0, 700, 100},
    {"unparsable", kImageColor24, 100, IDC_BASIC_RESOLUTION, "x1", 0, 300, 100},
    {"combined_too_high", kImageColor24, 200, IDC_BASIC_RESOLUTION, "9600", IDS_MSG_RESOLUTION_OUT_OF_RANGE, 300,
     200},
    {"combined_too_low", kImageColor24, 25, IDC_BASIC_RESOLUTION, "150", IDS_MSG_RESOLUTION_OUT_OF_RANGE, 300, 25},
    {"deep_color_not_listed", kImageColor48, 100, IDC_BASIC_RESOLUTION, "400", IDS_MSG_RESOLUTION_48BIT, 300, 100},
    {"deep_color_listed", kImageColor48, 100, IDC_BASIC_RESOLUTION, "600", 0, 600, 100},
    {"black_not_listed", kImageLineArt, 100, IDC_BASIC_RESOLUTION, "1200", IDS_MSG_BLACK_RESOLUTION, 300, 100},
    {"diffusion_not_listed", kImageDiffusion, 100, IDC_BASIC_RESOLUTION, "50", IDS_MSG_BLACK_RESOLUTION, 300,
     100},
    {"black_listed", kImageLineArt, 100, IDC_BASIC_RESOLUTION, "150", 0, 150, 100},
    {"low_resolution_resets_scale", kImageColor24, 200, IDC_BASIC_RESOLUTION, "80", 0, 80, 100},
    {"scale_in_range", kImageColor24, 100, IDC_BASIC_SCALE, "120", 0, 300, 120},
    {"scale_above_400", kImageColor24, 100, IDC_BASIC_SCALE, "500", IDS_MSG_RESOLUTION_OUT_OF_RANGE, 300, 100},
    {"scale_below_25", kImageColor24, 100, IDC_BASIC_SCALE, "20", IDS_MSG_RESOLUTION_OUT_OF_RANGE, 300, 100},
    {"scale_huge", kImageColor24, 100, IDC_BASIC_SCALE, "9999", IDS_MSG_RESOLUTION_OUT_OF_RANGE, 300, 100},
    {"scale_unparsable", kImageColor24, 150, IDC_BASIC_SCALE, "-", 0, 300, 150},
};

class TypedValueTest : public PageTest, public ::testing::WithParamInterface<TypedCase> {};

// Turns an expected value into the text the field must show.
std::string Number(long value) { return std::to_string(value); }

// Enter commits the typed text. Any message must be a "Warning" box with the exclamation icon, and
// both fields must then show the values that remain.
TEST_P(TypedValueTest, EnterCommitsWithThePagesMessageAndValue) {
    const TypedCase& c = GetParam();
    settings.imageType = c.imageType;
    settings.scalePercent = c.scalePercent;
    Open(CreateBasicScanningPage);
    MessageBoxAnswerer answerer;
    Type(c.control, c.typed);
    PressEnter(c.control);
    const auto boxes = answerer.Take();
    if (c.message) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, StringOf(c.message));
        EXPECT_EQ(boxes[0].caption, "Warning");
        EXPECT_TRUE(boxes[0].exclamationIcon);
    } else {
        EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(settings.resolution, c.resolution);
    EXPECT_EQ(settings.scalePercent, c.scale);
    EXPECT_EQ(TextOf(IDC_BASIC_RESOLUTION), Number(c.resolution));
    EXPECT_EQ(TextOf(IDC_BASIC_SCALE), Number(c.scale));
}

// Validate commits typed text without Enter. It answers 0 exactly when a message was shown, and a
// second Validate finds nothing pending and answers 1.
TEST_P(TypedValueTest, ValidationAnswersZeroExactlyWhenAMessageWasShown) {
    const TypedCase& c = GetParam();
    settings.imageType = c.imageType;
    settings.scalePercent = c.scalePercent;
    Open(CreateBasicScanningPage);
    MessageBoxAnswerer answerer;
    Type(c.control, c.typed);
    EXPECT_EQ(Validate(), c.message ? 0 : 1);
    EXPECT_EQ(answerer.Take().size(), c.message ? 1u : 0u);
    EXPECT_EQ(settings.resolution, c.resolution);
    EXPECT_EQ(Validate(), 1);  // nothing pending any more
}

INSTANTIATE_TEST_SUITE_P(Basic, TypedValueTest, ::testing::ValuesIn(kTypedCases),
                         [](const ::testing::TestParamInfo<TypedCase>& info) { return info.param.name; });

using BasicValuesTest = PageTest;

// Moving the focus away and dispatching the queued messages commits 450 without Enter.
TEST_F(BasicValuesTest, LeavingTheFieldCommitsWhatWasTyped) {
    Open(CreateBasicScanningPage);
    Type(IDC_BASIC_RESOLUTION, "450");
    SetFocus(Item(IDC_PAGE_DEFAULTS));
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    EXPECT_EQ(settings.resolution, 450);
    EXPECT_GE(gPreviewMessages.Of(UM_REPROCESS), 1);
}

// 75 is below 100, so Reduce / Enlarge goes back to 100 and is disabled; a listed value also
// clears the user-setting flag.
TEST_F(BasicValuesTest, AResolutionBelow100FromTheListResetsAndDisablesReduceEnlarge) {
    settings.scalePercent = 200;
    Open(CreateBasicScanningPage);
    ASSERT_TRUE(Enabled(IDC_BASIC_SCALE));
    ChooseText(IDC_BASIC_RESOLUTION, "75");
    EXPECT_EQ(settings.resolution, 75);
    EXPECT_EQ(settings.scalePercent, 100);
    EXPECT_EQ(TextOf(IDC_BASIC_SCALE), "100");
    EXPECT_FALSE(Enabled(IDC_BASIC_SCALE));
    EXPECT_EQ(settings.resolutionIsUserSetting, 0);
}

// The three user entries (50, 125, 250) come first, then the fixed list from 4800, and Custom
// comes last at index 15.
TEST_F(BasicValuesTest, TheUserResolutionEntriesComeFirstAndMarkTheChoice) {
    Open(CreateBasicScanningPage);
    ASSERT_EQ(ListCount(IDC_BASIC_RESOLUTION), 16);
    EXPECT_EQ(ListText(IDC_BASIC_RESOLUTION, 0), "50");
    EXPECT_EQ(ListText(IDC_BASIC_RESOLUTION, 1), "125");
    EXPECT_EQ(ListText(IDC_BASIC_RESOLUTION, 2), "250");
    EXPECT_EQ(ListText(IDC_BASIC_RESOLUTION, 3), "4800");
    EXPECT_EQ(ListText(IDC_BASIC_RESOLUTION, 15), StringOf(IDS_RESOLUTION_CUSTOM));
    // CB_SETCURSEL sends no notification, so CBN_SELCHANGE is sent by hand. Choosing a user entry
    // sets resolutionIsUserSetting to 1; choosing the listed 600 clears it.
    SendMessageA(Item(IDC_BASIC_RESOLUTION), CB_SETCURSEL, 1, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_BASIC_RESOLUTION, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Item(IDC_BASIC_RESOLUTION)));
    EXPECT_EQ(settings.resolution, 125);
    EXPECT_EQ(settings.resolutionIsUserSetting, 1);
    ChooseText(IDC_BASIC_RESOLUTION, "600");
    EXPECT_EQ(settings.resolution, 600);
    EXPECT_EQ(settings.resolutionIsUserSetting, 0);
}

TEST_F(BasicValuesTest, AChosenPercentageOutsideTheCombinedRangeIsRefused) {
    settings.resolution = 4800;
    Open(CreateBasicScanningPage);
    MessageBoxAnswerer answerer;
    // 4800 × 250 % = 12000 is refused with the combined message and the percentage stays at 100.
    // 4800 × 200 % = 9600 is accepted silently.
    ChooseText(IDC_BASIC_SCALE, "250");
    const auto boxes = answerer.Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, StringOf(IDS_MSG_RESOLUTION_OUT_OF_RANGE));
    EXPECT_EQ(settings.scalePercent, 100);
    EXPECT_EQ(SelectedText(IDC_BASIC_SCALE), "100");
    ChooseText(IDC_BASIC_SCALE, "200");
    EXPECT_EQ(settings.scalePercent, 200);
    EXPECT_TRUE(answerer.Take().empty());
}

TEST_F(BasicValuesTest, TheUserSettingsEntryShowsTheCustomPercentage) {
    // The custom percentage is shown truncated: 137.8 appears as "(137)" on the entry at index 8,
    // which is also the selected one.
    settings.customScaleWidth.percent = 137.8;
    settings.scaleIsUserSetting = 1;
    settings.scalePercent = 137;
    Open(CreateBasicScanningPage);
    const std::string entry = StringOf(IDS_SCALE_USER_SETTINGS) + "(137)";
    EXPECT_EQ(ListText(IDC_BASIC_SCALE, 8), entry);
    EXPECT_EQ(SelectedText(IDC_BASIC_SCALE), entry);
}

TEST_F(BasicValuesTest, AStoredPercentageThatIsNoNumberShowsAsZero) {
    // A NaN percentage is shown as 0 rather than as text for NaN.
    settings.customScaleWidth.percent = std::numeric_limits<double>::quiet_NaN();
    Open(CreateBasicScanningPage);
    EXPECT_EQ(ListText(IDC_BASIC_SCALE, 8), StringOf(IDS_SCALE_USER_SETTINGS) + "(0)");
}

TEST_F(BasicValuesTest, AnUnlistedResolutionIsShownAsANumber) {
    settings.resolution = 333;
    Open(CreateBasicScanningPage);
    // 333 matches no entry, so nothing is selected and the edit part shows the number itself.
    EXPECT_EQ(SendMessageA(Item(IDC_BASIC_RESOLUTION), CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(TextOf(IDC_BASIC_RESOLUTION), "333");
}

TEST_F(BasicValuesTest, AnEmptiedFieldShowsItsValueAgainWhenPainted) {
    Open(CreateBasicScanningPage);
    Type(IDC_BASIC_RESOLUTION, "");
    SetFocus(Item(IDC_PAGE_DEFAULTS));
    // The combo's edit part is its child window of class "Edit"; repainting it restores the text
    // of the kept value 300.
    HWND edit = FindWindowExA(Item(IDC_BASIC_RESOLUTION), nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    InvalidateRect(edit, nullptr, TRUE);
    UpdateWindow(edit);
    EXPECT_EQ(TextOf(IDC_BASIC_RESOLUTION), "300");
    EXPECT_EQ(settings.resolution, 300);
}

TEST_F(BasicValuesTest, ClosingTheListWithoutAChoiceCommitsWhatWasTyped) {
    Open(CreateBasicScanningPage);
    Type(IDC_BASIC_RESOLUTION, "640");
    HWND combo = Item(IDC_BASIC_RESOLUTION);
    // Closing the list without a choice commits the typed 640.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_BASIC_RESOLUTION, CBN_SELENDCANCEL), reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(settings.resolution, 640);
    // Browsing to index 4 (2400) and closing again neither takes the browsed entry nor loses 640.
    SendMessageA(combo, CB_SETCURSEL, 4, 0);  // browsed to 2400, then closed without a choice
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_BASIC_RESOLUTION, CBN_SELENDCANCEL), reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(settings.resolution, 640);
    EXPECT_EQ(TextOf(IDC_BASIC_RESOLUTION), "640");
}

TEST_F(BasicValuesTest, CancelledUserSettingsKeepTheValues) {
    settings.resolution = 600;
    settings.scalePercent = 150;
    Open(CreateBasicScanningPage);
    {
        // Cancelling the Custom resolution dialog keeps the first user value at 50 and the
        // resolution at 600, and leaves the user flag clear.
        ModalDialogDriver driver(IDC_RESOLUTION_VALUE_1, [](DialogRemote& dialog) {
            dialog.Type(IDC_RESOLUTION_VALUE_1, "700");
            dialog.Press(IDCANCEL);
        });
        Choose(IDC_BASIC_RESOLUTION, 0);  // "Custom"
        EXPECT_TRUE(driver.Ran());
    }
    EXPECT_EQ(settings.userResolutions[0].value, 50);
    EXPECT_EQ(settings.resolution, 600);
    EXPECT_EQ(settings.resolutionIsUserSetting, 0);
    EXPECT_EQ(SelectedText(IDC_BASIC_RESOLUTION), "600");
    {
        // Cancelling the output size dialog keeps 150 % and clears nothing. Since neither dialog
        // changed anything, no reprocess reaches the preview.
        ModalDialogDriver driver(IDC_SIZE_OUTPUT_WIDTH, [](DialogRemote& dialog) {
            dialog.Type(IDC_SIZE_OUTPUT_WIDTH, "200");
            dialog.Press(IDCANCEL);
        });
        Choose(IDC_BASIC_SCALE, 0);  // "User Settings(...)"
        EXPECT_TRUE(driver.Ran());
    }
    EXPECT_EQ(settings.scalePercent, 150);
    EXPECT_EQ(settings.scaleIsUserSetting, 0);
    EXPECT_EQ(SelectedText(IDC_BASIC_SCALE), "150");
    EXPECT_EQ(gPreviewMessages.Of(UM_REPROCESS), 0);  // nothing changed
}

TEST_F(BasicValuesTest, ClosingAListWithoutAChoiceShowsTheSettingAgain) {
    Open(CreateBasicScanningPage);
    HWND types = Item(IDC_BASIC_IMAGE_TYPE);
    SendMessageA(types, CB_SETCURSEL, 4, 0);  // browsed to Black (Line Art)
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_BASIC_IMAGE_TYPE, CBN_SELENDCANCEL), reinterpret_cast<LPARAM>(types));
    EXPECT_EQ(settings.imageType, kImageColor24);
    EXPECT_EQ(SelectedText(IDC_BASIC_IMAGE_TYPE), "24-bit Full Color");
}

// Hands the page a second commit of the same field while the message box
// of the first is opening, as a focus change under the box would.
struct SecondCommit {
    HWND page = nullptr;
    HWND combo = nullptr;
    HHOOK hook = nullptr;
    bool sent = false;
};
SecondCommit gSecondCommit;

// HCBT_ACTIVATE fires as the warning box is about to be activated. The hook sends one nested
// commit of "20" while the first commit is still inside its message box, and always chains to the
// next hook.
LRESULT CALLBACK CommitAgainWhenABoxOpens(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && !gSecondCommit.sent) {
        gSecondCommit.sent = true;
        SetWindowTextA(gSecondCommit.combo, "20");
        SendMessageA(gSecondCommit.page, WM_COMMAND, MAKEWPARAM(IDC_BASIC_RESOLUTION, EN_COMMITFOCUS),
                     reinterpret_cast<LPARAM>(gSecondCommit.combo));
    }
    return CallNextHookEx(gSecondCommit.hook, code, wParam, lParam);
}

TEST_F(BasicValuesTest, ACommitWhileItsMessageIsOpenIsIgnored) {
    Open(CreateBasicScanningPage);
    MessageBoxAnswerer answerer;
    gSecondCommit = SecondCommit{page, Item(IDC_BASIC_RESOLUTION), nullptr, false};
    gSecondCommit.hook = SetWindowsHookExA(WH_CBT, CommitAgainWhenABoxOpens, nullptr, GetCurrentThreadId());
    ASSERT_NE(gSecondCommit.hook, nullptr);
    // 30 is below the range and opens the invalid message. The nested commit of 20 must add no
    // second box, and the first commit's 50 must stand.
    Type(IDC_BASIC_RESOLUTION, "30");
    PressEnter(IDC_BASIC_RESOLUTION);
    UnhookWindowsHookEx(gSecondCommit.hook);
    EXPECT_TRUE(gSecondCommit.sent);
    EXPECT_EQ(answerer.Take().size(), 1u);
    EXPECT_EQ(settings.resolution, 50);
}

TEST_F(BasicValuesTest, AnOverlongNumberIsHeldAtTheLimitNotWrapped) {
    Open(CreateBasicScanningPage);
    MessageBoxAnswerer answerer;
    HWND combo = Item(IDC_BASIC_RESOLUTION);
    // Both texts exceed 32 bits: 4294967346 − 4294967296 = 50, so a wrapped value would look like
    // a valid 50, and the negative one would wrap as well. Held at the limits, they give 9600 and
    // then 50, each with a message.
    for (const char* text : {"4294967346", "-2147483648000"}) {
        SetWindowTextA(combo, text);  // past the field's limit, as a program could
        // Setting the text directly does not mark the edit as changed, so UM_MARKDIRTY tells it
        // there is text to commit when Validate runs.
        SendMessageA(FindWindowExA(combo, nullptr, "Edit", nullptr), UM_MARKDIRTY, 0, 0);
        EXPECT_EQ(Validate(), 0);
    }
    const auto boxes = answerer.Take();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, StringOf(IDS_MSG_RESOLUTION_INVALID));
    EXPECT_EQ(settings.resolution, 50);  // 9600 first, then 50
}

}  // namespace
