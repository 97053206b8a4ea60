// The main scan dialog's life: opening with the stored and negotiated
// settings, initialisation (unit list, pages and tabs, preview, help),
// tab switching, the close request and destruction.
#include "ui/scan_dialog.h"

#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "resources/ids_main_dialog.h"
#include "resources/ids_preview.h"
#include "resources/resource.h"
#include "settings/localized_text.h"
#include "settings/settings_store.h"
#include "twain/twain.h"
#include "ui/dialog_messages.h"
#include "ui/preview_window.h"
#include "ui/scan_dialog_readouts.h"
#include "ui/scan_dialog_state.h"
#include "ui/scan_pages.h"

ScanDialogProcess gScanDialog;

namespace {

// Whether WM_INITDIALOG took the settings of the dialog being created.
bool gSettingsTaken = false;

constexpr UINT kHelpInitialize = 0x001C;  // HH_INITIALIZE
constexpr UINT kHelpUninitialize = 0x001D;
constexpr UINT kHelpCloseAll = 0x0012;

// How far the selected tab reaches past its neighbours, and the padding of a
// title on each side, in pixels (the tab control's defaults).
constexpr int kSelectedTabOutset = 2;
constexpr int kTabPadding = 6;

const UINT kUnitNames[kDisplayUnits] = {IDS_UNIT_INCHES, IDS_UNIT_CENTIMETERS, IDS_UNIT_MILLIMETERS,
                                        IDS_UNIT_PIXELS, IDS_UNIT_PICAS,       IDS_UNIT_POINTS};

struct ControlText {
    int control;
    UINT text;
};
const ControlText kControlTexts[] = {
    {IDC_MAIN_ABOUT, IDS_BUTTON_ABOUT},    {IDC_MAIN_PREVIEW, IDS_BUTTON_PREVIEW},
    {IDC_MAIN_SCAN, IDS_BUTTON_SCAN},      {IDC_MAIN_CLOSE, IDS_BUTTON_CLOSE},
    {IDC_LABEL_WIDTH, IDS_READOUT_WIDTH},  {IDC_LABEL_HEIGHT, IDS_READOUT_HEIGHT},
    {IDC_LABEL_SIZE, IDS_READOUT_SIZE},    {IDC_MAIN_HELP, IDS_BUTTON_HELP},
};

// Image type for the pixel type the application set.
int16_t ImageTypeFromSession(const ScanSession* session) {
    switch (session->pixelType) {
        case TWPT_BW: return session->bilevelMethod == TWBR_DIFFUSION ? kImageDiffusion : kImageLineArt;
        case TWPT_GRAY: return kImageGray;
        case TWPT_RGB: return session->scanMode == kScanModeColor48 ? kImageColor48 : kImageColor24;
        case TWPT_PALETTE: return kImagePalette;
        default: return kImageColor24;
    }
}

void SeedFromSession(ScanDialogSettings* s, const ScanSession* session) {
    if (session->areaSetByApplication) s->area = session->area;
    if (session->pixelTypeSetByApplication) s->imageType = ImageTypeFromSession(session);
    if (session->resolutionSetByApplication) {
        s->resolution = session->xResolution;
        s->resolutionY = session->yResolution;
    }
    s->transferMechanism = int16_t(session->xferMech);
}

HCURSOR SwapClassCursor(HWND window, HCURSOR cursor) {
    return reinterpret_cast<HCURSOR>(SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor)));
}

void SetCursors(HWND dialog, ScanDialogState* state) {
    HINSTANCE module = gScanDialog.host->module;
    HCURSOR button = LoadCursorA(module, MAKEINTRESOURCEA(IDC_CURSOR_BUTTON));
    HCURSOR arrow = LoadCursorA(module, MAKEINTRESOURCEA(IDC_CURSOR_SELECT));
    // The button and tab classes are shared with the application's windows:
    // their cursors are put back when the dialog goes.
    if (!button || !arrow) return;
    state->buttonCursor = SwapClassCursor(GetDlgItem(dialog, IDC_MAIN_PREVIEW), button);
    state->tabCursor = SwapClassCursor(state->tabs, button);
    state->dialogCursor = SwapClassCursor(dialog, arrow);
    state->cursorsSet = true;
}

