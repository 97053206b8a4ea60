// The scan dialog tests' application side.
#include "ui/scan_dialog_fixture.h"

#include <commctrl.h>

#include <cstring>

#include "ids_main_dialog.h"

// Every helper here, and the tests' own StoreValue, opens the stored settings by this key under
// HKEY_CURRENT_USER.
const char kMainKey[] = "SOFTWARE\\Veltrac\\Veltrac Orvane K240\\TwainDriver";

namespace {

// CollectDialog compares the whole title, so it takes only a window whose text is exactly this.
const char kDialogTitle[] = "Orvane K240 TWAIN Driver";

// EnumThreadWindows callback. list carries the vector that Dialogs passes in. Returning TRUE keeps
// the enumeration going over every top-level window of the thread. "#32770" is the system dialog
// class, so a plain window that shares the title is skipped.
BOOL CALLBACK CollectDialog(HWND window, LPARAM list) {
    char title[64] = "";
    char className[32] = "";
    GetWindowTextA(window, title, sizeof title);
    GetClassNameA(window, className, sizeof className);
    // The progress window has the same title but its own Cancel button.
    if (strcmp(title, kDialogTitle) == 0 && strcmp(className, "#32770") == 0 && !GetDlgItem(window, 1217))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

}  // namespace

// Both results are ignored, so clearing when nothing is stored is no error. SetUp and TearDown
// both call it, so each test starts and ends with nothing stored.
void DeleteStoredSettings() {
    RegDeleteTreeA(HKEY_CURRENT_USER, kMainKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, kMainKey);
}

// Reads the value in two queries. The first, with no buffer, gives the value's type and size; the
// buffer is then read only for REG_BINARY. The result is an empty vector when the key or value is
// missing or has another type.
std::vector<uint8_t> StoredDefaultScanMode() {
    std::vector<uint8_t> bytes;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kMainKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return bytes;
    DWORD size = 0;
    DWORD type = 0;
    if (RegQueryValueExA(key, "DefaultScanMode", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY) {
        bytes.resize(size);
        RegQueryValueExA(key, "DefaultScanMode", nullptr, &type, bytes.data(), &size);
    }
    RegCloseKey(key);
    return bytes;
}

// Builds the 64-byte record little-endian: area at bytes 0 to 15 and again at 28 to 43, the image
// type's low byte at 16, the dpi at 20 and at 24, and the fixed feeder rectangle at 44 to 59.
// Bytes 17 to 19 and 60 to 63 stay zero. For example, dpi 600 (0x258) puts 0x58, 0x02, 0, 0 at 20
// to 23.
std::vector<uint8_t> DefaultScanModeBytes(int16_t imageType, int32_t dpi, int32_t left, int32_t top, int32_t right,
                                          int32_t bottom) {
    std::vector<uint8_t> b(64, 0);
    // Writes the least significant byte first. A negative value goes in as its two's-complement
    // bits through the cast to uint32_t.
    auto put32 = [&b](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
    };
    const int32_t area[4] = {left, top, right, bottom};
    const int32_t feeder[4] = {0, 0, 10199, 13200};
    for (int i = 0; i < 4; ++i) {
        put32(4 * i, area[i]);
        put32(28 + 4 * i, area[i]);
        put32(44 + 4 * i, feeder[i]);
    }
    b[16] = uint8_t(imageType);
    put32(20, dpi);
    put32(24, dpi);
    return b;
}

// Creates the key when it is missing and writes RegVer 9 beside the mode. The AnOlderVersion case
// expects a RegVer of 8 to make the dialog show the default area, so the two values belong
// together.
void StoreDefaultScanMode(const std::vector<uint8_t>& bytes) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kMainKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    DWORD version = 9;
    RegSetValueExA(key, "RegVer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), sizeof version);
    RegSetValueExA(key, "DefaultScanMode", 0, REG_BINARY, bytes.data(), DWORD(bytes.size()));
    RegCloseKey(key);
}

// Settings are cleared before the base SetUp, so nothing stored earlier reaches the source. The
// visible window becomes the dialog's owner through EnableWithUi, which a test checks with
// GW_OWNER.
void ScanDialogTest::SetUp() {
    DeleteStoredSettings();
    TransferTest::SetUp();
    appWindow = CreateWindowExA(0, "STATIC", "application", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(appWindow, nullptr);
}

// The base TearDown runs before the owner window is destroyed. Settings written during the test,
// including those a scan writes back, are then removed.
void ScanDialogTest::TearDown() {
    TransferTest::TearDown();
    if (appWindow) DestroyWindow(appWindow);
    DeleteStoredSettings();
}

// A failed open is returned as it is, and no enable is tried.
Outcome ScanDialogTest::OpenAndEnableWithUi() {
    Outcome opened = app->Open();
    if (opened != kSuccess) return opened;
    return EnableWithUi();
}

Outcome ScanDialogTest::EnableWithUi() {
    // ShowUI and ModalUI are both requested, with the test's window as parent. On success the
    // source rewrites ModalUI to FALSE.
    TW_USERINTERFACE ui = {TRUE, TRUE, appWindow};
    Outcome outcome = app->Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    if (outcome == kSuccess) {
        EXPECT_EQ(ui.ModalUI, FALSE) << "the dialog is always modeless";
    }
    // Runs even when the enable failed. The dialog's creation messages are handled here, so
    // callers can ask Dialog() right after.
    Pump();
    return outcome;
}

std::vector<HWND> ScanDialogTest::Dialogs() const {
    std::vector<HWND> dialogs;
    // The dialog is among this thread's top-level windows, so it is found here. An empty result
    // means no dialog is open.
    EnumThreadWindows(GetCurrentThreadId(), CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

HWND ScanDialogTest::Dialog() const {
    std::vector<HWND> dialogs = Dialogs();
    // When several windows match, the first in enumeration order is used.
    return dialogs.empty() ? nullptr : dialogs.front();
}

void ScanDialogTest::Pump() {
    MSG message;
    // Loops until the queue is empty, including messages posted while others are handled, so a
    // click's whole chain of follow-ups is done before Pump returns. Messages the source claims
    // are not dispatched a second time. Notices go to the source manager and are read back through
    // NoticesSent, so notice is not looked at.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TW_UINT16 notice = MSG_NULL;
        if (app->ProcessEvent(&message, &notice) == TWRC_DSEVENT) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void ScanDialogTest::Click(int control) {
    HWND dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    // The click is posted rather than sent, so it passes through Pump and MSG_PROCESSEVENT as it
    // would in an application.
    PostMessageA(GetDlgItem(dialog, control), BM_CLICK, 0, 0);
    Pump();
}

void ScanDialogTest::Choose(int control, int index) {
    HWND dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    HWND combo = GetDlgItem(dialog, control);
    // CB_SETCURSEL changes the selection without notifying the dialog. The two notifications a
    // user's pick produces are therefore posted after it, SELCHANGE before SELENDOK.
    SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
    Pump();
}

HWND ScanDialogTest::ShowTab(int index) {
    HWND dialog = Dialog();
    if (!dialog) return nullptr;
    HWND tabs = GetDlgItem(dialog, IDC_MAIN_TABS);
    RECT item = {};
    // TCM_GETITEMRECT fails for an index the control lacks; null is then returned with nothing
    // clicked.
    if (!SendMessageA(tabs, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item))) return nullptr;
    // The click lands in the middle of the tab, in the tab control's client coordinates. A tab at
    // {2, 2, 102, 22} is clicked at (52, 12).
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    PostMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(tabs, WM_LBUTTONUP, 0, at);
    Pump();
    HWND shown = nullptr;
    // Looks at direct children only. If several pages were visible, the last one in z-order would
    // be returned.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16] = "";
        GetClassNameA(child, className, sizeof className);
        if (strcmp(className, "#32770") == 0 && IsWindowVisible(child)) shown = child;
    }
    return shown;
}

std::string ScanDialogTest::Text(int control) const {
    char text[256] = "";
    // The buffer starts empty, so a missing control gives an empty string. At most 255 characters
    // are read.
    GetDlgItemTextA(Dialog(), control, text, sizeof text);
    return text;
}

int ScanDialogTest::NoticesSent(TW_UINT16 msg) const {
    int count = 0;
    // Notices are recorded as DAT_NULL calls, and each comparison adds 0 or 1. Tests call
    // dsm.Reset() first, so only the calls made since then count.
    for (const RecordedDsmCall& call : dsm.Calls()) count += call.dat == DAT_NULL && call.msg == msg;
    return count;
}
