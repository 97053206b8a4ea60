// The Image Options page (dialog 1012): sharpness, rotation, mirror, flip
// and negative, each with its picture.
#include "resources/resource.h"
#include "settings/settings_store.h"
#include "ui/dialog_messages.h"
#include "ui/page_common.h"
#include "ui/scan_pages.h"

namespace {

// The page number that ControlEnabled and ControlShown use to apply this page's rules.
constexpr int kPage = 3;

// The values are both the combo item data and the cycle order for clicks on the picture: Normal,
// then Sharp, then Sharper, then Soft, then back to Normal.
const PageListEntry kSharpness[] = {
    {0, IDS_SHARPNESS_NORMAL, IDB_SHARPNESS_NORMAL},
    {1, IDS_SHARPNESS_SHARP, IDB_SHARPNESS_SHARP},
    {2, IDS_SHARPNESS_SHARPER, IDB_SHARPNESS_SHARPER},
    {3, IDS_SHARPNESS_SOFT, IDB_SHARPNESS_SOFT},
};
const PageListEntry kRotations[] = {
    {0, IDS_ROTATION_NONE, IDB_ROTATION_NONE},
    {1, IDS_ROTATION_CLOCKWISE, IDB_ROTATION_CLOCKWISE},
    {2, IDS_ROTATION_COUNTERCLOCKWISE, IDB_ROTATION_COUNTERCLOCKWISE},
    {3, IDS_ROTATION_180, IDB_ROTATION_180},
};
// Both lists have this many entries. FillList, FindEntry and NextEntryValue all rely on it.
constexpr int kListLength = 4;

const struct {
    int control;
    UINT textId;
} kTexts[] = {
    {IDC_OPTIONS_SHARPNESS_LABEL, IDS_OPTIONS_SHARPNESS}, {IDC_OPTIONS_ROTATION_LABEL, IDS_OPTIONS_ROTATION},
    {IDC_OPTIONS_MIRROR, IDS_OPTIONS_MIRROR},             {IDC_OPTIONS_FLIP, IDS_OPTIONS_FLIP},
    {IDC_OPTIONS_NEGATIVE, IDS_OPTIONS_NEGATIVE},         {IDC_PAGE_DEFAULTS, IDS_DEFAULTS},
};

void Check(HWND page, int control, int32_t flag) {
    CheckDlgButton(page, control, flag ? BST_CHECKED : BST_UNCHECKED);
}

void RepaintPictures(HWND page) {
    for (int control : {IDC_OPTIONS_SHARPNESS_PICTURE, IDC_OPTIONS_ROTATION_PICTURE, IDC_OPTIONS_MIRROR_PICTURE,
                        IDC_OPTIONS_NEGATIVE_PICTURE}) {
        RepaintControl(page, control);
    }
}

void Refresh(HWND page) {
    PageState* state = StateOfPage(page);
    if (!state) return;
    const ScanDialogSettings* settings = state->settings;
    // The flag makes OnCommand ignore the notifications that the refill, selection and check calls
    // may send, so loading does not write back into the settings.
    state->loading = true;
    MovePageToPageRect(page, settings);
    HWND sharpness = GetDlgItem(page, IDC_OPTIONS_SHARPNESS);
    FillList(sharpness, kSharpness, kListLength);
    SelectListValue(sharpness, settings->sharpness);
    HWND rotation = GetDlgItem(page, IDC_OPTIONS_ROTATION);
    FillList(rotation, kRotations, kListLength);
    SelectListValue(rotation, settings->rotation);
    Check(page, IDC_OPTIONS_MIRROR, settings->mirror);
    Check(page, IDC_OPTIONS_FLIP, settings->flipVertical);
    Check(page, IDC_OPTIONS_NEGATIVE, settings->negative);
    ApplyControlRules(page, settings, kPage,
                      {IDC_OPTIONS_SHARPNESS, IDC_OPTIONS_ROTATION, IDC_OPTIONS_MIRROR, IDC_OPTIONS_FLIP,
                       IDC_OPTIONS_NEGATIVE, IDC_OPTIONS_SHARPNESS_PICTURE, IDC_OPTIONS_ROTATION_PICTURE,
                       IDC_OPTIONS_SHARPNESS_LABEL, IDC_OPTIONS_ROTATION_LABEL},
                      true);
    RepaintPictures(page);
    state->loading = false;
}

void SetSharpness(HWND page, ScanDialogSettings* settings, int value) {
    // A value of -1 comes from an empty combo selection and is ignored. An unchanged value is also
    // skipped, so the second of the CBN_SELCHANGE and CBN_SELENDOK pair does nothing.
    if (value < 0 || value == settings->sharpness) return;
    settings->sharpness = static_cast<int16_t>(value);
    // The selection is set again because picture clicks change the value without going through the
    // combo.
    SelectListValue(GetDlgItem(page, IDC_OPTIONS_SHARPNESS), value);
    RepaintControl(page, IDC_OPTIONS_SHARPNESS_PICTURE);
}

void SetRotation(HWND page, ScanDialogSettings* settings, int value) {
    if (value < 0 || value == settings->rotation) return;
    settings->rotation = static_cast<int16_t>(value);
    SelectListValue(GetDlgItem(page, IDC_OPTIONS_ROTATION), value);
    RepaintControl(page, IDC_OPTIONS_ROTATION_PICTURE);
    TellMainDialog(page, UM_UPDATEREADOUT);  // a quarter turn swaps width and height
}

void Toggle(HWND page, int control, int32_t* flag, int picture) {
    *flag = *flag ? 0 : 1;
    Check(page, control, *flag);
    RepaintControl(page, picture);
}

void OnDefaults(HWND page, ScanDialogSettings* settings) {
    // The paper source is reset before the dialog settings. Afterwards this page, the main dialog
    // and the preview are each refreshed, and the preview also reprocesses the image.
    SelectPaperSource(settings, 0);
    ResetDialogSettings(settings);
    Refresh(page);
    TellMainDialog(page, UM_REFRESH);
    TellPreview(settings, UM_REPAINTPREVIEW);
    TellPreview(settings, UM_REPROCESS);
}

void OnCommand(HWND page, int control, WORD code) {
    PageState* state = StateOfPage(page);
    if (!state || state->loading) return;
    ScanDialogSettings* settings = state->settings;
    // Either combo notification is read as a new choice from the item data, with -1 when nothing
    // is selected.
    if (code == CBN_SELCHANGE || code == CBN_SELENDOK) {
        const int value = SelectedListValue(GetDlgItem(page, control), -1);
        if (control == IDC_OPTIONS_SHARPNESS) SetSharpness(page, settings, value);
        if (control == IDC_OPTIONS_ROTATION) SetRotation(page, settings, value);
        return;
    }
    if (code != BN_CLICKED) return;
    switch (control) {
        case IDC_OPTIONS_SHARPNESS_PICTURE:
            SetSharpness(page, settings, NextEntryValue(kSharpness, kListLength, settings->sharpness));
            break;
        case IDC_OPTIONS_ROTATION_PICTURE:
            SetRotation(page, settings, NextEntryValue(kRotations, kListLength, settings->rotation));
            break;
        case IDC_OPTIONS_MIRROR:
            Toggle(page, control, &settings->mirror, IDC_OPTIONS_MIRROR_PICTURE);
            break;
        case IDC_OPTIONS_FLIP:
            // Flip redraws the mirror picture, because that one picture shows the mirror and flip
            // combination.
            Toggle(page, control, &settings->flipVertical, IDC_OPTIONS_MIRROR_PICTURE);
            break;
        case IDC_OPTIONS_NEGATIVE:
            Toggle(page, control, &settings->negative, IDC_OPTIONS_NEGATIVE_PICTURE);
            // Only the negative toggle reprocesses the preview.
            TellPreview(settings, UM_REPROCESS);
            break;
        case IDC_PAGE_DEFAULTS:
            OnDefaults(page, settings);
            break;
        default:
            break;
    }
}

// Gives the bitmap for an owner-drawn control from the current settings. Values not in a list, and
// unknown controls, give 0.
int PictureOf(const ScanDialogSettings* settings, int control) {
    const PageListEntry* entry = nullptr;
    switch (control) {
        case IDC_OPTIONS_SHARPNESS_PICTURE:
            entry = FindEntry(kSharpness, kListLength, settings->sharpness);
            return entry ? entry->bitmapId : 0;
        case IDC_OPTIONS_ROTATION_PICTURE:
            entry = FindEntry(kRotations, kListLength, settings->rotation);
            return entry ? entry->bitmapId : 0;
        case IDC_OPTIONS_MIRROR_PICTURE:
            // When the mirror control is hidden, its picture shows the plain no-rotation bitmap
            // whatever the flags are.
            if (!ControlShown(settings, kPage, IDC_OPTIONS_MIRROR)) return IDB_ROTATION_NONE;
            if (settings->mirror && settings->flipVertical) return IDB_MIRROR_FLIP;
            if (settings->mirror) return IDB_MIRROR;
            return settings->flipVertical ? IDB_FLIP : IDB_ROTATION_NONE;
        case IDC_OPTIONS_NEGATIVE_PICTURE:
            return settings->negative ? IDB_NEGATIVE_ON : IDB_NEGATIVE_OFF;
        default:
            return 0;
    }
}

// Only the texts are set here. Returning FALSE from WM_INITDIALOG tells the dialog manager not to
// set the default focus.
BOOL OnInitDialog(HWND page, LPARAM settings) {
    AttachPageState(page, settings);
    for (const auto& text : kTexts) SetLocalizedControlText(page, text.control, text.textId);
    // The lists are filled when the page is first shown: it is made hidden.
    return FALSE;
}

INT_PTR CALLBACK ImageOptionsProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(page, lParam);
        case WM_SHOWWINDOW:
            // WM_SHOWWINDOW has a nonzero wParam only when the page is being shown, so hiding does
            // not refresh.
            if (wParam) Refresh(page);
            return FALSE;
        case UM_REFRESH:
            Refresh(page);
            return TRUE;
        case UM_VALIDATE:
            SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);  // nothing here is typed
            return TRUE;
        case WM_COMMAND:
            OnCommand(page, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            const PageState* state = StateOfPage(page);
            DrawPicture(item, state ? PictureOf(state->settings, static_cast<int>(item->CtlID)) : 0);
            return TRUE;
        }
        // WM_NCDESTROY is the last message a window receives, so the state is freed here and not
        // earlier.
        case WM_NCDESTROY:
            ReleasePageState(page);
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

HWND CreateImageOptionsPage(HWND dialog, ScanDialogSettings* settings) {
    return CreatePage(dialog, IDD_PAGE_OPTIONS, ImageOptionsProc, settings);
}
