// The Image Quality page (dialog 1011): automatic correction or levels per
// channel, and the line-art threshold. The number fields and the track bar
// edit the settings; the level editor draws the graph and drags the handles.
#include <windows.h>
#include <commctrl.h>


#include "resources/resource.h"
#include "settings/settings_store.h"
#include "ui/committing_edit.h"
#include "ui/dialog_messages.h"
#include "ui/level_editor.h"
#include "ui/page_common.h"
#include "ui/page_quality_fields.h"
#include "ui/scan_pages.h"

namespace {

// The page number that ControlEnabled and ControlShown use for this page's rules.
constexpr int kPage = 2;

// The composite channel comes first, so filling only one entry offers just the composite channel
// for grey and diffusion images.
const PageListEntry kChannels[] = {
    {kChannelComposite, IDS_CHANNEL_RGB, 0},
    {kChannelRed, IDS_CHANNEL_RED, 0},
    {kChannelGreen, IDS_CHANNEL_GREEN, 0},
    {kChannelBlue, IDS_CHANNEL_BLUE, 0},
};

const struct {
    int control;
    UINT textId;
} kTexts[] = {
    {IDC_QUALITY_AUTO, IDS_QUALITY_AUTO_CORRECTION},  {IDC_QUALITY_AUTO_NOTE, IDS_QUALITY_AUTO_NOTE},
    {IDC_QUALITY_MANUAL, IDS_QUALITY_USER_SETTINGS},  {IDC_QUALITY_CHANNEL_LABEL, IDS_QUALITY_CHANNEL},
    {IDC_QUALITY_THRESHOLD_LABEL, IDS_QUALITY_THRESHOLD}, {IDC_QUALITY_INPUT_LABEL, IDS_QUALITY_INPUT_LEVEL},
    {IDC_QUALITY_OUTPUT_LABEL, IDS_QUALITY_OUTPUT_LEVEL}, {IDC_QUALITY_RESET, IDS_QUALITY_RESET},
    {IDC_PAGE_DEFAULTS, IDS_DEFAULTS},
};

// The maximum number of characters for each edit field, applied with EM_LIMITTEXT before the field
// is made a committing edit.
const struct {
    int control;
    int length;
} kFields[] = {
    {IDC_QUALITY_THRESHOLD_FIELD, 3}, {IDC_QUALITY_INPUT_HIGHLIGHT, 3}, {IDC_QUALITY_INPUT_SHADOW, 3},
    {IDC_QUALITY_MIDTONE, 5},         {IDC_QUALITY_OUTPUT_SHADOW, 3},   {IDC_QUALITY_OUTPUT_HIGHLIGHT, 3},
};

// Every control on the page. Each refresh enables and shows or hides each one according to the
// page rules.
constexpr int kAllControls[] = {
    IDC_QUALITY_AUTO,          IDC_QUALITY_AUTO_NOTE,         IDC_QUALITY_MANUAL,
    IDC_QUALITY_CHANNEL_LABEL, IDC_QUALITY_CHANNEL,           IDC_QUALITY_GRAPH_FRAME,
    IDC_QUALITY_GRAPH,         IDC_QUALITY_INPUT_STRIP,       IDC_QUALITY_OUTPUT_STRIP,
    IDC_QUALITY_INPUT_LABEL,   IDC_QUALITY_INPUT_SHADOW,      IDC_QUALITY_MIDTONE,
    IDC_QUALITY_INPUT_HIGHLIGHT, IDC_QUALITY_OUTPUT_LABEL,    IDC_QUALITY_OUTPUT_SHADOW,
    IDC_QUALITY_OUTPUT_HIGHLIGHT, IDC_QUALITY_RESET,          IDC_QUALITY_THRESHOLD_LABEL,
    IDC_QUALITY_THRESHOLD_FIELD, IDC_QUALITY_TRACKBAR,        IDC_QUALITY_SCALE_PICTURE,
};

void Refresh(HWND page) {
    PageState* state = StateOfPage(page);
    if (!state) return;
    ScanDialogSettings* settings = state->settings;
    state->loading = true;
    MovePageToPageRect(page, settings);
    // Automatic correction is switched off whenever the page rules disable its button, so a
    // disabled option is never left selected.
    if (!ControlEnabled(settings, kPage, IDC_QUALITY_AUTO)) settings->autoCorrection = 0;
    CheckRadioButton(page, IDC_QUALITY_AUTO, IDC_QUALITY_MANUAL,
                     settings->autoCorrection ? IDC_QUALITY_AUTO : IDC_QUALITY_MANUAL);
    const bool compositeOnly = settings->imageType == kImageGray || settings->imageType == kImageDiffusion;
    // A stored channel outside 0 to kToneChannels-1, or any non-composite channel on a
    // composite-only type, falls back to the composite channel before the list is selected.
    if (compositeOnly || settings->levelChannel < 0 || settings->levelChannel >= kToneChannels) {
        settings->levelChannel = kChannelComposite;
    }
    HWND channels = GetDlgItem(page, IDC_QUALITY_CHANNEL);
    FillList(channels, kChannels, compositeOnly ? 1 : kToneChannels);
    SelectListValue(channels, settings->levelChannel);
    // The curve channel always follows the level channel that is shown here.
    settings->curveChannel = settings->levelChannel;
    // Every level record is corrected before the number fields and the graph show them.
    for (LevelRecord& level : settings->levels) KeepLevelInvariants(&level);
    ShowQualityFields(page, settings);
    for (int control : {IDC_QUALITY_GRAPH, IDC_QUALITY_INPUT_STRIP, IDC_QUALITY_OUTPUT_STRIP}) {
        RepaintControl(page, control);
    }
    for (int control : kAllControls) {
        HWND window = GetDlgItem(page, control);
        EnableWindow(window, ControlEnabled(settings, kPage, control) ? TRUE : FALSE);
        ShowWindow(window, ControlShown(settings, kPage, control) ? SW_SHOWNA : SW_HIDE);
    }
    state->loading = false;
}

void ResetLevelsAndCurves(ScanDialogSettings* settings) {
    for (int channel = 0; channel < kToneChannels; ++channel) {
        settings->levels[channel] = LevelRecord{255, 0, 100, 0, 255};
        ToneCurveRecord& curve = settings->toneCurves[channel];
        // Each curve becomes the identity table, so, for example, entry 128 maps to 128. Every
        // point is set to -1 except the two ends, which map 0 and 255 to themselves.
        for (int i = 0; i < 256; ++i) {
            curve.table[i] = static_cast<uint8_t>(i);
            curve.points[i] = -1;
        }
        curve.points[0] = 0;
        curve.points[255] = 255;
    }
}

void OnCommand(HWND page, int control, WORD code) {
    PageState* state = StateOfPage(page);
    if (!state || state->loading) return;
    ScanDialogSettings* settings = state->settings;
    switch (code) {
        case EN_CHANGE:
            // The typed text is not committed yet. The edit is only told it has changed, and it
            // sends a commit code later.
            SendMessageA(GetDlgItem(page, control), UM_MARKDIRTY, 0, 0);
            return;
        case EN_COMMITENTER:
        case EN_COMMITFOCUS:
        case EN_COMMITVALIDATE:
            // The last argument is true only when the commit came from the Enter key.
            CommitQualityField(page, settings, control, code == EN_COMMITENTER);
            // Out-of-range values are held at their bounds: always accepted.
            if (code == EN_COMMITVALIDATE) SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);
            return;
        case EN_SHOWNEMPTY: {
            HWND field = GetDlgItem(page, control);
            // An empty field that has lost the focus gets the stored values written back into it.
            if (GetWindowTextLengthA(field) == 0 && GetFocus() != field) ShowQualityFields(page, settings);
            return;
        }
        default:
            break;
    }
    if (code == CBN_SELCHANGE && control == IDC_QUALITY_CHANNEL) {
        // Selecting a channel reads it from the item data, with the composite channel as the
        // fallback. The refresh then redraws the fields and the graph for that channel.
        settings->levelChannel = static_cast<int16_t>(SelectedListValue(GetDlgItem(page, control), 0));
        Refresh(page);
        return;
    }
    if (code != BN_CLICKED) return;
    switch (control) {
        case IDC_QUALITY_AUTO:
        case IDC_QUALITY_MANUAL:
            settings->autoCorrection = control == IDC_QUALITY_AUTO ? 1 : 0;
            Refresh(page);
            TellPreview(settings, UM_REPROCESS);
            break;
        case IDC_QUALITY_RESET:
            ResetLevelsAndCurves(settings);
            Refresh(page);
            TellPreview(settings, UM_REPROCESS);
            // The whole page is invalidated, so every drawn part is repainted after the reset.
            InvalidateRect(page, nullptr, TRUE);
            break;
        case IDC_PAGE_DEFAULTS:
            SelectPaperSource(settings, 0);
            // The channel goes back to the composite channel before the settings are reset. This
            // page, the main dialog and the preview are then refreshed in turn.
            settings->levelChannel = 0;
            ResetDialogSettings(settings);
            Refresh(page);
            TellMainDialog(page, UM_REFRESH);
            TellPreview(settings, UM_REPAINTPREVIEW);
            TellPreview(settings, UM_REPROCESS);
            break;
        default:
            break;
    }
}

