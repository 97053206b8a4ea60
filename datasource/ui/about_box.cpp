// The About box. The home-page button opens only the address of the
// product's string table, never anything taken from outside.
#include "ui/about_box.h"

#include <shellapi.h>

#include "resources/ids_aux_dialogs.h"
#include "resources/resource.h"
#include "settings/source_module.h"
#include "ui/page_common.h"
#include "ui/scan_dialog_readouts.h"

namespace {

// A positive lfHeight asks for this cell height in logical units.
constexpr LONG kHeadingHeight = 18;
constexpr LONG kHeadingWeight = FW_BOLD;  // 700

// The heading's font, deleted when the box closes.
HFONT MakeHeadingFont(HWND dialog) {
    // Starts from the dialog's own font so the heading keeps its face and character set. It falls
    // back to the stock GUI font when the dialog has no font or its description cannot be read.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    LOGFONTA description = {};
    if (!font || !GetObjectA(font, sizeof description, &description)) {
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    }
    description.lfHeight = kHeadingHeight;
    description.lfWidth = 0;
    description.lfWeight = kHeadingWeight;
    return CreateFontIndirectA(&description);
}

void Initialize(HWND dialog) {
    char title[128];
    LoadText(IDS_ABOUT_TITLE, title, sizeof title);
    // An empty title string keeps the template's caption.
    if (title[0]) SetWindowTextA(dialog, title);
    SetLocalizedControlText(dialog, IDC_ABOUT_HEADING, IDS_ABOUT_HEADING);
    SetLocalizedControlText(dialog, IDC_ABOUT_PRODUCT, IDS_ABOUT_PRODUCT);
    SetLocalizedControlText(dialog, IDC_ABOUT_VERSION, IDS_ABOUT_VERSION);
    SetLocalizedControlText(dialog, IDC_ABOUT_COPYRIGHT, IDS_COPYRIGHT);
    SetLocalizedControlText(dialog, IDOK, IDS_ABOUT_OK);
    SetLocalizedControlText(dialog, IDC_ABOUT_HOME_PAGE, IDS_ABOUT_HOME_PAGE);
    HFONT font = MakeHeadingFont(dialog);
    // The font handle is kept in DWLP_USER so WM_DESTROY can delete it. It is stored even when
    // null, and WM_DESTROY then skips the delete.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(font));
    if (font) SendDlgItemMessageA(dialog, IDC_ABOUT_HEADING, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

// Only an address of the web is opened: a translation that replaced it by
// a program or a file would otherwise be started by the shell.
void OpenHomePage(HWND dialog) {
    char address[512];
    LoadText(IDS_HOME_PAGE_ADDRESS, address, sizeof address);
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, address, 8, "https://", 8) != CSTR_EQUAL) return;
    ShellExecuteA(dialog, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            Initialize(dialog);
            return TRUE;
        case WM_DRAWITEM: {
            const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // Other owner-drawn items get default handling by returning FALSE.
            if (item->CtlID != IDC_ABOUT_PICTURE) return FALSE;
            DrawPicture(item, IDB_ABOUT_PICTURE);
            // The message result marks the item as drawn.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                // These end codes are the ones ShowAboutBox maps: 1 for OK, 0 for Cancel.
                case IDOK: EndDialog(dialog, 1); return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                case IDC_ABOUT_HOME_PAGE: OpenHomePage(dialog); return TRUE;
                default: return FALSE;
            }
        case WM_DESTROY: {
            HFONT font = reinterpret_cast<HFONT>(GetWindowLongPtrA(dialog, DWLP_USER));
            // DWLP_USER is cleared before the font is deleted, so no later read finds a deleted
            // handle.
            SetWindowLongPtrA(dialog, DWLP_USER, 0);
            if (font) DeleteObject(font);
            return FALSE;
        }
        default: return FALSE;
    }
}

}  // namespace

int AboutBoxTemplate(int characterSet) {
    return characterSet == SHIFTJIS_CHARSET ? IDD_ABOUT_NARROW : IDD_ABOUT;
}

int ShowAboutBox(HWND owner) {
    const int templateId = AboutBoxTemplate(OwnerCharacterSet(owner));
    INT_PTR result = DialogBoxParamA(SourceModule(), MAKEINTRESOURCEA(templateId), owner, AboutProc, 0);
    // DialogBoxParamA returns -1 when the box cannot be made; that, like Cancel's 0, becomes 0.
    return result == 1 ? 1 : 0;
}
