// Answers the message boxes a thread of this process shows: a helper thread
// watches the thread's windows, notes each box's caption and text, and
// presses the chosen button, as a user would.
#ifndef K240_TESTS_SUPPORT_MESSAGE_BOX_ANSWERER_H
#define K240_TESTS_SUPPORT_MESSAGE_BOX_ANSWERER_H

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SeenMessageBox {
    std::string caption;
    std::string text;
};

class MessageBoxAnswerer {
public:
    // Watches the calling thread's windows; presses `button` (IDOK, IDCANCEL).
    explicit MessageBoxAnswerer(int button = IDOK);
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    std::vector<SeenMessageBox> Seen();

private:
    void Watch();
    void Answer(HWND box);

    DWORD thread_;
    int button_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<SeenMessageBox> seen_;
    std::vector<HWND> answered_;
    std::thread watcher_;
};

#endif  // K240_TESTS_SUPPORT_MESSAGE_BOX_ANSWERER_H
