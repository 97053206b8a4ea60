// State of the open main scan dialog, shared by its window procedure and its
// command handlers. Internal to the dialog's files.
#ifndef K240_UI_SCAN_DIALOG_STATE_H
#define K240_UI_SCAN_DIALOG_STATE_H

#include <windows.h>

#include <memory>

#include "settings/scan_dialog_settings.h"
#include "ui/scan_dialog_host.h"

typedef HWND(WINAPI* HtmlHelpFunction)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

// HtmlHelpA of the registered HTML Help control, or null without it.
HtmlHelpFunction HtmlHelpEntry();

constexpr int kPageCount = 3;

// Attached to the dialog window at WM_INITDIALOG, released at WM_NCDESTROY.
struct ScanDialogState {
    std::unique_ptr<ScanDialogSettings> settings;
    HWND tabs = nullptr;
    HWND pages[kPageCount] = {};  // null until the page's tab was first shown
    int tabCount = 0;
    HtmlHelpFunction htmlHelp = nullptr;
    DWORD_PTR helpCookie = 0;
    HCURSOR buttonCursor = nullptr;  // the classes' cursors before the dialog's were set
    HCURSOR tabCursor = nullptr;
    HCURSOR dialogCursor = nullptr;
    bool cursorsSet = false;
};

// The one dialog of the process and what it was opened with.
struct ScanDialogProcess {
    HWND window = nullptr;
    const ScanDialogHost* host = nullptr;
    const ScanSession* session = nullptr;
    bool prescanRunning = false;
    bool cancelPrescan = false;
    bool destroyPending = false;
    // Between a transfer's pause of the animation and its resume: the
    // engine and its progress reports are the transfer's.
    bool transferRunning = false;
};
extern ScanDialogProcess gScanDialog;

ScanDialogState* DialogState(HWND dialog);

// Text `id` through the localised loader; empty when there is none.
std::string DialogText(UINT id);

// The page shown now and its tab index (-1 and null without pages).
int CurrentTab(HWND dialog);
HWND CurrentPage(HWND dialog);
// The page of `tab`, made now if it was never shown; null when it cannot be made.
HWND EnsurePage(HWND dialog, int tab);

// Command handlers (scan_dialog_commands.cpp).
void OnCommand(HWND dialog, int id, int code);
void OnDrawItem(HWND dialog, const DRAWITEMSTRUCT* item);
void UpdateReadouts(HWND dialog);
LRESULT FormatSizeText(HWND dialog, WPARAM percent, LPARAM buffer);
void RefreshToolButtons(HWND dialog);

#endif  // K240_UI_SCAN_DIALOG_STATE_H
