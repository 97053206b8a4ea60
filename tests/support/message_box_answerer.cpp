// Answers the message boxes of one thread from a helper thread.
#include "support/message_box_answerer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMessageBoxTextId = 0xFFFF;  // the static control holding the text

BOOL CALLBACK CollectDialogs(HWND window, LPARAM found) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof(className));
    if (strcmp(className, "#32770") == 0 && IsWindowVisible(window)) {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    }
    return TRUE;
}

std::string WindowText(HWND window) {
    char text[1024] = {};
    if (window) GetWindowTextA(window, text, sizeof(text));
    return text;
}

}  // namespace

MessageBoxAnswerer::MessageBoxAnswerer(int button)
    : thread_(GetCurrentThreadId()), button_(button), watcher_([this] { Watch(); }) {}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    stop_ = true;
    watcher_.join();
}

std::vector<SeenMessageBox> MessageBoxAnswerer::Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

void MessageBoxAnswerer::Watch() {
    while (!stop_) {
        std::vector<HWND> boxes;
        EnumThreadWindows(thread_, CollectDialogs, reinterpret_cast<LPARAM>(&boxes));
        for (HWND box : boxes) Answer(box);
        Sleep(20);
    }
}

void MessageBoxAnswerer::Answer(HWND box) {
    HWND button = GetDlgItem(box, button_);
    if (!button) return;  // still being built
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(answered_.begin(), answered_.end(), box) == answered_.end()) {
            answered_.push_back(box);
            seen_.push_back({WindowText(box), WindowText(GetDlgItem(box, kMessageBoxTextId))});
        }
    }
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), LPARAM(button));
}
