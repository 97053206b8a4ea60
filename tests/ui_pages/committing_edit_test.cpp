// The committing edit fields in a small dialog of their own: which commit
// notifications reach the page, and when; Enter through the dialog manager.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "settings/source_module.h"
#include "test_dialog_ids.h"
#include "ui/committing_edit.h"
#include "ui/dialog_messages.h"

namespace {

// One logged notification: the control id taken from LOWORD of wParam and the notification code
// from HIWORD, as FieldPageProc decodes them.
struct Notification {
    int control;
    WORD code;
};

// The log shared between FieldPageProc and the tests. SetUp clears it, and clears it again after
// the first Pump, so notifications sent while the dialog is created and first painted are not
// counted.
std::vector<Notification> gSeen;
// The page writes this value into DWLP_MSGRESULT when it gets EN_COMMITVALIDATE.
// ValidationAnswersWithThePagesResult sets it to 0 and then to 1; SetUp resets it to 1.
LONG_PTR gValidateAnswer = 1;
// Counts IDOK clicks, which the dialog manager produces when Enter reaches it as a default-button
// press. The Enter tests expect it to stay 0.
int gDefaultPresses = 0;

INT_PTR CALLBACK FieldPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND) return FALSE;
    const int control = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (control == IDOK && code == BN_CLICKED) ++gDefaultPresses;
    // A page marks its field on every change of its text.
    if (code == EN_CHANGE) SendMessageA(GetDlgItem(page, control), UM_MARKDIRTY, 0, 0);
    // For a combo box the change arrives under the combo's id, so the dirty mark is sent to the
    // edit inside it, obtained through ComboEditOf.
    if (code == CBN_EDITCHANGE) SendMessageA(ComboEditOf(GetDlgItem(page, control)), UM_MARKDIRTY, 0, 0);
    // Only these four codes are logged; EN_CHANGE and the other commands are not.
    if (code == EN_COMMITENTER || code == EN_COMMITFOCUS || code == EN_COMMITVALIDATE || code == EN_SHOWNEMPTY) {
        gSeen.push_back({control, code});
    }
    // A dialog procedure's return value only says whether the message was handled, so the answer
    // to the validation goes through DWLP_MSGRESULT.
    if (code == EN_COMMITVALIDATE) SetWindowLongPtrA(page, DWLP_MSGRESULT, gValidateAnswer);
    return TRUE;
}

class CommittingEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSourceModule(GetModuleHandleA(nullptr));
        gSeen.clear();
        gValidateAnswer = 1;
        gDefaultPresses = 0;
        // The page is owned by this window, so destroying it in TearDown also takes down the page
        // and its fields.
        owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        page = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_FIELD_TEST), owner,
                                  FieldPageProc, 0);
        ASSERT_NE(page, nullptr);
        edit = GetDlgItem(page, IDC_FIELD_TEST_EDIT);
        combo = GetDlgItem(page, IDC_FIELD_TEST_COMBO);
        // Both conversions must succeed before any test runs. A second conversion of the same
        // field returns false, as AFieldIsSubclassedOnce checks.
        ASSERT_TRUE(MakeCommittingEdit(edit, page, IDC_FIELD_TEST_EDIT));
        ASSERT_TRUE(MakeCommittingComboEdit(combo));
        SetForegroundWindow(owner);
        Pump();
        gSeen.clear();
    }
    void TearDown() override {
        DestroyWindow(owner);
        Pump();
    }

    // The application's loop: keyboard messages go through the dialog manager.
    void Pump() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Keyboard messages go to IsDialogMessageA first, which is where Enter could become an
            // IDOK press. A message it handles is not dispatched again.
            if (IsDialogMessageA(page, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    void TypeInto(HWND field, const char* text) {
        SetFocus(field);
        // Characters are sent one by one with a repeat count of 1. The field's change
        // notifications reach the page and mark the field dirty before Pump runs.
        for (const char* c = text; *c; ++c) SendMessageA(field, WM_CHAR, static_cast<WPARAM>(*c), 1);
        Pump();
    }
    void PostEnter(HWND field) {
        // The keys are posted rather than sent so that they pass through Pump and
        // IsDialogMessageA. The lParam holds repeat count 1 and scan-code field 0x1C; the key-up
        // value also sets bits 30 and 31.
        PostMessageA(field, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        Pump();
        PostMessageA(field, WM_KEYUP, VK_RETURN, 0xC01C0001);
        Pump();
    }
    int Count(WORD code) const {
        int n = 0;
        // The bool comparison adds 0 or 1 for each logged entry.
        for (const Notification& seen : gSeen) n += seen.code == code;
        return n;
    }

    HWND owner = nullptr;
    HWND page = nullptr;
    HWND edit = nullptr;
    HWND combo = nullptr;
};

TEST_F(CommittingEditTest, EnterAfterAnEditCommitsOnceAndPressesNoDefaultButton) {
    TypeInto(edit, "42");
    PostEnter(edit);
    ASSERT_EQ(Count(EN_COMMITENTER), 1);
    EXPECT_EQ(gDefaultPresses, 0);
    PostEnter(edit);  // nothing edited since
    // The count stays at 1 because the first commit cleared the dirty mark.
    EXPECT_EQ(Count(EN_COMMITENTER), 1);
    EXPECT_EQ(gDefaultPresses, 0);
}

TEST_F(CommittingEditTest, EnterInAComboBoxFieldCarriesTheComboBoxId) {
    TypeInto(ComboEditOf(combo), "600");
    PostEnter(ComboEditOf(combo));
    ASSERT_EQ(Count(EN_COMMITENTER), 1);
    // The commit comes from the combo's inner edit, yet the page sees it under the combo box's own
    // id.
    EXPECT_EQ(gSeen.back().control, IDC_FIELD_TEST_COMBO);
    EXPECT_EQ(gDefaultPresses, 0);
}

TEST_F(CommittingEditTest, FocusLossCommitsOnlyAnEditedField) {
    SetFocus(edit);
    SetFocus(GetDlgItem(page, IDC_FIELD_TEST_OTHER));
    Pump();
    // Focus passing through a field that was not edited sends no commit.
    EXPECT_EQ(Count(EN_COMMITFOCUS), 0);
    TypeInto(edit, "7");
    SetFocus(GetDlgItem(page, IDC_FIELD_TEST_OTHER));
    Pump();
    EXPECT_EQ(Count(EN_COMMITFOCUS), 1);
    // The commit on focus loss also clears the dirty mark.
    EXPECT_FALSE(CommittingEditDirty(edit));
}

TEST_F(CommittingEditTest, ValidationAnswersWithThePagesResult) {
    EXPECT_EQ(SendMessageA(edit, UM_VALIDATE, 0, 0), 1);  // nothing edited: nothing sent
    EXPECT_EQ(Count(EN_COMMITVALIDATE), 0);
    // Each pass makes the field dirty again. Both answers must come back unchanged, and the field
    // is clean after either one, so two validations are logged in total.
    for (LONG_PTR answer : {0, 1}) {
        gValidateAnswer = answer;
        TypeInto(edit, "9");
        EXPECT_TRUE(CommittingEditDirty(edit));
        EXPECT_EQ(ValidateCommittingEdit(edit), answer);
        EXPECT_FALSE(CommittingEditDirty(edit));
    }
    EXPECT_EQ(Count(EN_COMMITVALIDATE), 2);
}

TEST_F(CommittingEditTest, EveryPaintTellsThePage) {
    InvalidateRect(edit, nullptr, TRUE);
    UpdateWindow(edit);
    // The count is checked with GE because more than one paint may be logged; the last entry must
    // still carry the edit's id.
    EXPECT_GE(Count(EN_SHOWNEMPTY), 1);
    EXPECT_EQ(gSeen.back().control, IDC_FIELD_TEST_EDIT);
}

TEST_F(CommittingEditTest, AFieldIsSubclassedOnce) {
    // A null handle is refused as well.
    EXPECT_FALSE(MakeCommittingEdit(edit, page, IDC_FIELD_TEST_EDIT));
    EXPECT_FALSE(MakeCommittingEdit(nullptr, page, 1));
}

}  // namespace
