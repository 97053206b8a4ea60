// The progress window (dialog 1020): created for each transfer, advanced by
// the scan engine between bands, closed with a short "Finished..." display
// (when it is shown) or at once after Cancel.
#include "ui/progress_window.h"

#include "resources/progress_ids.h"
#include "resources/resource.h"
#include "settings/localized_text.h"
#include "settings/source_module.h"
#include "ui/progress_state.h"

namespace {

constexpr DWORD kFinishedPause = 100;  // ms the finished state stays visible
// A hidden window has nothing to paint and no Cancel to press: its pump only
// keeps the process answering, which every ~16 ms does as well as every band.
constexpr LONGLONG kHiddenPumpInterval = 16;  // ms

ProgressState gProgress = {};
// Kept across windows, unlike the state of one window above.
HWND gWindow = nullptr;       // null while there is none
int gVisible = 0;
HWND gScanDialog = nullptr;   // owners handed in by the session
HWND gApplicationWindow = nullptr;
LONGLONG gLastHiddenPump = 0;  // performance counter; 0: not yet in this window

// A hidden bar is not repainted: nobody would see it, and each repaint is
// a round trip to the window system.
void RepaintBar(bool erase) {
    if (!gProgress.bar || !IsWindowVisible(gProgress.bar)) return;
    InvalidateRect(gProgress.bar, nullptr, erase ? TRUE : FALSE);
}

void SetLocalizedText(HWND window, UINT textId) {
    char text[260] = {};
    if (LoadLocalizedString(SourceModule(), textId, text, sizeof text) > 0) {
        SetWindowTextA(window, text);
    }
}

BOOL OnInitDialog(HWND dialog) {
    gProgress.statusTextId = IDS_PROGRESS_WAITING;
    gProgress.current = 0;
    gProgress.bar = CreateProgressBar(dialog, GetDlgItem(dialog, IDC_PROGRESS_BAR_PLACE),
                                      gVisible != 0);
    return FALSE;  // the window is shown without taking the focus
}

void OnCommand(WORD id) {
    // Escape gives IDCANCEL: the same as pressing Cancel.
    if (id == IDC_PROGRESS_CANCEL || id == IDCANCEL) CloseProgressWindow(1);
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) OnCommand(LOWORD(wParam));
            return TRUE;
        case WM_NCDESTROY:
            if (gWindow == dialog) gWindow = nullptr;
            gProgress.bar = nullptr;
            return FALSE;
        default:
            return FALSE;
    }
}

// The scan dialog owns the window and is disabled meanwhile; without it
// the application's window (when it is one) is the owner.
HWND ChooseOwner() {
    HWND scanDialog = gScanDialog;
    if (scanDialog && IsWindow(scanDialog)) {
        gProgress.savedCursor = GetCursor();
        SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
        EnableWindow(scanDialog, FALSE);
        gProgress.disabledOwner = scanDialog;
        return scanDialog;
    }
    HWND parent = gApplicationWindow;
    return (parent && IsWindow(parent)) ? parent : nullptr;
}

void RestoreOwner() {
    HWND owner = gProgress.disabledOwner;
    gProgress.disabledOwner = nullptr;
    if (!owner || !IsWindow(owner)) return;
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
    SetForegroundWindow(owner);
    SetCursor(gProgress.savedCursor);
}

// Whether a hidden window's pump may be left out this time.
bool HiddenPumpDue() {
    LARGE_INTEGER now, frequency;
    if (!QueryPerformanceCounter(&now) || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return true;
    if (gLastHiddenPump != 0 &&
        (now.QuadPart - gLastHiddenPump) * 1000 < kHiddenPumpInterval * frequency.QuadPart)
        return false;
    gLastHiddenPump = now.QuadPart;
    return true;
}

void RouteMessage(HWND dialog, MSG* message) {
    if (!IsDialogMessageA(dialog, message)) {
        TranslateMessage(message);
        DispatchMessageA(message);
    }
}

}  // namespace

ProgressState& Progress() { return gProgress; }

void SetProgressVisible(int visible) { gVisible = visible; }

int ProgressVisible() { return gVisible; }

void SetProgressOwners(HWND scanDialog, HWND applicationWindow) {
    gScanDialog = scanDialog;
    gApplicationWindow = applicationWindow;
}

HWND ProgressWindow() { return gWindow; }

HWND ShowProgressWindow(double total) {
    if (gWindow) return gWindow;
    if (!RegisterProgressBarClass()) return nullptr;
    gProgress = ProgressState{};
    gProgress.total = total;
    gLastHiddenPump = 0;
    HWND owner = ChooseOwner();
    HWND dialog = CreateDialogParamA(SourceModule(), MAKEINTRESOURCEA(IDD_PROGRESS), owner,
                                     ProgressDialogProc, 0);
    if (!dialog || !gProgress.bar) {
        if (dialog) DestroyWindow(dialog);
        RestoreOwner();
        UnregisterProgressBarClass();
        return nullptr;
    }
    gWindow = dialog;
    if (gVisible) {
        SetLocalizedText(GetDlgItem(dialog, IDC_PROGRESS_CANCEL), IDS_PROGRESS_CANCEL);
        SetLocalizedText(dialog, IDS_DIALOG_TITLE);
        ShowWindow(dialog, SW_SHOWNOACTIVATE);
        UpdateWindow(dialog);
    }
    return dialog;
}

void AdvanceProgress(double amount) {
    if (!gWindow) return;
    gProgress.statusTextId = 0;
    const bool first = gProgress.current == 0;
    gProgress.current += amount;
    if (gProgress.current > gProgress.total) gProgress.current = gProgress.total;
    RepaintBar(first);
}

void AddToProgressTotal(double amount) { gProgress.total += amount; }

void ScaleProgressTotal(double factor) { gProgress.total *= factor; }

void CloseProgressWindow(int immediately) {
    HWND dialog = gWindow;
    if (!dialog || gProgress.closing) return;
    gProgress.closing = true;
    if (!immediately) {
        EnableWindow(GetDlgItem(dialog, IDC_PROGRESS_CANCEL), FALSE);
        gProgress.statusTextId = IDS_PROGRESS_FINISHED;
        RepaintBar(false);
        if (gProgress.bar) UpdateWindow(gProgress.bar);
        // A hidden window shows the finished state to nobody.
        if (IsWindowVisible(dialog)) Sleep(kFinishedPause);
    }
    DestroyWindow(dialog);
    gWindow = nullptr;
    RestoreOwner();
    UnregisterProgressBarClass();
    gProgress.closing = false;
}

int PumpProgressMessages() {
    if (!gWindow) return 0;
    const bool visible = IsWindowVisible(gWindow) != 0;
    if (!visible && !HiddenPumpDue()) return 1;
    for (;;) {
        MSG message;
        HWND scanDialog = gScanDialog;
        if (scanDialog && PeekMessageA(&message, scanDialog, 0, 0, PM_REMOVE)) {
            RouteMessage(scanDialog, &message);
        }
        HWND progress = gWindow;  // gone once Cancel was pressed
        if (!progress || !PeekMessageA(&message, progress, 0, 0, PM_REMOVE)) break;
        RouteMessage(progress, &message);
    }
    if (!gWindow) return 0;
    if (IsWindowVisible(gWindow)) UpdateWindow(gWindow);
    return 1;
}