void RestoreCursors(HWND dialog, ScanDialogState* state) {
    if (!state->cursorsSet) return;
    SwapClassCursor(GetDlgItem(dialog, IDC_MAIN_PREVIEW), state->buttonCursor);
    SwapClassCursor(state->tabs, state->tabCursor);
    SwapClassCursor(dialog, state->dialogCursor);
    state->cursorsSet = false;
}

void FillUnitList(HWND dialog, const ScanDialogSettings* settings) {
    HWND combo = GetDlgItem(dialog, IDC_UNIT_COMBO);
    for (UINT id : kUnitNames) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DialogText(id).c_str()));
    SendMessageA(combo, CB_SETCURSEL, WPARAM(settings->displayUnit), 0);
}

typedef HWND (*PageFactory)(HWND, ScanDialogSettings*);
const PageFactory kPageFactories[kPageCount] = {CreateBasicScanningPage, CreateImageQualityPage,
                                                CreateImageOptionsPage};

// The first page is made at once, the other two when their tab is first
// shown: each page is a dialog of its own, and under some window systems
// creating the two hidden ones took a quarter of the opening. A tab's
// parameter is its page, null until the page exists.
void CreatePages(HWND dialog, ScanDialogState* state) {
    const UINT titles[kPageCount] = {IDS_PAGE_BASIC, IDS_PAGE_QUALITY, IDS_PAGE_OPTIONS};
    HWND first = kPageFactories[0](dialog, state->settings.get());
    if (!first) return;
    for (int i = 0; i < kPageCount; ++i) {
        std::string title = DialogText(titles[i]);
        TCITEMA item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = &title[0];
        item.lParam = reinterpret_cast<LPARAM>(i == 0 ? first : nullptr);
        if (SendMessageA(state->tabs, TCM_INSERTITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item)) != i) break;
        state->tabCount = i + 1;
    }
    if (state->tabCount > 0) state->pages[0] = first;
    else DestroyWindow(first);
}

// Widest of the tabs' titles in the tab control's font, in pixels.
int WidestTabTitle(HWND tabs, int count) {
    HDC dc = GetDC(tabs);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(tabs, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        char text[128] = "";
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SIZE extent = {0, 0};
        if (SendMessageA(tabs, TCM_GETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item)) &&
            GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent) && extent.cx > widest) {
            widest = extent.cx;
        }
    }
    SelectObject(dc, old);
    ReleaseDC(tabs, dc);
    return widest;
}

