// The helper thread that finds and answers message boxes.
#include "support/message_box_answerer.h"

#include <algorithm>

namespace {

// Control id of a message box's text.
constexpr int kMessageTextId = 0xFFFF;

std::string WindowText(HWND window)
{
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    std::string result(text);
    result.erase(std::remove(result.begin(), result.end(), '\r'), result.end());
    return result;
}

BOOL CALLBACK FindDialog(HWND window, LPARAM found)
{
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (IsWindowVisible(window) && strcmp(className, "#32770") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindIcon(HWND child, LPARAM icon)
{
    char className[16] = {};
    GetClassNameA(child, className, sizeof className);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    if (_stricmp(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        *reinterpret_cast<HICON*>(icon) = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// Wine loads its display driver on a thread's first window call, under a lock
// of its own and then the loader lock. Were the watcher first, it could wait
// for the loader lock while this thread, inside LoadLibrary of a DLL whose
// imports touch the display, waits for the driver: a deadlock. So the driver
// is loaded here, before the watcher starts.
static bool LoadDisplayDriver()
{
    HDC screen = GetDC(nullptr);
    if (screen) ReleaseDC(nullptr, screen);
    return screen != nullptr;
}

MessageBoxAnswerer::MessageBoxAnswerer(DWORD threadId)
    : threadId_(threadId), displayLoaded_(LoadDisplayDriver()), watcher_([this] { Watch(); })
{
}

MessageBoxAnswerer::~MessageBoxAnswerer()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    watcher_.join();
}

void MessageBoxAnswerer::Answer(int button)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(button);
}

void MessageBoxAnswerer::Answer(std::initializer_list<int> buttons)
{
    for (int button : buttons) Answer(button);
}

std::vector<SeenMessageBox> MessageBoxAnswerer::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SeenMessageBox> seen;
    seen.swap(seen_);
    return seen;
}

void MessageBoxAnswerer::Watch()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
        }
        HWND box = nullptr;
        EnumThreadWindows(threadId_, FindDialog, reinterpret_cast<LPARAM>(&box));
        if (box) {
            Handle(box);
            // Wait until the box is gone before looking for the next one.
            while (IsWindow(box) && IsWindowVisible(box)) Sleep(5);
        } else {
            Sleep(10);
        }
    }
}

void MessageBoxAnswerer::Handle(HWND box)
{
    SeenMessageBox seen;
    seen.caption = WindowText(box);
    seen.text = WindowText(GetDlgItem(box, kMessageTextId));
    for (int id = IDOK; id <= IDCONTINUE; ++id) {
        HWND button = GetDlgItem(box, id);
        if (button && IsWindowVisible(button)) seen.buttons.push_back(id);
    }
    seen.owned = GetWindow(box, GW_OWNER) != nullptr;
    HICON icon = nullptr;
    EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&icon));
    seen.exclamationIcon = icon && icon == LoadIcon(nullptr, IDI_EXCLAMATION);

    int press;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!answers_.empty()) {
            press = answers_.front();
            answers_.pop_front();
        } else {
            bool hasCancel = std::find(seen.buttons.begin(), seen.buttons.end(), IDCANCEL) != seen.buttons.end();
            press = hasCancel ? IDCANCEL : IDOK;
        }
        seen.pressed = press;
        seen_.push_back(seen);
    }
    HWND button = GetDlgItem(box, press);
    if (button) SendMessageA(button, BM_CLICK, 0, 0);
    else PostMessageA(box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
}
