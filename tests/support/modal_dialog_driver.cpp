// The helper thread that drives a modal dialog and its message boxes.
#include "support/modal_dialog_driver.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kMessageTextId = 0xFFFF;  // a message box's text
constexpr int kFindTimeoutMs = 10000;

// The text is cut to 1023 characters. Carriage returns are stripped, so "a\r\nb" reads "a\nb".
std::string WindowTextOf(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    std::string result(text);
    result.erase(std::remove(result.begin(), result.end(), '\r'), result.end());
    return result;
}

// marker is a control id the dialog must contain. except is one window to skip. found is the
// result, null until a match.
struct Search {
    int marker;
    HWND except;
    HWND found;
};

// Matches a visible window of the standard dialog class that holds the marker control. Returning
// FALSE stops the enumeration at the first match.
BOOL CALLBACK FindDialogWith(HWND window, LPARAM data) {
    Search* search = reinterpret_cast<Search*>(data);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (window != search->except && IsWindowVisible(window) && strcmp(className, "#32770") == 0 &&
        GetDlgItem(window, search->marker)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Only the thread's top-level windows are enumerated. The result is null when none matches.
HWND FindDialog(DWORD threadId, int marker, HWND except = nullptr) {
    Search search = {marker, except, nullptr};
    EnumThreadWindows(threadId, FindDialogWith, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Takes the first static control with icon style and reads its icon handle through STM_GETICON.
BOOL CALLBACK FindIcon(HWND child, LPARAM icon) {
    char className[16] = {};
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, "Static") == 0 && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        *reinterpret_cast<HICON*>(icon) = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::string DialogRemote::Text(int control) const { return WindowTextOf(Item(control)); }

std::string DialogRemote::Title() const { return WindowTextOf(dialog_); }

// An indeterminate check box counts as unchecked.
bool DialogRemote::Checked(int control) const {
    return SendMessageA(Item(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Reads the control's own WS_VISIBLE style, so a control inside a hidden parent still counts as
// visible.
bool DialogRemote::Visible(int control) const {
    return (GetWindowLongA(Item(control), GWL_STYLE) & WS_VISIBLE) != 0;
}

std::pair<int, int> DialogRemote::Selection(int control) const {
    DWORD start = 0, end = 0;
    SendMessageA(Item(control), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

// GetGUIThreadInfo reports the focus of the dialog's thread; this call runs on the helper thread.
// The result is null when the call fails, because info stays zeroed.
HWND DialogRemote::Focus() const {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(threadId_, &info);
    return info.hwndFocus;
}

// Select-all followed by a backspace empties the field. Each character then arrives as WM_CHAR, so
// the edit control's filters and change notifications run as they do for keyboard input. Each send
// waits until the dialog's thread has handled it.
void DialogRemote::Type(int control, const char* text) {
    HWND field = Item(control);
    SendMessageA(field, EM_SETSEL, 0, -1);
    SendMessageA(field, WM_CHAR, VK_BACK, 1);
    for (const char* c = text; *c; ++c) SendMessageA(field, WM_CHAR, static_cast<unsigned char>(*c), 1);
}

// The wide calls let characters outside the ANSI code page arrive as UTF-16.
void DialogRemote::TypeWide(int control, const wchar_t* text) {
    HWND field = Item(control);
    SendMessageW(field, EM_SETSEL, 0, -1);
    SendMessageW(field, WM_CHAR, VK_BACK, 1);
    for (const wchar_t* c = text; *c; ++c) SendMessageW(field, WM_CHAR, *c, 1);
}

void DialogRemote::Click(int control) { SendMessageA(Item(control), BM_CLICK, 0, 0); }

// CB_SETCURSEL does not notify the owner, so CBN_SELCHANGE is sent to the dialog explicitly.
void DialogRemote::ChooseIndex(int control, int index) {
    HWND combo = Item(control);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// The command is posted rather than sent. A send would block the helper until the handler
// returned, and a handler that opens a message box would wait for the helper to answer it.
void DialogRemote::Press(int control) {
    PostMessageA(dialog_, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), reinterpret_cast<LPARAM>(Item(control)));
}

// Polls every 10 ms for a dialog holding a message-box text control other than the dialog itself.
// The default of 5000 ms allows about 500 tries.
SeenMessageBox DialogRemote::AnswerBox(int button, int timeoutMs) {
    SeenMessageBox seen;
    HWND box = nullptr;
    for (int waited = 0; !box && waited < timeoutMs; waited += 10) {
        box = FindDialog(threadId_, kMessageTextId, dialog_);
        if (!box) Sleep(10);
    }
    // With no box, the record stays default: empty text, no buttons, pressed 0.
    if (!box) return seen;
    seen.caption = WindowTextOf(box);
    seen.text = WindowTextOf(GetDlgItem(box, kMessageTextId));
    // The id range covers the standard message-box buttons. Only visible ones are recorded.
    for (int id = IDOK; id <= IDCONTINUE; ++id) {
        HWND item = GetDlgItem(box, id);
        if (item && IsWindowVisible(item)) seen.buttons.push_back(id);
    }
    seen.owned = GetWindow(box, GW_OWNER) != nullptr;
    HICON icon = nullptr;
    EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&icon));
    // The icon is compared by handle with the shared system exclamation icon.
    seen.exclamationIcon = icon && icon == LoadIcon(nullptr, IDI_EXCLAMATION);
    seen.pressed = button;
    // The posted command carries the button id, so it reaches the box even when no such control
    // exists and lParam is null.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    // Waits until the box is destroyed or the time runs out, and returns either way.
    for (int waited = 0; IsWindow(box) && waited < timeoutMs; waited += 5) Sleep(5);
    return seen;
}

bool DialogRemote::WaitClosed(int timeoutMs) const {
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        if (!IsWindow(dialog_)) return true;
        Sleep(5);
    }
    // A final check catches a dialog that closed during the last sleep.
    return !IsWindow(dialog_);
}

// threadId_ is the constructing thread, which must be the one that opens the dialog. helper_ is
// declared last, so every other member is initialized before Run reads it.
ModalDialogDriver::ModalDialogDriver(int marker, Script script)
    : marker_(marker), script_(std::move(script)), threadId_(GetCurrentThreadId()), helper_([this] { Run(); }) {}

// stop_ only ends the search for the dialog. A script already running is not interrupted.
ModalDialogDriver::~ModalDialogDriver() {
    stop_ = true;
    Finish();
}

// The joinable check lets Ran, LeftOpen and the destructor all call this, while the join happens
// only once.
void ModalDialogDriver::Finish() {
    if (helper_.joinable()) helper_.join();
}

// Blocks until the helper ends, so call it only after the call that opens the dialog has returned.
bool ModalDialogDriver::Ran() {
    Finish();
    return ran_;
}

bool ModalDialogDriver::LeftOpen() {
    Finish();
    return leftOpen_;
}

void ModalDialogDriver::Run() {
    HWND dialog = nullptr;
    // Polls every 10 ms, about 1000 tries at most.
    for (int waited = 0; !dialog && waited < kFindTimeoutMs && !stop_; waited += 10) {
        dialog = FindDialog(threadId_, marker_);
        if (!dialog) Sleep(10);
    }
    // Without a dialog, ran_ and leftOpen_ stay false.
    if (!dialog) return;
    DialogRemote remote(dialog, threadId_);
    script_(remote);
    ran_ = true;
    // The dialog gets 2000 ms to close after the script. Otherwise Cancel is posted to it.
    if (!remote.WaitClosed(2000)) {
        leftOpen_ = true;
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}