// Three tabs of a third of the width each, as far as the row allows: the
// row starts a little in from the edge and the selected tab stands out on
// both sides, so a plain third pushed the last tab past the edge and the
// control scrolled, hiding part of "Image Options" under its arrows. The
// padding gives way before a title is cut.
void SetTabGeometry(HWND dialog, ScanDialogState* state) {
    RECT client;
    GetClientRect(state->tabs, &client);
    const int clientWidth = client.right - client.left;
    const int height = atoi(DialogText(IDS_TAB_HEIGHT).c_str());
    const int count = state->tabCount;
    int width = clientWidth / 3;
    for (; count > 0 && width > 1; --width) {
        SendMessageA(state->tabs, TCM_SETITEMSIZE, 0, MAKELPARAM(width, height));
        // A tab scrolled out of sight has no rectangle.
        RECT last = {};
        if (SendMessageA(state->tabs, TCM_GETITEMRECT, WPARAM(count - 1), reinterpret_cast<LPARAM>(&last)) &&
            last.right + kSelectedTabOutset <= clientWidth) {
            break;
        }
    }
    if (count == 0) SendMessageA(state->tabs, TCM_SETITEMSIZE, 0, MAKELPARAM(width, height));
    const int room = (width - WidestTabTitle(state->tabs, count)) / 2;
    if (room < kTabPadding) {
        SendMessageA(state->tabs, TCM_SETPADDING, 0, MAKELPARAM(room > 1 ? room : 1, kTabPadding / 2));
    }
    RECT display = client;
    SendMessageA(state->tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    MapWindowPoints(state->tabs, dialog, reinterpret_cast<POINT*>(&display), 2);
    state->settings->pageRect = display;
}

void StartHelp(ScanDialogState* state) {
    state->htmlHelp = HtmlHelpEntry();
    if (state->htmlHelp) state->htmlHelp(nullptr, nullptr, kHelpInitialize, reinterpret_cast<DWORD_PTR>(&state->helpCookie));
}

void StopHelp(ScanDialogState* state) {
    if (state->htmlHelp && state->helpCookie) {
        state->htmlHelp(nullptr, nullptr, kHelpCloseAll, 0);
        state->htmlHelp(nullptr, nullptr, kHelpUninitialize, state->helpCookie);
    }
    state->htmlHelp = nullptr;
    state->helpCookie = 0;
}

BOOL OnInitDialog(HWND dialog, ScanDialogSettings* settings) {
    ScanDialogState* state = new ScanDialogState();
    state->settings.reset(settings);
    gSettingsTaken = true;
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    gScanDialog.window = dialog;
    state->tabs = GetDlgItem(dialog, IDC_MAIN_TABS);

    HICON icon = LoadIconA(gScanDialog.host->module, MAKEINTRESOURCEA(IDI_SOURCE));
    if (icon) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SetCursors(dialog, state);
    FillUnitList(dialog, settings);
    CreatePages(dialog, state);
    SetTabGeometry(dialog, state);
    CreatePreviewWindow(dialog, settings);
    RefreshToolButtons(dialog);
    HWND page = CurrentPage(dialog);
    if (page) ShowWindow(page, SW_SHOWNA);
    UpdateReadouts(dialog);
    SetFocus(state->tabs);
    StartHelp(state);
    return FALSE;  // the focus is set
}

void OnDestroy(HWND dialog) {
    ScanDialogState* state = DialogState(dialog);
    if (!state) return;
    HWND preview = state->settings->previewWindow;
    if (preview && IsWindow(preview)) DestroyWindow(preview);
    state->settings->previewWindow = nullptr;
    StopHelp(state);
    for (HWND& page : state->pages) {
        if (page && IsWindow(page)) DestroyWindow(page);
        page = nullptr;
    }
    RestoreCursors(dialog, state);
}

void OnNcDestroy(HWND dialog) {
    delete DialogState(dialog);
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
    if (gScanDialog.window == dialog) gScanDialog = ScanDialogProcess();
}

void OnTabNotify(HWND dialog, const NMHDR* header) {
    HWND page = CurrentPage(dialog);
    if (header->code == TCN_SELCHANGING) {
        if (page) ShowWindow(page, SW_HIDE);
    } else if (header->code == TCN_SELCHANGE) {
        page = EnsurePage(dialog, CurrentTab(dialog));
        if (page) ShowWindow(page, SW_SHOWNA);
        SetFocus(header->hwndFrom);
    }
}

// A close request leaves the dialog open: the application answers it by
// disabling the source. A prescan in progress is cancelled first.
void OnClose() {
    if (gScanDialog.prescanRunning) gScanDialog.cancelPrescan = true;
    gScanDialog.host->requestClose();
}

INT_PTR CALLBACK ScanDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog, reinterpret_cast<ScanDialogSettings*>(lParam));
        case WM_COMMAND:
            OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_NOTIFY: {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->idFrom == IDC_MAIN_TABS) OnTabNotify(dialog, header);
            // The answer to TCN_SELCHANGING is the message result, which
            // other messages (UM_FORMATSIZE) leave behind: the change is
            // always allowed.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        case WM_DRAWITEM:
            OnDrawItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_ENABLE: {
            HWND page = CurrentPage(dialog);
            if (page) EnableWindow(page, BOOL(wParam));
            return TRUE;
        }
        case WM_CLOSE:
            OnClose();
            return TRUE;
        case UM_UPDATEREADOUT:
            UpdateReadouts(dialog);
            return TRUE;
        case UM_FORMATSIZE:
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, FormatSizeText(dialog, wParam, lParam));
            return TRUE;
        case UM_REFRESH:
            RefreshToolButtons(dialog);
            return TRUE;
        case UM_PAUSEANIMATION:
        case UM_RESUMEANIMATION: {
            gScanDialog.transferRunning = message == UM_PAUSEANIMATION;
            ScanDialogState* state = DialogState(dialog);
            if (state && state->settings->previewWindow) SendMessageA(state->settings->previewWindow, message, 0, 0);
            return TRUE;
        }
        case WM_DESTROY:
            OnDestroy(dialog);
            return TRUE;
        case WM_NCDESTROY:
            OnNcDestroy(dialog);
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