BOOL OnInitDialog(HWND page, LPARAM settings) {
    AttachPageState(page, settings);
    for (const auto& text : kTexts) SetLocalizedControlText(page, text.control, text.textId);
    for (const auto& field : kFields) {
        HWND edit = GetDlgItem(page, field.control);
        // Each field's length limit is set before the field becomes a committing edit reporting to
        // this page.
        SendMessageA(edit, EM_LIMITTEXT, static_cast<WPARAM>(field.length), 0);
        MakeCommittingEdit(edit, page, field.control);
    }
    AttachLevelStrips(page);
    // Unlike the options page, this page fills its controls at creation and again each time it is
    // shown.
    Refresh(page);
    return FALSE;
}

INT_PTR CALLBACK ImageQualityProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(page, lParam);
        case WM_SHOWWINDOW:
            if (wParam) Refresh(page);
            return FALSE;
        case UM_REFRESH:
            Refresh(page);
            return TRUE;
        case UM_VALIDATE:
            SetWindowLongPtrA(page, DWLP_MSGRESULT, ValidateQualityFields(page));
            return TRUE;
        case WM_HSCROLL:
            // Only the threshold track bar is handled, and only once the page state exists.
            if (reinterpret_cast<HWND>(lParam) == GetDlgItem(page, IDC_QUALITY_TRACKBAR) && StateOfPage(page)) {
                OnThresholdScroll(page, StateOfPage(page)->settings, LOWORD(wParam));
            }
            return TRUE;
        case WM_COMMAND:
            OnCommand(page, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            PageState* state = StateOfPage(page);
            if (!state) return FALSE;
            switch (item->CtlID) {
                case IDC_QUALITY_GRAPH:
                    DrawLevelGraph(page, item, state->settings);
                    break;
                case IDC_QUALITY_INPUT_STRIP:
                case IDC_QUALITY_OUTPUT_STRIP:
                    DrawLevelStrip(page, item, state->settings);
                    break;
                default:
                    // Any other owner-drawn control gets the threshold scale bitmap if it is the
                    // scale picture. Otherwise it gets bitmap 0.
                    DrawPicture(item, item->CtlID == IDC_QUALITY_SCALE_PICTURE ? IDB_THRESHOLD_SCALE : 0);
                    break;
            }
            return TRUE;
        }
        case WM_NCDESTROY:
            ReleasePageState(page);
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

HWND CreateImageQualityPage(HWND dialog, ScanDialogSettings* settings) {
    // The track bar class is registered before the template is created. A dialog with an
    // unregistered control class fails to create.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    return CreatePage(dialog, IDD_PAGE_QUALITY, ImageQualityProc, settings);
}
