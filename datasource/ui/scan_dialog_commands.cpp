// Commands of the main scan dialog: Preview, Scan, Help, About, the tool
// buttons and their pictures, the unit list and the three readouts.
#include <cstdio>
#include <cstring>
#include <string>

#include "resources/ids_main_dialog.h"
#include "resources/ids_preview.h"
#include "resources/resource.h"
#include "settings/localized_text.h"
#include "ui/about_box.h"
#include "ui/dialog_messages.h"
#include "ui/preview_scan.h"
#include "ui/scan_dialog_pictures.h"
#include "ui/scan_dialog_readouts.h"
#include "ui/scan_dialog_state.h"
#include "ui/scan_pages.h"

namespace {

constexpr UINT kHelpContext = 0x000F;  // HH_HELP_CONTEXT
constexpr size_t kSizeTextLength = 32;  // UM_FORMATSIZE's buffer

// Indexed by display unit 0..5. UpdateReadouts sends any out-of-range unit to index 3, so every
// index it uses stays inside this table.
const UINT kUnitAbbreviations[kDisplayUnits] = {IDS_ABBREV_INCHES, IDS_ABBREV_CENTIMETERS, IDS_ABBREV_MILLIMETERS,
                                                IDS_ABBREV_PIXELS, IDS_ABBREV_PICAS,       IDS_ABBREV_POINTS};

// Valid only between WM_INITDIALOG and WM_NCDESTROY, while the state is attached to the window.
ScanDialogSettings* Settings(HWND dialog) { return DialogState(dialog)->settings.get(); }

// The warning is system-modal and has a localized title and text. OnScan returns right after it,
// so no transfer is announced.
void Warn(HWND owner, UINT text) {
    MessageBoxA(owner, DialogText(text).c_str(), DialogText(IDS_WARNING).c_str(),
                MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

// The current page commits its pending edits: 1 when all are valid. Without
// pages nothing is pending.
bool PageAccepts(HWND dialog) {
    HWND page = CurrentPage(dialog);
    // A page that answers 0 keeps its invalid edit, and the caller stops before anything is
    // prescanned or announced.
    return !page || SendMessageA(page, UM_VALIDATE, 0, 0) != 0;
}

// Lets the dialog handle its messages between the prescan's reads; false
// once a close was requested or the dialog is going.
bool PumpDuringPrescan(void*) {
    MSG message;
    HWND dialog = gScanDialog.window;
    // cancelPrescan is tested before each message, so a close set by a message dispatched here
    // ends the loop at once.
    while (dialog && !gScanDialog.cancelPrescan && PeekMessageA(&message, dialog, 0, 0, PM_REMOVE)) {
        // IsDialogMessageA gives the dialog its keyboard navigation; only messages it does not
        // take are translated and dispatched.
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return !gScanDialog.cancelPrescan;
}

void OnPreview(HWND dialog) {
    ScanDialogSettings* settings = Settings(dialog);
    // Refused while a transfer runs (its progress window lets the dialog's
    // messages through), before any mark of the engine is touched.
    if (gScanDialog.transferRunning || !PrescanPossible()) return;
    gScanDialog.host->markComingScanIsPreview(1);
    if (!PageAccepts(dialog)) return;
    if (settings->previewWindow) {
        // The message is sent, not posted, so the preview has read previewArea before
        // RunPreviewScan starts.
        SendMessageA(settings->previewWindow, UM_SETPRESCANAREA, 0, reinterpret_cast<LPARAM>(&settings->previewArea));
    }
    // While this is set, OnCommand drops every command but Close, because the prescan pumps the
    // dialog's messages.
    gScanDialog.prescanRunning = true;
    gScanDialog.cancelPrescan = false;
    // pages[1] may still be null when that page's tab was never shown.
    RunPreviewScan(settings, gScanDialog.session, gScanDialog.host, DialogState(dialog)->pages[1], PumpDuringPrescan,
                   nullptr);
    gScanDialog.prescanRunning = false;
    // Both flags are cleared after the run so the next prescan does not start out cancelled.
    gScanDialog.cancelPrescan = false;
    // A close during the prescan only set destroyPending. The window is destroyed here, after
    // RunPreviewScan has returned, and the readouts are then left alone.
    if (gScanDialog.destroyPending) {
        DestroyWindow(dialog);
        return;
    }
    UpdateReadouts(dialog);
}

void OnScan(HWND dialog) {
    ScanDialogSettings* settings = Settings(dialog);
    gScanDialog.host->markComingScanIsPreview(0);
    // The check converts the settings into a copy of the session, so an oversized scan is refused
    // before the page commits or the host hears of it.
    if (ImageTooLarge(settings, gScanDialog.session)) {
        Warn(dialog, IDS_MSG_IMAGE_TOO_LARGE);
        return;
    }
    if (!PageAccepts(dialog)) return;
    HGLOBAL crop = nullptr;
    if (settings->previewWindow) {
        // The preview hands back a global block with the unprocessed crop, or 0. The host gets it
        // with showProgress 1, and the dialog frees it afterwards because the block stays the
        // dialog's.
        crop = reinterpret_cast<HGLOBAL>(SendMessageA(settings->previewWindow, UM_GETRAWCROP, 0, 0));
    }
    gScanDialog.host->announceTransferReady(settings, crop, 1);
    if (crop) GlobalFree(crop);
}

void OnHelp(HWND dialog) {
    ScanDialogState* state = DialogState(dialog);
    // Without the HTML Help control, Help does nothing.
    if (!state->htmlHelp) return;
    char file[MAX_PATH];
    FindHelpFile(file, sizeof file);
    int tab = CurrentTab(dialog);
    // CurrentTab is -1 without pages. That is mapped to tab 0, so the context becomes 1000 rather
    // than 0.
    state->htmlHelp(dialog, file, kHelpContext, DWORD_PTR(HelpContextForTab(tab < 0 ? 0 : tab)));
}

void OnAbout(HWND dialog) { ShowAboutBox(dialog); }

void OnTool(HWND dialog, int16_t tool) {
    Settings(dialog)->previewTool = tool;
    // All three tool buttons are repainted, because ButtonPicture moves the pushed picture from
    // the old tool to the new one.
    for (int id : {IDC_TOOL_SELECT, IDC_TOOL_ZOOM_IN, IDC_TOOL_ZOOM_OUT}) InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
}

void OnUnitChosen(HWND dialog) {
    ScanDialogSettings* settings = Settings(dialog);
    LRESULT unit = SendDlgItemMessageA(dialog, IDC_UNIT_COMBO, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL returns CB_ERR (-1) when nothing is selected; that and any index past the six
    // units are ignored.
    if (unit < 0 || unit >= kDisplayUnits) return;
    settings->displayUnit = int16_t(unit);
    // The ruler corner and the preview are repainted because both show lengths in the display
    // unit.
    InvalidateRect(GetDlgItem(dialog, IDC_RULER_CORNER), nullptr, TRUE);
    if (settings->previewWindow) SendMessageA(settings->previewWindow, UM_REPAINTPREVIEW, 0, 0);
    UpdateReadouts(dialog);
}

// Picture of an owner-drawn button by the current tool and zoom.
int ButtonPicture(const ScanDialogSettings* s, int control) {
    switch (control) {
        // Select (tool 0) is drawn pushed while it is active. Zoom in is drawn disabled from 800%
        // up and zoom out at 100% or below, whichever tool is active.
        case IDC_TOOL_SELECT: return s->previewTool != 0 ? IDB_SELECT : IDB_SELECT_PUSHED;
        case IDC_TOOL_ZOOM_IN:
            if (s->zoomPercent >= 800) return IDB_ZOOMIN_DISABLED;
            return s->previewTool == 1 ? IDB_ZOOMIN_PUSHED : IDB_ZOOMIN;
        case IDC_TOOL_ZOOM_OUT:
            if (s->zoomPercent <= 100) return IDB_ZOOMOUT_DISABLED;
            return s->previewTool == 2 ? IDB_ZOOMOUT_PUSHED : IDB_ZOOMOUT;
        case IDC_MAIN_ABOUT: return IDB_ABOUT;
        // 0 means no picture. DialogPicture returns null for it, so the button is drawn plain.
        default: return 0;
    }
}

// Without its picture a button is drawn as a plain frame with its text.
void DrawPlainButton(const DRAWITEMSTRUCT* item, bool pressed) {
    RECT r = item->rcItem;
    FillRect(item->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(item->hDC, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    char text[64] = "";
    GetWindowTextA(item->hwndItem, text, sizeof text);
    if (text[0] == '\0') {
        // An empty caption gets a text glyph chosen by control id; any other id without text falls
        // to "-".
        const char* glyph = item->CtlID == IDC_TOOL_SELECT ? "[ ]" : item->CtlID == IDC_TOOL_ZOOM_IN ? "+" : "-";
        strcpy(text, glyph);
    }
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, GetSysColor((item->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    DrawTextA(item->hDC, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (item->itemState & ODS_FOCUS) {
        InflateRect(&r, -3, -3);
        DrawFocusRect(item->hDC, &r);
    }
}

}  // namespace

void OnCommand(HWND dialog, int id, int code) {
    // During a prescan only Close passes. It posts WM_CLOSE, which the prescan's message pump then
    // dispatches.
    if (gScanDialog.prescanRunning && id != IDC_MAIN_CLOSE) return;
    switch (id) {
        case IDC_MAIN_PREVIEW:
        case IDM_PREVIEW: OnPreview(dialog); break;
        case IDC_MAIN_SCAN:
        case IDM_SCAN: OnScan(dialog); break;
        case IDC_MAIN_ABOUT: OnAbout(dialog); break;
        case IDC_MAIN_HELP: OnHelp(dialog); break;
        case IDC_TOOL_SELECT: OnTool(dialog, 0); break;
        case IDC_TOOL_ZOOM_IN: OnTool(dialog, 1); break;
        case IDC_TOOL_ZOOM_OUT: OnTool(dialog, 2); break;
        case IDC_UNIT_COMBO:
            // Both notifications are handled. The handler reads the current selection, so running
            // twice for one choice only repeats the same update.
            if (code == CBN_SELENDOK || code == CBN_SELCHANGE) OnUnitChosen(dialog);
            break;
        // WM_CLOSE is posted so it is handled after this command returns.
        case IDC_MAIN_CLOSE: PostMessageA(dialog, WM_CLOSE, 0, 0); break;
        case IDM_MINIMIZE: ShowWindow(dialog, SW_MINIMIZE); break;
        default:
            // Enter and Escape reach the dialog as IDOK and IDCANCEL: neither
            // scans nor closes.
            break;
    }
}

void OnDrawItem(HWND dialog, const DRAWITEMSTRUCT* item) {
    if (item->CtlType != ODT_BUTTON) return;
    int picture = ButtonPicture(Settings(dialog), int(item->CtlID));
    bool pressed = (item->itemState & ODS_SELECTED) != 0;
    // The bitmap belongs to the picture cache: only the memory DC made here is deleted.
    HBITMAP bitmap = DialogPicture(gScanDialog.host->module, picture);
    if (!bitmap) {
        DrawPlainButton(item, pressed);
        return;
    }
    BITMAP info;
    // The bitmap's own size is the source rectangle, so StretchBlt scales the whole picture to the
    // button.
    GetObjectA(bitmap, sizeof info, &info);
    HDC memory = CreateCompatibleDC(item->hDC);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT& r = item->rcItem;
    // A pressed button's picture is shifted one pixel right and down so it looks pushed in.
    int offset = pressed ? 1 : 0;
    SetStretchBltMode(item->hDC, COLORONCOLOR);
    StretchBlt(item->hDC, r.left + offset, r.top + offset, r.right - r.left, r.bottom - r.top, memory, 0, 0,
               info.bmWidth, info.bmHeight, SRCCOPY);
    // The old object is selected back before DeleteDC, so the cached bitmap is not left in a
    // deleted DC.
    SelectObject(memory, old);
    DeleteDC(memory);
    if (item->itemState & ODS_FOCUS) {
        RECT focus = r;
        InflateRect(&focus, -2, -2);
        DrawFocusRect(item->hDC, &focus);
    }
}

void RefreshToolButtons(HWND dialog) {
    const ScanDialogSettings* settings = Settings(dialog);
    // Only the zoom buttons are enabled or disabled, by the main dialog's rules (page 0). All
    // three are repainted because their pictures depend on zoom and tool.
    for (int id : {IDC_TOOL_ZOOM_IN, IDC_TOOL_ZOOM_OUT}) EnableWindow(GetDlgItem(dialog, id), ControlEnabled(settings, 0, id));
    for (int id : {IDC_TOOL_SELECT, IDC_TOOL_ZOOM_IN, IDC_TOOL_ZOOM_OUT}) InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
}

void UpdateReadouts(HWND dialog) {
    const ScanDialogSettings* s = Settings(dialog);
    // A display unit out of range falls back to 3, the pixel unit.
    int unit = s->displayUnit >= 0 && s->displayUnit < kDisplayUnits ? s->displayUnit : 3;
    std::string abbreviation = DialogText(kUnitAbbreviations[unit]);
    char text[64];
    // The sides are taken as doubles, so right - left cannot overflow. Example: 10200 area units
    // at 300 dpi in unit 3 is 10200*300/1200 = 2550, shown as 2550 and the pixel abbreviation.
    FormatLength(AreaUnitsIn(unit, double(s->area.right) - s->area.left, s->resolution), unit, abbreviation.c_str(),
                 text, sizeof text);
    SetDlgItemTextA(dialog, IDC_READOUT_WIDTH, text);
    FormatLength(AreaUnitsIn(unit, double(s->area.bottom) - s->area.top, s->resolution), unit, abbreviation.c_str(),
                 text, sizeof text);
    SetDlgItemTextA(dialog, IDC_READOUT_HEIGHT, text);
    // Percent 0 means the settings' scalePercent. An unknown image type blanks the size readout.
    if (!FormatSizeText(dialog, 0, reinterpret_cast<LPARAM>(text))) text[0] = '\0';
    SetDlgItemTextA(dialog, IDC_READOUT_SIZE, text);
}

LRESULT FormatSizeText(HWND dialog, WPARAM percent, LPARAM buffer) {
    // A null buffer returns 0, the same as an unknown image type.
    if (!buffer) return 0;
    char* text = reinterpret_cast<char*>(buffer);
    std::string megabytes = DialogText(IDS_SIZE_MEGABYTES);
    std::string kilobytes = DialogText(IDS_SIZE_KILOBYTES);
    // kSizeTextLength caps the write at the 32 bytes UM_FORMATSIZE promises; snprintf cuts longer
    // text.
    if (!FormatDataSize(Settings(dialog), int(percent), megabytes.c_str(), kilobytes.c_str(), text, kSizeTextLength))
        return 0;
    // The buffer itself is returned as the nonzero success result.
    return buffer;
}
