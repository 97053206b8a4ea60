// The save-favourite dialog: asks for a name and picks the slot to write,
// the slot of an equal name (after asking to overwrite) or the first free.
#include <windows.h>

#include <cstring>
#include <memory>

#include "resources/ids_aux_dialogs.h"
#include "resources/resource.h"
#include "settings/localized_text.h"
#include "settings/settings_store.h"
#include "settings/source_module.h"
#include "ui/page_common.h"
#include "ui/scan_dialog_state.h"
#include "ui/user_settings_dialogs.h"

namespace {

constexpr int kNameCharacters = kFavoriteNameSize - 1;
constexpr UINT kHelpContextCommand = 0x000F;  // HH_HELP_CONTEXT
constexpr DWORD_PTR kFavoriteHelpContext = 4000;

char gEnteredName[kFavoriteNameSize];

// The name as the registry will hold it. False, with a message, for a name
// that is empty or blank, or that the code page cannot hold: such a name
// would be stored as something the user did not type.
bool ReadName(HWND dialog, char* name) {
    HWND field = GetDlgItem(dialog, IDC_FAVORITE_NAME);
    wchar_t wide[kNameCharacters + 1] = {};
    int length = GetWindowTextW(field, wide, kNameCharacters + 1);
    bool blank = true;
    for (int i = 0; i < length; ++i) blank = blank && (wide[i] == L' ' || wide[i] == L'\t');
    UINT problem = 0;
    if (blank) problem = IDS_MSG_FAVORITE_NAME_EMPTY;
    // A UTF-8 code page holds every character but takes no default-character
    // check; a double-byte one may need more than one byte a character, so
    // whole characters are dropped from the end until the name fits.
    const bool checked = GetACP() != CP_UTF8;
    BOOL lossy = FALSE;
    int bytes = 0;
    while (!problem && length > 0) {
        lossy = FALSE;
        bytes = WideCharToMultiByte(CP_ACP, checked ? WC_NO_BEST_FIT_CHARS : 0, wide, length, name, kNameCharacters,
                                    nullptr, checked ? &lossy : nullptr);
        if (bytes > 0) break;
        --length;
    }
    if (!problem && (lossy || bytes <= 0)) problem = IDS_MSG_FAVORITE_NAME_CHARACTERS;
    if (problem) {
        ShowPageMessage(dialog, problem);
        SetFocus(field);
        SendMessageA(field, EM_SETSEL, 0, -1);
        return false;
    }
    name[bytes] = '\0';
    return true;
}

// The slot to write for `name`, 0 to stay open.
int ChooseSlot(HWND dialog, const char* name) {
    std::unique_ptr<ScanDialogSettings> record(new ScanDialogSettings());
    int sameName = 0;
    int stored = 0;
    int firstFree = 0;
    for (int slot = 1; slot <= kFavoriteSlots; ++slot) {
        if (!ReadFavoriteRecord(slot, record.get())) {
            if (!firstFree) firstFree = slot;
            continue;
        }
        ++stored;
        record->favoriteName[kFavoriteNameSize - 1] = '\0';  // the registry is not ours
        if (strcmp(record->favoriteName, name) == 0) sameName = slot;
    }
    if (sameName) {
        return ShowPageMessage(dialog, IDS_MSG_NAME_EXISTS, MB_OKCANCEL | MB_ICONWARNING | MB_SYSTEMMODAL) == IDOK
                   ? sameName
                   : 0;
    }
    if (stored < kFavoriteSlots && firstFree) return firstFree;
    ShowPageMessage(dialog, IDS_MSG_FAVORITES_FULL);
    return 0;
}

void OpenHelp(HWND dialog) {
    HtmlHelpFunction help = HtmlHelpEntry();
    if (!help) return;
    char file[MAX_PATH];
    FindHelpFile(file, sizeof file);
    help(dialog, file, kHelpContextCommand, kFavoriteHelpContext);
}

void Initialize(HWND dialog) {
    char title[128];
    LoadText(IDS_FAVORITE_TITLE, title, sizeof title);
    if (title[0]) SetWindowTextA(dialog, title);
    SetLocalizedControlText(dialog, IDC_FAVORITE_PROMPT, IDS_FAVORITE_PROMPT);
    SetLocalizedControlText(dialog, IDC_FAVORITE_NAME_LABEL, IDS_FAVORITE_NAME_LABEL);
    SetLocalizedControlText(dialog, IDOK, IDS_FAVORITE_OK);
    SetLocalizedControlText(dialog, IDCANCEL, IDS_FAVORITE_CANCEL);
    SetLocalizedControlText(dialog, IDC_FAVORITE_HELP, IDS_BUTTON_HELP);
    HWND field = GetDlgItem(dialog, IDC_FAVORITE_NAME);
    SendMessageA(field, EM_LIMITTEXT, kNameCharacters, 0);
    char name[kFavoriteNameSize];
    LoadText(IDS_DEFAULT_FAVORITE_NAME, name, sizeof name);
    SetWindowTextA(field, name);
    SetFocus(field);
    SendMessageA(field, EM_SETSEL, 0, -1);
}

INT_PTR CALLBACK SaveFavoriteProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            Initialize(dialog);
            return FALSE;  // the focus is on the name
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: {
                    char name[kFavoriteNameSize] = {};
                    if (!ReadName(dialog, name)) return TRUE;
                    const int slot = ChooseSlot(dialog, name);
                    if (!slot) return TRUE;
                    lstrcpynA(gEnteredName, name, kFavoriteNameSize);
                    EndDialog(dialog, slot);
                    return TRUE;
                }
                case IDCANCEL: EndDialog(dialog, -1); return TRUE;
                case IDC_FAVORITE_HELP: OpenHelp(dialog); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

}  // namespace

int ShowSaveFavoriteDialog(HWND owner) {
    INT_PTR slot = DialogBoxParamA(SourceModule(), MAKEINTRESOURCEA(IDD_SAVE_FAVORITE), owner, SaveFavoriteProc, 0);
    return slot >= 1 && slot <= kFavoriteSlots ? static_cast<int>(slot) : -1;
}

const char* EnteredFavoriteName() { return gEnteredName; }
