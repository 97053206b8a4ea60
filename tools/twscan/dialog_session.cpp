// The event loop of twscan --ui, and the scripted steps that let a program
// (the screenshot script) drive the dialog without a person.
#include "dialog_session.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "acquire.h"

namespace {

// Control identifiers in the source's dialog and its Basic Scanning page, used with GetDlgItem and
// as WM_COMMAND ids.
constexpr int kDialogPreview = 1033;
constexpr int kDialogScan = 1034;
constexpr int kDialogClose = 1174;
constexpr int kDialogTabs = 1135;
constexpr int kDialogAbout = 1136;
constexpr int kBasicResolution = 1037;
constexpr int kBasicScale = 1038;
constexpr int kBasicSave = 1043;
// How long, in milliseconds, a screenshot holds still so the script can capture the screen.
constexpr DWORD kShotPause = 2000;
constexpr DWORD kModalSettle = 800;   // a modal dialog's first painting
// The helper thread gives up on a modal dialog after 10 seconds of polling every 50 ms.
constexpr DWORD kModalAppears = 10000;

// The modal dialogs a script can open: how, and a control only that dialog has.
enum class Opener { Button, UserEntry };
// UserEntry dialogs open through a list selection rather than a button click.
struct ModalKind {
    const char* name;
    Opener opener;
    int control;  // the main dialog's button, or the Basic Scanning page's button or list
    int marker;
};
// Each name is the KIND of a dialog:KIND:NAME step. about is the only kind whose control sits on
// the main dialog rather than the Basic page.
const ModalKind kModals[] = {
    {"about", Opener::Button, kDialogAbout, 1062},
    {"resolution", Opener::UserEntry, kBasicResolution, 1120},
    {"size", Opener::UserEntry, kBasicScale, 1124},
    {"favorite", Opener::Button, kBasicSave, 1173},
};

// Search state for FindOwnedDialog: the owner to match, and the window found (null when none).
struct FindContext {
    HWND owner;
    HWND found;
};

// Matches a dialog-class window that is owned by the client window and holds the Scan button.
// Returning FALSE stops the enumeration at the first match.
BOOL CALLBACK FindOwnedDialog(HWND window, LPARAM param)
{
    FindContext* context = reinterpret_cast<FindContext*>(param);
    // Longer class names are truncated into these 16 bytes and so cannot equal the dialog class.
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (std::strcmp(className, "#32770") == 0 && GetWindow(window, GW_OWNER) == context->owner &&
        GetDlgItem(window, kDialogScan)) {
        context->found = window;
        return FALSE;
    }
    return TRUE;
}

// Only this thread's windows are searched, so the dialog is found only if it was created on the
// thread that pumps events. Returns null when it is not open.
HWND SourceDialog(TwainClient& client)
{
    FindContext context = {client.Window(), nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindOwnedDialog, reinterpret_cast<LPARAM>(&context));
    return context.found;
}

// EnumChildWindows also visits grandchildren, so the page is found inside the tab control. The
// page is the window holding both the Resolution list and the Save button.
BOOL CALLBACK FindBasicPage(HWND child, LPARAM param)
{
    if (GetDlgItem(child, kBasicResolution) && GetDlgItem(child, kBasicSave)) {
        *reinterpret_cast<HWND*>(param) = child;
        return FALSE;
    }
    return TRUE;
}

// A modal dialog being photographed: found by a helper thread (the dialog's
// own thread is inside the dialog's message loop), announced with its place
// on the screen, and cancelled after the pause.
struct ModalShot {
    // The thread that owns the modal dialog, whose windows are enumerated.
    DWORD thread;
    // The main source dialog, excluded because it is also a visible dialog-class window of that
    // thread.
    HWND owner;
    int marker;
    std::string name;
    // Set by the helper thread and read only after that thread has ended.
    bool taken;
};

BOOL CALLBACK FindModal(HWND window, LPARAM param)
{
    std::pair<const ModalShot*, HWND>* search = reinterpret_cast<std::pair<const ModalShot*, HWND>*>(param);
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    // Only a visible dialog is accepted, so one still being created is skipped until the next
    // poll.
    if (window != search->first->owner && std::strcmp(className, "#32770") == 0 && IsWindowVisible(window) &&
        GetDlgItem(window, search->first->marker)) {
        search->second = window;
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI PhotographModal(void* param)
{
    ModalShot* shot = static_cast<ModalShot*>(param);
    std::pair<const ModalShot*, HWND> search(shot, nullptr);
    // Polls every 50 ms, at most 200 times within kModalAppears.
    for (DWORD waited = 0; !search.second && waited < kModalAppears; waited += 50) {
        Sleep(50);
        EnumThreadWindows(shot->thread, FindModal, reinterpret_cast<LPARAM>(&search));
    }
    // Leaves taken false, which PhotographDialog reports as the dialog not opening.
    if (!search.second)
        return 1;
    Sleep(kModalSettle);
    RECT r;
    GetWindowRect(search.second, &r);
    // The line gives the screen rectangle as left, top, width and height, such as "shot box 100 80
    // 400 300". The flush lets a program reading the pipe see it at once.
    std::printf("shot %s %ld %ld %ld %ld\n", shot->name.c_str(), long(r.left), long(r.top), long(r.right - r.left),
                long(r.bottom - r.top));
    std::fflush(stdout);
    Sleep(kShotPause);
    // Posted rather than sent because the dialog's thread is running its modal loop. The Cancel
    // click is handled there and ends that loop.
    PostMessageA(search.second, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    shot->taken = true;
    return 0;
}

class DialogLoop {
public:
    // The script is split at commas and empty pieces are dropped, so "wait:500,,shot:a" gives two
    // steps.
    DialogLoop(TwainClient& client, const ScanOptions& options) : client_(client), options_(options)
    {
        std::stringstream steps(options.uiScript);
        std::string step;
        while (std::getline(steps, step, ','))
            if (!step.empty())
                steps_.push_back(step);
    }

    int Run()
    {
        for (;;) {
            // While steps remain, the wait is capped at 50 ms so that one step plays per turn.
            // With none left, the loop sleeps until the source sends a notice.
            TW_UINT16 notice = PumpFor(steps_.empty() ? INFINITE : 50);
            if (notice == MSG_XFERREADY) {
                int code = TransferPages(client_, options_, page_);
                // Transfer codes 0 and 3 keep the dialog open for further scans; any other code
                // ends the session with that code.
                if (code != 0 && code != 3)
                    return Finish(code);
            } else if (notice == MSG_CLOSEDSREQ) {
                return Finish(0);
            }
            if (!steps_.empty()) {
                std::string step = steps_.front();
                steps_.erase(steps_.begin());
                // A failed step ends the session with exit code 2.
                if (!Play(step))
                    return Finish(2);
            }
        }
    }

private:
    // Disables the source, ignoring the result, then closes it, so every exit from Run leaves the
    // source closed.
    int Finish(int code)
    {
        TW_USERINTERFACE ui{};
        ui.hParent = client_.Window();
        client_.Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        client_.DisableAndClose();
        return code;
    }

    // Forwards the thread's messages through MSG_PROCESSEVENT for up to
    // `milliseconds`; the first notice of the source ends the wait.
    TW_UINT16 PumpFor(DWORD milliseconds)
    {
        DWORD start = GetTickCount();
        for (;;) {
            MSG m;
            // Each message is offered to the source first. Only messages it does not claim with
            // TWRC_DSEVENT reach the window procedures.
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                TW_EVENT event{};
                event.pEvent = &m;
                event.TWMessage = MSG_NULL;
                TW_UINT16 rc = client_.Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
                if (rc != TWRC_DSEVENT) {
                    TranslateMessage(&m);
                    DispatchMessageA(&m);
                }
                // A notice returns at once and leaves later messages queued for the next call.
                if (event.TWMessage == MSG_XFERREADY || event.TWMessage == MSG_CLOSEDSREQ)
                    return event.TWMessage;
            }
            // Unsigned tick differences stay correct when GetTickCount wraps around.
            DWORD waited = GetTickCount() - start;
            if (milliseconds != INFINITE && waited >= milliseconds)
                return MSG_NULL;
            DWORD left = milliseconds == INFINITE ? INFINITE : milliseconds - waited;
            // Sleeps until new input arrives or the remaining time runs out. With milliseconds 0,
            // the check above has already returned after one pass over the queue.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT);
        }
    }

    bool Play(const std::string& step)
    {
        // Looked up on every step because the dialog can close, and the wait and shot steps do not
        // need it.
        HWND dialog = SourceDialog(client_);
        // A step reads NAME or NAME:ARG; without a colon the argument is empty.
        std::string name = step.substr(0, step.find(':'));
        std::string arg = step.find(':') == std::string::npos ? "" : step.substr(step.find(':') + 1);
        if (name == "wait") {
            // The wait keeps pumping so the dialog stays responsive. "wait:1500" waits 1.5 s, and
            // a non-numeric argument waits 0.
            PumpUntil(GetTickCount() + DWORD(std::atoi(arg.c_str())));
        } else if (name == "shot") {
            std::printf("shot %s\n", arg.c_str());
            std::fflush(stdout);
            PumpUntil(GetTickCount() + kShotPause);
        } else if (!dialog) {
            std::fprintf(stderr, "twscan: no dialog for the step %s\n", step.c_str());
            return false;
        } else if (name == "preview" || name == "scan" || name == "close") {
            int id = name == "preview" ? kDialogPreview : name == "scan" ? kDialogScan : kDialogClose;
            // BM_CLICK is posted so the click runs later inside the pump, which keeps handling the
            // source's notices.
            PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
        } else if (name == "dialog") {
            return PhotographDialog(dialog, step, arg);
        } else if (name == "tab") {
            SelectTab(dialog, std::atoi(arg.c_str()));
        } else if (name == "down" || name == "move" || name == "up") {
            // "down:120:80" posts a button-down at 120,80 in the client coordinates of the PrevCtl
            // window. A missing window or a malformed pair fails the step.
            HWND preview = FindWindowExA(dialog, nullptr, "PrevCtl", nullptr);
            int x = 0, y = 0;
            if (!preview || std::sscanf(arg.c_str(), "%d:%d", &x, &y) != 2) {
                std::fprintf(stderr, "twscan: cannot play %s\n", step.c_str());
                return false;
            }
            UINT message = name == "down" ? WM_LBUTTONDOWN : name == "move" ? WM_MOUSEMOVE : WM_LBUTTONUP;
            // The left-button flag is set for down and move, as during a drag, and cleared for up.
            WPARAM keys = name == "up" ? 0 : MK_LBUTTON;
            PostMessageA(preview, message, keys, MAKELPARAM(x, y));
        } else {
            std::fprintf(stderr, "twscan: unknown step %s\n", step.c_str());
            return false;
        }
        return true;
    }

    // dialog:KIND:NAME opens one of the modal dialogs as a person would,
    // lets the helper photograph and cancel it, and goes on when both ended.
    bool PhotographDialog(HWND dialog, const std::string& step, const std::string& arg)
    {
        // For "about:box" the kind is about and the name is box. An unknown kind, a missing colon
        // or an empty name fails the step.
        const std::string kind = arg.substr(0, arg.find(':'));
        const ModalKind* modal = nullptr;
        for (const ModalKind& k : kModals)
            if (kind == k.name)
                modal = &k;
        if (!modal || arg.find(':') == std::string::npos || arg.find(':') + 1 == arg.size()) {
            std::fprintf(stderr, "twscan: cannot play %s\n", step.c_str());
            return false;
        }
        HWND target = dialog;
        // Only the About button is on the main dialog; the other controls are found on the Basic
        // Scanning page.
        if (modal->control != kDialogAbout) {
            target = nullptr;
            EnumChildWindows(dialog, FindBasicPage, reinterpret_cast<LPARAM>(&target));
        }
        HWND control = target ? GetDlgItem(target, modal->control) : nullptr;
        if (!control) {
            std::fprintf(stderr, "twscan: no control to open the %s dialog\n", modal->name);
            return false;
        }
        ModalShot shot = {GetCurrentThreadId(), dialog, modal->marker, arg.substr(arg.find(':') + 1), false};
        // The helper starts before the dialog opens, because once this thread dispatches the click
        // it stays inside the modal loop until the helper cancels it. shot lives on this stack,
        // which stays valid because this function waits for the helper to end.
        HANDLE helper = CreateThread(nullptr, 0, PhotographModal, &shot, 0, nullptr);
        if (!helper)
            return false;
        if (modal->opener == Opener::Button) {
            PostMessageA(control, BM_CLICK, 0, 0);
        } else {
            // The list's "Custom" / "User Settings" entry, as chosen with the mouse.
            const int count = int(SendMessageA(control, CB_GETCOUNT, 0, 0));
            // Every item whose data is 0 gets selected in turn, so the last such item stays
            // chosen.
            for (int i = 0; i < count; ++i)
                if (SendMessageA(control, CB_GETITEMDATA, WPARAM(i), 0) == 0)
                    SendMessageA(control, CB_SETCURSEL, WPARAM(i), 0);
            // CB_SETCURSEL sends no notification, so the selection change a mouse choice would
            // report is posted to the page, with the list as its sender.
            PostMessageA(target, WM_COMMAND, MAKEWPARAM(modal->control, CBN_SELCHANGE), LPARAM(control));
        }
        // The wait ends when the helper thread exits. Meanwhile, pumping dispatches the posted
        // click, and the modal dialog runs inside that dispatch until it is cancelled.
        while (MsgWaitForMultipleObjects(1, &helper, FALSE, 50, QS_ALLINPUT) != WAIT_OBJECT_0)
            PumpFor(0);
        CloseHandle(helper);
        if (!shot.taken)
            std::fprintf(stderr, "twscan: the %s dialog did not open\n", modal->name);
        return shot.taken;
    }

    void PumpUntil(DWORD end)
    {
        // The signed difference keeps the comparison right across GetTickCount wraparound.
        while (LONG(GetTickCount() - end) < 0) {
            TW_UINT16 notice = PumpFor(50);
            if (notice == MSG_XFERREADY)
                TransferPages(client_, options_, page_);
            if (notice == MSG_CLOSEDSREQ)
                steps_.assign(1, "close");
        }
    }

    // As a click on the tab would: the page is told before and after.
    static void SelectTab(HWND dialog, int index)
    {
        HWND tabs = GetDlgItem(dialog, kDialogTabs);
        NMHDR header = {tabs, UINT_PTR(kDialogTabs), UINT(TCN_SELCHANGING)};
        SendMessageA(dialog, WM_NOTIFY, kDialogTabs, reinterpret_cast<LPARAM>(&header));
        // TCM_SETCURSEL alone sends no notifications, so both are sent to the dialog by hand
        // around it. The index is not range-checked.
        SendMessageA(tabs, TCM_SETCURSEL, WPARAM(index), 0);
        header.code = UINT(TCN_SELCHANGE);
        SendMessageA(dialog, WM_NOTIFY, kDialogTabs, reinterpret_cast<LPARAM>(&header));
    }

    TwainClient& client_;
    const ScanOptions& options_;
    std::vector<std::string> steps_;
    // The last page number written, kept across transfers so that pages of later scans continue
    // the numbering.
    int page_ = 0;
};

} // namespace

int AcquireWithDialog(TwainClient& client, const ScanOptions& options)
{
    TW_USERINTERFACE ui{};
    // The source's dialog is modeless, so this thread's loop must forward every event to the
    // source.
    ui.ShowUI = TRUE;
    ui.ModalUI = FALSE;
    ui.hParent = client.Window();
    TW_UINT16 rc = client.Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    if (rc != TWRC_SUCCESS) {
        TW_UINT16 cc = client.Condition();
        std::fprintf(stderr, "twscan: MSG_ENABLEDS with the dialog failed: %s, condition %s (%u)\n",
                     ReturnCodeName(rc), ConditionName(cc), unsigned(cc));
        // If the dialog cannot be shown, the function exits with code 1 without entering the loop.
        return 1;
    }
    return DialogLoop(client, options).Run();
}
