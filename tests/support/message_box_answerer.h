// Answers the message boxes that one thread of the test process shows: a
// helper thread finds each box among that thread's windows, records what it
// shows and presses the next scripted button.
#ifndef K240_TESTS_SUPPORT_MESSAGE_BOX_ANSWERER_H
#define K240_TESTS_SUPPORT_MESSAGE_BOX_ANSWERER_H

#include <windows.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SeenMessageBox {
    std::string caption;
    std::string text;         // line breaks as "\n"
    std::vector<int> buttons; // visible button ids (IDOK, IDCANCEL, ...)
    bool owned = false;
    bool exclamationIcon = false;
    int pressed = 0;
};

class MessageBoxAnswerer {
public:
    // Watches the windows of `threadId` (the calling thread by default).
    explicit MessageBoxAnswerer(DWORD threadId = GetCurrentThreadId());
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    // Queues the button to press on the next box. Without a queued answer a
    // box gets Cancel when it has one, else OK, so a test never hangs.
    void Answer(int button);
    void Answer(std::initializer_list<int> buttons);

    // Boxes seen so far, in order; clears the record.
    std::vector<SeenMessageBox> Take();

private:
    void Watch();
    void Handle(HWND box);

    DWORD threadId_;
    std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<SeenMessageBox> seen_;
    bool stop_ = false;
    bool displayLoaded_;
    std::thread watcher_;
};

#endif  // K240_TESTS_SUPPORT_MESSAGE_BOX_ANSWERER_H