int OwnerCharacterSet(HWND parent) {
    HDC dc = GetDC(parent);
    if (!dc) return DEFAULT_CHARSET;
    int set = GetTextCharset(dc);
    ReleaseDC(parent, dc);
    return set;
}

// The HTML Help control is loaded on first use and kept: loading it again
// for every opening of the dialog costs more than the dialog itself.
HtmlHelpFunction HtmlHelpEntry() {
    static HMODULE library = nullptr;
    static HtmlHelpFunction entry = nullptr;
    if (!library) {
        library = LoadLibraryA("hhctrl.ocx");
        if (library) entry = reinterpret_cast<HtmlHelpFunction>(GetProcAddress(library, "HtmlHelpA"));
    }
    return entry;
}

ScanDialogState* DialogState(HWND dialog) {
    return reinterpret_cast<ScanDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

std::string DialogText(UINT id) {
    char text[1024];
    HINSTANCE module = gScanDialog.host ? gScanDialog.host->module : nullptr;
    int length = LoadLocalizedString(module, id, text, sizeof text);
    return length > 0 ? std::string(text) : std::string();
}

int CurrentTab(HWND dialog) {
    ScanDialogState* state = DialogState(dialog);
    if (!state) return -1;
    return int(SendMessageA(state->tabs, TCM_GETCURSEL, 0, 0));
}

HWND EnsurePage(HWND dialog, int tab) {
    ScanDialogState* state = DialogState(dialog);
    if (!state || tab < 0 || tab >= state->tabCount) return nullptr;
    if (state->pages[tab]) return state->pages[tab];
    HWND page = kPageFactories[tab](dialog, state->settings.get());
    if (!page) return nullptr;
    TCITEMA item = {};
    item.mask = TCIF_PARAM;
    item.lParam = reinterpret_cast<LPARAM>(page);
    SendMessageA(state->tabs, TCM_SETITEMA, WPARAM(tab), reinterpret_cast<LPARAM>(&item));
    // Made while the dialog is disabled (a transfer running), it starts so too.
    if (!IsWindowEnabled(dialog)) EnableWindow(page, FALSE);
    state->pages[tab] = page;
    return page;
}

HWND CurrentPage(HWND dialog) {
    int tab = CurrentTab(dialog);
    if (tab < 0 || tab >= kPageCount) return nullptr;
    return DialogState(dialog)->pages[tab];
}

int OpenScanDialog(const ScanSession* session, HWND parent, const ScanDialogHost* host) {
    if (gScanDialog.window && IsWindow(gScanDialog.window)) {
        ShowWindow(gScanDialog.window, SW_SHOW);
        SetForegroundWindow(gScanDialog.window);
        return 1;
    }
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    gScanDialog = ScanDialogProcess();
    gScanDialog.host = host;
    gScanDialog.session = session;

    gSettingsTaken = false;
    int templateId = MainDialogTemplate(OwnerCharacterSet(parent));
    ScanDialogSettings* settings = new ScanDialogSettings();
    ResetDialogRecord(settings);
    if (!LoadDefaultScanMode(settings)) ResetDialogRecord(settings);
    SeedFromSession(settings, session);

    HWND dialog = CreateDialogParamA(host->module, MAKEINTRESOURCEA(templateId), parent, ScanDialogProc,
                                     reinterpret_cast<LPARAM>(settings));
    if (!dialog) {
        // Without WM_INITDIALOG nobody took the settings.
        if (!gSettingsTaken) delete settings;
        gScanDialog = ScanDialogProcess();
        return 0;
    }
    SetWindowTextA(dialog, DialogText(IDS_DIALOG_TITLE).c_str());
    for (const ControlText& text : kControlTexts) SetDlgItemTextA(dialog, text.control, DialogText(text.text).c_str());
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    return 1;
}

void CloseScanDialog() {
    if (!gScanDialog.window) return;
    if (gScanDialog.prescanRunning) {
        gScanDialog.cancelPrescan = true;
        gScanDialog.destroyPending = true;
        return;
    }
    DestroyWindow(gScanDialog.window);
    gScanDialog = ScanDialogProcess();
}

HWND ScanDialogWindow() { return gScanDialog.window; }

int PauseSelectionAnimation(int pause) {
    if (!gScanDialog.window) return 0;
    SendMessageA(gScanDialog.window, pause ? UM_PAUSEANIMATION : UM_RESUMEANIMATION, 0, 0);
    return 1;
}
