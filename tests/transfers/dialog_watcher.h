// A helper thread that watches the windows of the test's thread while the
// source works inside a transfer: it answers message boxes with scripted
// buttons, and notes the progress window and can press its Cancel.
#ifndef K240_TESTS_TRANSFERS_DIALOG_WATCHER_H
#define K240_TESTS_TRANSFERS_DIALOG_WATCHER_H

#include <windows.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SeenBox {
    std::string caption;
    std::string text;  // line breaks as "\n"
    std::vector<int> buttons;
    int pressed = 0;
};

struct SeenProgress {
    bool visible = false;
    std::string title;
    std::string cancelText;
    bool cancelPressed = false;
};

class DialogWatcher {
public:
    explicit DialogWatcher(DWORD threadId = GetCurrentThreadId());
    ~DialogWatcher();
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    // Queues buttons for the next boxes. Without a queued answer a box gets
    // Cancel when it has one, else OK, so a test never hangs.
    void Answer(std::initializer_list<int> buttons);
    // Presses Cancel on progress windows once they are shown; with
    // `evenHidden`, also on one that stays hidden (its click posted to the
    // window as a WM_COMMAND, as nobody can click it).
    void CancelProgress(bool cancel, bool evenHidden = false);

    std::vector<SeenBox> TakeBoxes();
    std::vector<SeenProgress> TakeProgress();

private:
    void Watch();
    void AnswerBox(HWND box);
    void NoteProgress(HWND dialog);

    DWORD threadId_;
    std::mutex mutex_;
    std::deque<int> answers_;
    bool cancelProgress_ = false;
    bool cancelHidden_ = false;
    std::vector<SeenBox> boxes_;
    std::vector<SeenProgress> progress_;
    std::vector<HWND> progressWindows_;  // noted, in the order of progress_
    bool stop_ = false;
    std::thread watcher_;
};

#endif  // K240_TESTS_TRANSFERS_DIALOG_WATCHER_H
