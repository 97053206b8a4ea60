// A stand-in main dialog (a plain window that counts the messages pages send
// it), a stand-in preview window that counts its messages, settings at
// their defaults, and helpers that drive a page's controls as a user does.
#ifndef K240_TESTS_UI_PAGES_PAGE_FIXTURE_H
#define K240_TESTS_UI_PAGES_PAGE_FIXTURE_H

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "settings/scan_dialog_settings.h"

// The scan dialog's settings with every default of a fresh record.
ScanDialogSettings DefaultSettings();

// Messages a stand-in window received, by number.
class MessageCounts {
public:
    void Add(UINT message) { ++counts_[message]; }
    int Of(UINT message) const {
        auto found = counts_.find(message);
        return found == counts_.end() ? 0 : found->second;
    }
    void Clear() { counts_.clear(); }

private:
    std::map<UINT, int> counts_;
};

class PageTest : public ::testing::Test {
protected:
    using Creator = HWND (*)(HWND, ScanDialogSettings*);

    void SetUp() override;
    void TearDown() override;

    // Creates and shows the page; settings may be changed before.
    void Open(Creator create);

    HWND Item(int control) const { return GetDlgItem(page, control); }
    std::string TextOf(int control) const;
    int ListCount(int control) const;
    std::string ListText(int control, int index) const;
    std::string SelectedText(int control) const;
    bool Enabled(int control) const { return IsWindowEnabled(Item(control)) != 0; }
    bool Shown(int control) const { return (GetWindowLongA(Item(control), GWL_STYLE) & WS_VISIBLE) != 0; }

    // Selects the entry with this item value (or text) and sends the
    // selection notification a user's choice sends.
    void Choose(int control, int value);
    void ChooseText(int control, const char* text);
    void Click(int control);
    // Replaces the field's text by typing (the edit part of a combo box).
    void Type(int control, const char* text);
    void PressEnter(int control);
    LRESULT Validate() { return SendMessageA(page, UM_VALIDATE_MESSAGE, 0, 0); }

    static std::string StringOf(UINT id);

    static constexpr UINT UM_VALIDATE_MESSAGE = 0x9013;

    ScanDialogSettings settings = {};
    HWND mainDialog = nullptr;
    HWND preview = nullptr;
    HWND page = nullptr;
};

// What the stand-in main dialog and preview window received.
extern MessageCounts gMainMessages;
extern MessageCounts gPreviewMessages;

// The registry key of the source's settings, removed before each test.
void DeleteStoredSettings();

#endif  // K240_TESTS_UI_PAGES_PAGE_FIXTURE_H
