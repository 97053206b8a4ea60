// Helpers shared by the three tab pages.
#include "ui/page_common.h"

#include <cctype>
#include <cstring>

#include "resources/resource.h"
#include "settings/localized_text.h"
#include "settings/source_module.h"
#include "ui/scan_dialog_pictures.h"
#include "ui/scan_pages.h"

// Returns null without creating anything when the dialog or the settings are missing. The settings
// pointer reaches the page procedure as the WM_INITDIALOG lParam.
HWND CreatePage(HWND dialog, int templateId, DLGPROC procedure, ScanDialogSettings* settings) {
    if (!dialog || !settings) return nullptr;
    return CreateDialogParamA(SourceModule(), MAKEINTRESOURCEA(templateId), dialog, procedure,
                              reinterpret_cast<LPARAM>(settings));
}

// The page owns the heap state through DWLP_USER until ReleasePageState deletes it. Before
// attachment, and after release, StateOfPage gives null, which is why the page procedures check
// for it.
PageState* AttachPageState(HWND page, LPARAM settings) {
    PageState* state = new PageState;
    state->settings = reinterpret_cast<ScanDialogSettings*>(settings);
    SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    return state;
}

PageState* StateOfPage(HWND page) { return reinterpret_cast<PageState*>(GetWindowLongPtrA(page, DWLP_USER)); }

void ReleasePageState(HWND page) {
    delete StateOfPage(page);
    // Zeroing the slot after the delete makes any later StateOfPage call return null rather than a
    // freed pointer.
    SetWindowLongPtrA(page, DWLP_USER, 0);
}

void LoadText(UINT textId, char* buffer, int size) {
    // A failed or empty load leaves an empty string, so callers can test the first character. A
    // size of 0 writes nothing.
    if (LoadLocalizedString(SourceModule(), textId, buffer, size) <= 0 && size > 0) buffer[0] = '\0';
}

void SetLocalizedControlText(HWND page, int control, UINT textId) {
    char text[260];
    LoadText(textId, text, sizeof text);
    // An empty text leaves the template's own control text in place.
    if (text[0]) SetDlgItemTextA(page, control, text);
}

// Every message uses the localized warning text as its caption, whatever `flags` asks for.
int ShowPageMessage(HWND page, UINT textId, UINT flags) {
    char caption[128];
    char text[512];
    LoadText(IDS_WARNING, caption, sizeof caption);
    LoadText(textId, text, sizeof text);
    return MessageBoxA(page, text, caption, flags);
}

void MovePageToPageRect(HWND page, const ScanDialogSettings* settings) {
    // Only the position is taken from the stored rectangle. An empty rectangle leaves the page
    // where it is.
    if (!settings || IsRectEmpty(&settings->pageRect)) return;
    SetWindowPos(page, nullptr, settings->pageRect.left, settings->pageRect.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TellPreview(const ScanDialogSettings* settings, UINT message) {
    // SendMessage is synchronous. The IsWindow check skips a preview handle that has since been
    // destroyed.
    if (settings && settings->previewWindow && IsWindow(settings->previewWindow)) {
        SendMessageA(settings->previewWindow, message, 0, 0);
    }
}

void TellMainDialog(HWND page, UINT message) {
    HWND dialog = GetParent(page);
    if (dialog) SendMessageA(dialog, message, 0, 0);
}

void ApplyControlRules(HWND page, const ScanDialogSettings* settings, int pageNumber,
                       std::initializer_list<int> controls, bool alsoShow) {
    for (int control : controls) {
        HWND window = GetDlgItem(page, control);
        // Controls missing from this page's template are skipped.
        if (!window) continue;
        EnableWindow(window, ControlEnabled(settings, pageNumber, control) ? TRUE : FALSE);
        // SW_SHOWNA shows a control without activating it, so a refresh does not move the focus.
        if (alsoShow) ShowWindow(window, ControlShown(settings, pageNumber, control) ? SW_SHOWNA : SW_HIDE);
    }
}

void DrawPicture(const DRAWITEMSTRUCT* item, int bitmapId) {
    const RECT& box = item->rcItem;
    HBITMAP bitmap = DialogPicture(SourceModule(), bitmapId);
    // The background is filled first, so a missing bitmap still leaves a clean face with a shadow
    // frame.
    FillRect(item->hDC, &box, GetSysColorBrush(COLOR_BTNFACE));
    if (!bitmap) {
        FrameRect(item->hDC, &box, GetSysColorBrush(COLOR_BTNSHADOW));
        return;
    }
    BITMAP size = {};
    GetObjectA(bitmap, sizeof size, &size);
    HDC source = CreateCompatibleDC(item->hDC);
    HGDIOBJ old = SelectObject(source, bitmap);
    SetStretchBltMode(item->hDC, COLORONCOLOR);
    StretchBlt(item->hDC, box.left, box.top, box.right - box.left, box.bottom - box.top, source, 0, 0,
               size.bmWidth, size.bmHeight, SRCCOPY);
    // The previous object is selected back before DeleteDC so the bitmap is not left selected in a
    // deleted context.
    SelectObject(source, old);
    DeleteDC(source);
}

void RepaintControl(HWND page, int control) {
    HWND window = GetDlgItem(page, control);
    if (window) InvalidateRect(window, nullptr, TRUE);
}

int AddListItem(HWND combo, const char* text, int value) {
    LRESULT index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The value is stored as item data only when the string was added. The returned index is
    // negative on failure.
    if (index >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
    return static_cast<int>(index);
}

void FillList(HWND combo, const PageListEntry* entries, int count) {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        char text[128];
        LoadText(entries[i].textId, text, sizeof text);
        AddListItem(combo, text, entries[i].value);
    }
}

// Matches on item data, not text. When nothing matches, the selection is cleared and -1 is
// returned.
int SelectListValue(HWND combo, int value) {
    const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) {
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return i;
        }
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return -1;
}

int SelectedListValue(HWND combo, int fallback) {
    LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return fallback;
    return static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

const PageListEntry* FindEntry(const PageListEntry* entries, int count, int value) {
    for (int i = 0; i < count; ++i) {
        if (entries[i].value == value) return &entries[i];
    }
    return nullptr;
}

int NextEntryValue(const PageListEntry* entries, int count, int value) {
    for (int i = 0; i < count; ++i) {
        // The modulo wraps after the last entry. In the rotation list, for example, 3 gives 0. An
        // unknown value gives the first entry.
        if (entries[i].value == value) return entries[(i + 1) % count].value;
    }
    return entries[0].value;
}

bool ParseWholeNumber(const char* text, long* value) {
    constexpr long kBound = 99999999;
    if (!text) return false;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    // A sign is taken only when it comes directly before the digits. Text of only blanks and a
    // sign has no digit and fails.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    long result = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        // Digits stop adding once the bound is reached but are still consumed. For example,
        // "123456789" reaches 123456789, is capped to 99999999, and any further digits are
        // skipped. The largest intermediate value, 99999998 times 10 plus 9, still fits a 32-bit
        // long. Text after the digits is ignored, so "12abc" gives 12.
        if (result < kBound) result = result * 10 + (*text - '0');
    }
    if (result > kBound) result = kBound;
    *value = negative ? -result : result;
    return true;
}
