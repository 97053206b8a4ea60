// The thread that answers message boxes and watches the progress window.
#include "transfers/dialog_watcher.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMessageTextId = 0xFFFF;     // the text of a message box
constexpr int kProgressCancelId = 1217;    // Cancel of the progress window

// Read without sending a message: the windows belong to a thread that is
// busy inside a transfer.
std::string WindowText(HWND window) {
    // The zero-initialised buffers give an empty string when nothing is written, as for a null
    // window from GetDlgItem, and text longer than the buffer is cut to fit.
    WCHAR wide[1024] = {};
    InternalGetWindowText(window, wide, 1024);
    char text[1024] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    std::string result(text);
    // Dropping every '\r' turns "\r\n" line breaks into "\n", the form SeenBox::text promises.
    result.erase(std::remove(result.begin(), result.end(), '\r'), result.end());
    return result;
}

bool IsDialog(HWND window) {
    char className[16] = {};
    // Class names of 16 or more characters are cut to fit the buffer and so never equal the
    // standard dialog class "#32770".
    GetClassNameA(window, className, sizeof className);
    return strcmp(className, "#32770") == 0;
}

struct Found {
    std::vector<HWND> boxes;
    std::vector<HWND> progress;
};

// EnumThreadWindows callback: returning TRUE in every case keeps the walk going over all top-level
// windows of the thread. A dialog with the progress Cancel is always taken as a progress window,
// even while hidden; only other dialogs that are visible and hold the message text count as boxes.
BOOL CALLBACK Collect(HWND window, LPARAM param) {
    Found* found = reinterpret_cast<Found*>(param);
    if (!IsDialog(window)) return TRUE;
    if (GetDlgItem(window, kProgressCancelId)) {
        found->progress.push_back(window);
    } else if (IsWindowVisible(window) && GetDlgItem(window, kMessageTextId)) {
        found->boxes.push_back(window);
    }
    return TRUE;
}

}  // namespace

// watcher_ is the last member, so every other member is built before the thread starts running
// Watch.
DialogWatcher::DialogWatcher(DWORD threadId) : threadId_(threadId), watcher_([this] { Watch(); }) {}

DialogWatcher::~DialogWatcher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // join waits for Watch to see stop_ at the top of its loop, which can include waiting for an
    // answered box to close.
    watcher_.join();
}

void DialogWatcher::Answer(std::initializer_list<int> buttons) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Answers are used first in, first out, one per box, in the order the boxes are found.
    answers_.insert(answers_.end(), buttons.begin(), buttons.end());
}

void DialogWatcher::CancelProgress(bool cancel, bool evenHidden) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Read by NoteProgress on each pass; clearing the flag undoes no press already made.
    cancelProgress_ = cancel;
    cancelHidden_ = evenHidden;
}

std::vector<SeenBox> DialogWatcher::TakeBoxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SeenBox> taken;
    // Swapping leaves boxes_ empty, so the next call returns only boxes answered afterwards.
    taken.swap(boxes_);
    return taken;
}

std::vector<SeenProgress> DialogWatcher::TakeProgress() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SeenProgress> taken;
    taken.swap(progress_);
    // Forgetting the windows means a progress window that is still open is noted again as a fresh
    // entry, and can be cancelled again.
    progressWindows_.clear();
    return taken;
}

void DialogWatcher::Watch() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
        }
        Found found;
        EnumThreadWindows(threadId_, Collect, reinterpret_cast<LPARAM>(&found));
        // Progress windows are noted before any box is answered, on every pass about 5 ms apart.
        for (HWND dialog : found.progress) NoteProgress(dialog);
        if (!found.boxes.empty()) {
            // Only one box is answered per pass; any others are found again on the next pass.
            HWND box = found.boxes.front();
            AnswerBox(box);
            while (IsWindow(box) && IsWindowVisible(box)) Sleep(5);
        } else {
            Sleep(5);
        }
    }
}

void DialogWatcher::AnswerBox(HWND box) {
    SeenBox seen;
    seen.caption = WindowText(box);
    seen.text = WindowText(GetDlgItem(box, kMessageTextId));
    // Visible standard buttons are recorded in ascending id order.
    for (int id = IDOK; id <= IDCONTINUE; ++id) {
        HWND button = GetDlgItem(box, id);
        if (button && IsWindowVisible(button)) seen.buttons.push_back(id);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!answers_.empty()) {
            seen.pressed = answers_.front();
            answers_.pop_front();
        } else {
            bool hasCancel = std::count(seen.buttons.begin(), seen.buttons.end(), IDCANCEL) > 0;
            seen.pressed = hasCancel ? IDCANCEL : IDOK;
        }
        boxes_.push_back(seen);
    }
    // A queued answer with no matching button on the box is still delivered, as a posted
    // WM_COMMAND carrying that id.
    HWND button = GetDlgItem(box, seen.pressed);
    if (button) {
        // SendMessageA to another thread's window returns only once that thread, running the box's
        // modal loop, has handled the click.
        SendMessageA(button, BM_CLICK, 0, 0);
    } else {
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(seen.pressed, BN_CLICKED), 0);
    }
}

void DialogWatcher::NoteProgress(HWND dialog) {
    const bool visible = IsWindowVisible(dialog) != 0;
    HWND button = GetDlgItem(dialog, kProgressCancelId);
    bool press = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // progressWindows_ and progress_ run in parallel, so the window's position indexes its
        // record.
        auto known = std::find(progressWindows_.begin(), progressWindows_.end(), dialog);
        if (known == progressWindows_.end()) {
            progressWindows_.push_back(dialog);
            progress_.push_back(SeenProgress());
            known = progressWindows_.end() - 1;
        }
        SeenProgress& seen = progress_[size_t(known - progressWindows_.begin())];
        // The window is created hidden and shown once it is set up.
        if (visible && !seen.visible) {
            seen.visible = true;
            seen.title = WindowText(dialog);
            seen.cancelText = WindowText(button);
        }
        // cancelPressed lets each noted window be pressed at most once; a hidden one only when
        // cancelHidden_ is set.
        if ((visible || cancelHidden_) && cancelProgress_ && !seen.cancelPressed) {
            seen.cancelPressed = true;
            press = true;
        }
    }
    // Posted: the source takes it when it next pumps its messages.
    if (press && visible) PostMessageA(button, BM_CLICK, 0, 0);
    if (press && !visible) {
        // Passing the button handle as lParam matches what a click on the button sends to its
        // dialog.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kProgressCancelId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
}
