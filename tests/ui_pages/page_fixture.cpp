// The pages' fixture: stand-in windows, default settings and input helpers.
#include "page_fixture.h"

#include "settings/source_module.h"
#include "ui/committing_edit.h"

MessageCounts gMainMessages;
MessageCounts gPreviewMessages;

namespace {

// Only messages in this range are counted. All others go to default processing without being
// counted.
constexpr UINT kFirstPrivate = 0x9000;
constexpr UINT kLastPrivate = 0x90FF;

LRESULT CALLBACK MainStandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= kFirstPrivate && message <= kLastPrivate) gMainMessages.Add(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK PreviewStandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= kFirstPrivate && message <= kLastPrivate) gPreviewMessages.Add(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterStandIn(const char* name, WNDPROC procedure) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    // A system colour brush, which needs no deleting when the class goes.
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);  // already registered by an earlier test: fine
}

void PumpPending() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

ScanDialogSettings DefaultSettings() {
    // Zero-initialised first, so every field not set below starts at 0, including the channel
    // choices, sharpness, rotation and the flags.
    ScanDialogSettings s = {};
    s.displayUnit = 3;
    s.area = {0, 0, 10199, 13200};
    s.previewArea = {0, 0, 10199, 14030};
    s.glassArea = {0, 0, 10199, 13200};
    s.feederArea = {0, 0, 10199, 13200};
    s.glassPreviewArea = {0, 0, 10199, 14030};
    s.feederPreviewArea = {0, 0, 10199, 14030};
    s.imageType = kImageColor24;
    s.resolution = 300;
    s.resolutionY = 300;
    s.userResolutions[0] = {50, 50};
    s.userResolutions[1] = {125, 125};
    s.userResolutions[2] = {250, 250};
    s.scalePercent = 100;
    s.customScaleWidth.unit = kSizeUnitPercent;
    s.customScaleWidth.percent = 100.0;
    s.customScaleHeight.unit = kSizeUnitPercent;
    s.customScaleHeight.percent = 100.0;
    s.threshold = 195;
    // Each channel gets the identity level record. Its tone curve is the identity table with only
    // the two end points set and every other point marked -1.
    for (int channel = 0; channel < kToneChannels; ++channel) {
        s.levels[channel] = LevelRecord{255, 0, 100, 0, 255};
        for (int i = 0; i < 256; ++i) {
            s.toneCurves[channel].table[i] = static_cast<uint8_t>(i);
            s.toneCurves[channel].points[i] = -1;
        }
        s.toneCurves[channel].points[0] = 0;
        s.toneCurves[channel].points[255] = 255;
    }
    s.zoomPercent = 100;
    return s;
}

void DeleteStoredSettings() {
    // Removes the whole stored-settings tree under the current user, so no test reads values a
    // previous run stored.
    RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\Veltrac");
}

void PageTest::SetUp() {
    SetSourceModule(GetModuleHandleA(nullptr));
    // Stored settings are removed before the page can be created and read them.
    DeleteStoredSettings();
    RegisterStandIn("PageTestMainDialog", MainStandInProc);
    RegisterStandIn("PageTestPreview", PreviewStandInProc);
    mainDialog = CreateWindowExA(0, "PageTestMainDialog", "scan dialog", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 520, 520, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(mainDialog, nullptr);
    preview = CreateWindowExA(0, "PageTestPreview", "", WS_CHILD | WS_VISIBLE, 300, 0, 100, 100, mainDialog,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(preview, nullptr);
    settings = DefaultSettings();
    // Pages reach the preview through this handle in the settings.
    settings.previewWindow = preview;
    gMainMessages.Clear();
    gPreviewMessages.Clear();
}

void PageTest::TearDown() {
    // Destroying the main dialog takes its child windows with it. The pump then drains messages
    // left by the destruction before the next test's SetUp clears the counters.
    if (mainDialog) DestroyWindow(mainDialog);
    PumpPending();
}

void PageTest::Open(Creator create) {
    page = create(mainDialog, &settings);
    ASSERT_NE(page, nullptr);
    // Shown without activation, then the main dialog is brought to the foreground and pending
    // messages are dispatched.
    ShowWindow(page, SW_SHOWNA);
    SetForegroundWindow(mainDialog);
    PumpPending();
    // Counts left by creating and showing the page are discarded, so tests see only what they
    // trigger.
    gMainMessages.Clear();
    gPreviewMessages.Clear();
}

std::string PageTest::TextOf(int control) const {
    // Text longer than the buffer is cut off at 255 characters.
    char text[256] = {};
    GetWindowTextA(Item(control), text, sizeof text);
    return text;
}

int PageTest::ListCount(int control) const {
    return static_cast<int>(SendMessageA(Item(control), CB_GETCOUNT, 0, 0));
}

std::string PageTest::ListText(int control, int index) const {
    char text[256] = {};
    SendMessageA(Item(control), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

std::string PageTest::SelectedText(int control) const {
    LRESULT index = SendMessageA(Item(control), CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL returns CB_ERR, which is negative, when nothing is selected, so an empty string
    // is returned.
    return index < 0 ? std::string() : ListText(control, static_cast<int>(index));
}

void PageTest::Choose(int control, int value) {
    HWND combo = Item(control);
    const int count = ListCount(control);
    int index = -1;
    // Stops at the first entry whose item data matches the value.
    for (int i = 0; i < count && index < 0; ++i) {
        if (SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) index = i;
    }
    ASSERT_GE(index, 0) << "no entry with value " << value << " in list " << control;
    // CB_SETCURSEL sends no selection notification, so the WM_COMMAND a user's choice would cause
    // is sent by hand.
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    PumpPending();
}

void PageTest::ChooseText(int control, const char* text) {
    HWND combo = Item(control);
    // A start index of -1 searches the whole list from its first entry.
    LRESULT index = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    ASSERT_GE(index, 0) << "no entry \"" << text << "\" in list " << control;
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    PumpPending();
}

void PageTest::Click(int control) {
    // BM_CLICK makes the button behave as if pressed and released, so it sends the page its usual
    // notification.
    SendMessageA(Item(control), BM_CLICK, 0, 0);
    PumpPending();
}

void PageTest::Type(int control, const char* text) {
    // For a combo box the typing goes to its edit part. Any other control takes the characters
    // itself.
    HWND field = ComboEditOf(Item(control));
    if (!field) field = Item(control);
    SetFocus(field);
    // Selecting all the text and then a backspace clears the field before the new characters
    // arrive one by one. Nothing is committed until Enter or validation.
    SendMessageA(field, EM_SETSEL, 0, -1);
    SendMessageA(field, WM_CHAR, VK_BACK, 1);
    for (const char* c = text; *c; ++c) SendMessageA(field, WM_CHAR, static_cast<WPARAM>(*c), 1);
    PumpPending();
}

void PageTest::PressEnter(int control) {
    HWND field = ComboEditOf(Item(control));
    if (!field) field = Item(control);
    // lParam carries a repeat count of 1 and the Enter key's scan code. The key-up form also sets
    // the previous-state and transition bits.
    SendMessageA(field, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendMessageA(field, WM_CHAR, VK_RETURN, 0x001C0001);
    SendMessageA(field, WM_KEYUP, VK_RETURN, 0xC01C0001);
    PumpPending();
}

std::string PageTest::StringOf(UINT id) {
    char text[512] = {};
    // The buffer is zero-filled, so a string id that is not found yields an empty string.
    LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    return text;
}
