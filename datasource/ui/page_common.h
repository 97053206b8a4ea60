// Helpers shared by the three tab pages: texts, pictures, lists, messages
// and telling the main dialog and the preview window about changes.
#ifndef K240_UI_PAGE_COMMON_H
#define K240_UI_PAGE_COMMON_H

#include <windows.h>

#include <initializer_list>

#include "settings/scan_dialog_settings.h"

// One entry of a page's list: its value (item data), text and picture.
struct PageListEntry {
    int value;
    UINT textId;
    int bitmapId;
};

// Creates a page from its template as a hidden child of `dialog`.
HWND CreatePage(HWND dialog, int templateId, DLGPROC procedure, ScanDialogSettings* settings);

// A page's own state: attached at WM_INITDIALOG (lParam is the settings),
// released at WM_NCDESTROY.
struct PageState {
    ScanDialogSettings* settings = nullptr;
    bool loading = false;         // the page is filling its controls
    bool favoriteStored = false;  // the selected favourite exists
};
PageState* AttachPageState(HWND page, LPARAM settings);
PageState* StateOfPage(HWND page);
void ReleasePageState(HWND page);

void SetLocalizedControlText(HWND page, int control, UINT textId);
void LoadText(UINT textId, char* buffer, int size);

// A warning (or, with other flags, a question) owned by the page; the
// pressed button.
int ShowPageMessage(HWND page, UINT textId, UINT flags = MB_ICONWARNING | MB_SYSTEMMODAL);

void MovePageToPageRect(HWND page, const ScanDialogSettings* settings);
void TellPreview(const ScanDialogSettings* settings, UINT message);
void TellMainDialog(HWND page, UINT message);

// Enables `controls` of the page by the page's rules; hides them too where
// `alsoShow` is set.
void ApplyControlRules(HWND page, const ScanDialogSettings* settings, int pageNumber,
                       std::initializer_list<int> controls, bool alsoShow = false);

// Owner-drawn picture buttons: the bitmap stretched over the button, or a
// plain frame while the bitmap is missing.
void DrawPicture(const DRAWITEMSTRUCT* item, int bitmapId);
void RepaintControl(HWND page, int control);

// Lists.
void FillList(HWND combo, const PageListEntry* entries, int count);
int AddListItem(HWND combo, const char* text, int value);
int SelectListValue(HWND combo, int value);  // selected index or -1
int SelectedListValue(HWND combo, int fallback);
const PageListEntry* FindEntry(const PageListEntry* entries, int count, int value);
// The value after `value` in the list (after the last, the first).
int NextEntryValue(const PageListEntry* entries, int count, int value);

// A signed whole number at the start of `text` (blanks skipped); false when
// there is none. Values beyond +-99999999 are held at that bound.
bool ParseWholeNumber(const char* text, long* value);

#endif  // K240_UI_PAGE_COMMON_H
