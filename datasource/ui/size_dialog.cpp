// The User Settings size dialog: the output width and height in any unit or
// as a percentage, sharing one percentage, with the resulting data size.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/ids_aux_dialogs.h"
#include "resources/resource.h"
#include "settings/settings_store.h"
#include "settings/source_module.h"
#include "ui/committing_edit.h"
#include "ui/dialog_messages.h"
#include "ui/page_common.h"
#include "ui/scan_dialog_readouts.h"
#include "ui/user_settings_dialogs.h"

namespace {

constexpr int kUnitCount = 7;  // six lengths and percent
constexpr int kMinPercent = 25;
// These bound the percentage itself; PercentAllowed also keeps the scaled resolution within
// 50..9600 dpi.
constexpr int kMaxPercent = 400;
constexpr double kMinResolution = 50;
constexpr double kMaxResolution = 9600;
// List order matches unit numbers 0..6 as used by LengthIn and InchesOf, with 6 for percent.
constexpr UINT kUnitNames[kUnitCount] = {IDS_UNIT_INCHES, IDS_UNIT_CENTIMETERS, IDS_UNIT_MILLIMETERS,
                                         IDS_UNIT_PIXELS, IDS_UNIT_PICAS,       IDS_UNIT_POINTS,
                                         IDS_UNIT_PERCENT};

// An output side holds its size block in every unit, the original length it scales, and the ids of
// its edit field and unit list.
struct Side {
    SizeBlock block;
    int32_t length;  // of the original, in area units
    int field;
    int unitList;
};

struct SizeDialog {
    ScanDialogSettings* settings;
    Side sides[2];  // width, height
    bool showing;   // the dialog is writing a field itself
};

// This is the pointer stored at WM_INITDIALOG; it is null for messages that arrive before it is
// stored.
SizeDialog* StateOf(HWND dialog) { return reinterpret_cast<SizeDialog*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

double LengthIn(const SizeBlock& block, int unit) {
    switch (unit) {
        case 0: return block.inches;
        case 1: return block.centimeters;
        case 2: return block.millimeters;
        case 3: return block.pixels;
        case 4: return block.picas;
        case 5: return block.points;
        // Every unit past 5, percent among them, reads the percentage.
        default: return block.percent;
    }
}

// Inches of `value` given in `unit` (not percent).
double InchesOf(double value, int unit, int32_t resolution) {
    switch (unit) {
        case 0: return value;
        case 1: return value / 2.54;
        case 2: return value / 25.4;
        // A zero or negative resolution gives 0 inches. That becomes a percentage of 0, which
        // PercentAllowed refuses.
        case 3: return resolution > 0 ? value / resolution : 0;
        case 4: return value / 6;
        default: return value / 72;
    }
}

// Limits are in characters: 6 for the other lengths, 5 for pixels and 3 for percent, which holds
// the maximum 400.
int FieldLimit(int unit) {
    switch (unit) {
        case 0:
        case 1:
        case 2: return 6;
        case 3: return 5;
        case 6: return 3;
        default: return 6;
    }
}

void FormatSide(const Side& side, char* text, size_t size) {
    const int unit = side.block.unit;
    const double value = LengthIn(side.block, unit);
    // Inches, centimeters and millimeters get three decimals, cut to the field limit, and a
    // trailing point is dropped. So 12345.678 becomes "12345." and then "12345".
    if (unit <= 2) {
        snprintf(text, size, "%.3f", value);
        const size_t limit = static_cast<size_t>(FieldLimit(unit));
        if (strlen(text) > limit) text[limit] = '\0';
        const size_t length = strlen(text);
        if (length && text[length - 1] == '.') text[length - 1] = '\0';
    } else {
        // Pixels, picas, points and percent are rounded half up to whole numbers.
        snprintf(text, size, "%.0f", std::floor(value + 0.5));
    }
}

void ShowSide(HWND dialog, SizeDialog* state, int index) {
    char text[32];
    FormatSide(state->sides[index], text, sizeof text);
    // showing covers SetWindowTextA, so the EN_CHANGE it sends is not taken for typing.
    state->showing = true;
    HWND field = GetDlgItem(dialog, state->sides[index].field);
    // The limit follows the side's unit and is set before the text, so the new text fits.
    SendMessageA(field, EM_LIMITTEXT, static_cast<WPARAM>(FieldLimit(state->sides[index].block.unit)), 0);
    SetWindowTextA(field, text);
    state->showing = false;
}

void ShowOutputGroup(HWND dialog, SizeDialog* state) {
    char label[64], megabytes[32], kilobytes[32], size[64], text[160];
    LoadText(IDS_GROUP_OUTPUT, label, sizeof label);
    LoadText(IDS_SIZE_MEGABYTES, megabytes, sizeof megabytes);
    LoadText(IDS_SIZE_KILOBYTES, kilobytes, sizeof kilobytes);
    // The size uses the width's percentage, which SetPercent keeps equal on both sides. Zero or an
    // unknown type shows the label alone.
    const int percent = static_cast<int>(state->sides[0].block.percent);
    if (percent > 0 && FormatDataSize(state->settings, percent, megabytes, kilobytes, size, sizeof size)) {
        snprintf(text, sizeof text, "%s %s", label, size);
    } else {
        snprintf(text, sizeof text, "%s", label);
    }
    SetDlgItemTextA(dialog, IDC_SIZE_OUTPUT_GROUP, text);
}

void ShowOriginal(HWND dialog, const ScanDialogSettings* s) {
    int unit = s->displayUnit;
    // An out-of-range unit falls back to pixels. Pixels, picas and points are truncated to whole
    // numbers; the other units show three decimals.
    if (unit < 0 || unit > 5) unit = 3;
    char name[64];
    LoadText(kUnitNames[unit], name, sizeof name);
    const int controls[2] = {IDC_SIZE_ORIGINAL_WIDTH, IDC_SIZE_ORIGINAL_HEIGHT};
    const double lengths[2] = {double(s->area.right) - s->area.left, double(s->area.bottom) - s->area.top};
    for (int i = 0; i < 2; ++i) {
        const double value = AreaUnitsIn(unit, lengths[i], s->resolution);
        char text[128];
        if (unit >= 3) {
            snprintf(text, sizeof text, "%lld %s", static_cast<long long>(value), name);
        } else {
            snprintf(text, sizeof text, "%.3f %s", value, name);
        }
        SetDlgItemTextA(dialog, controls[i], text);
    }
}

// The combined check of resolution and percentage.
bool PercentAllowed(const ScanDialogSettings* s, double percent) {
    // Example: 300 dpi at 25% is 75 dpi and passes, but 150 dpi at 25% is 37.5 dpi and is refused,
    // though 25 is itself in range.
    const double resolution = s->resolution * percent / 100.0;
    return percent >= kMinPercent && percent <= kMaxPercent && resolution >= kMinResolution &&
           resolution <= kMaxResolution;
}

void SetPercent(SizeDialog* state, double percent) {
    // Each side gets the same percentage, and its other units are recomputed from its own original
    // length.
    for (Side& side : state->sides) {
        side.block.percent = percent;
        RecomputeSizeBlock(&side.block, side.length, state->settings->resolution);
    }
}

// A number as typed: blanks around it, a comma for the decimal point.
bool ParseLength(const char* text, double* value) {
    char copy[32];
    // The text is copied so commas can be replaced; text past 31 characters is cut.
    lstrcpynA(copy, text, sizeof copy);
    for (char* c = copy; *c; ++c) {
        if (*c == ',') *c = '.';
    }
    char* end = nullptr;
    const double parsed = strtod(copy, &end);
    // Nothing readable fails. Trailing blanks and tabs are skipped, but anything else after the
    // number fails, as do infinities and NaN.
    if (end == copy) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

// 1 when the typed value was taken or nothing changed, 0 when refused.
int CommitSide(HWND dialog, SizeDialog* state, int index) {
    Side& side = state->sides[index];
    char text[32] = {};
    GetDlgItemTextA(dialog, side.field, text, sizeof text);
    double value = 0;
    // Unreadable text is not refused: the field is rewritten from the stored value, and 1 lets the
    // commit go on.
    if (!ParseLength(text, &value)) {
        ShowSide(dialog, state, index);  // unreadable: the previous value stays
        return 1;
    }
    double percent = value;
    if (side.block.unit != kSizeUnitPercent) {
        // A typed length becomes a percentage of the original. With an original of 10200 units
        // (8.5 in) and 4.25 in typed, the percentage is 50. A zero original gives 0, which is
        // refused.
        const double original = side.length / 1200.0;
        percent = original > 0 ? InchesOf(value, side.block.unit, state->settings->resolution) / original * 100.0 : 0;
    }
    if (!PercentAllowed(state->settings, percent)) {
        ShowPageMessage(dialog, IDS_MSG_RESOLUTION_OUT_OF_RANGE);
        ShowSide(dialog, state, index);
        // 0 tells the edit its text was not taken; the field already shows the stored value again.
        return 0;
    }
    // One percentage drives both sides, so both fields and the size are redrawn.
    SetPercent(state, percent);
    ShowSide(dialog, state, 0);
    ShowSide(dialog, state, 1);
    ShowOutputGroup(dialog, state);
    return 1;
}

void FillUnits(HWND dialog, const Side& side) {
    HWND list = GetDlgItem(dialog, side.unitList);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (int unit = 0; unit < kUnitCount; ++unit) {
        char name[64];
        LoadText(kUnitNames[unit], name, sizeof name);
        // Each item carries its unit number, the value SelectListValue and SelectedListValue match
        // on.
        AddListItem(list, name, unit);
    }
    SelectListValue(list, side.block.unit);
}

void Initialize(HWND dialog, SizeDialog* state) {
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    ScanDialogSettings* s = state->settings;
    char title[128];
    LoadText(IDS_SIZE_TITLE, title, sizeof title);
    if (title[0]) SetWindowTextA(dialog, title);
    SetLocalizedControlText(dialog, IDC_SIZE_ORIGINAL_WIDTH_LABEL, IDS_SIZE_ORIGINAL_WIDTH);
    SetLocalizedControlText(dialog, IDC_SIZE_ORIGINAL_HEIGHT_LABEL, IDS_SIZE_ORIGINAL_HEIGHT);
    SetLocalizedControlText(dialog, IDC_SIZE_OUTPUT_WIDTH_LABEL, IDS_SIZE_OUTPUT_WIDTH);
    SetLocalizedControlText(dialog, IDC_SIZE_OUTPUT_HEIGHT_LABEL, IDS_SIZE_OUTPUT_HEIGHT);
    SetLocalizedControlText(dialog, IDOK, IDS_SIZE_OK);
    SetLocalizedControlText(dialog, IDCANCEL, IDS_SIZE_CANCEL);
    SetLocalizedControlText(dialog, IDC_SIZE_ORIGINAL_GROUP, IDS_GROUP_ORIGINAL);
    ShowWindow(GetDlgItem(dialog, IDC_SIZE_HELP), SW_HIDE);
    ShowOriginal(dialog, s);
    for (int i = 0; i < 2; ++i) {
        Side& side = state->sides[i];
        // A stored unit outside 0..6 is taken as percent.
        if (side.block.unit < 0 || side.block.unit >= kUnitCount) side.block.unit = kSizeUnitPercent;
        FillUnits(dialog, side);
        // The edits report Enter, focus loss and validation as the EN_COMMIT notifications
        // CustomSizeProc handles.
        MakeCommittingEdit(GetDlgItem(dialog, side.field), dialog, side.field);
    }
    // Both sides share the width's percentage.
    double percent = state->sides[0].block.percent;
    // Starting from the width's percentage, 100 is used when it fails the combined check. The
    // height's stored percentage is overwritten.
    if (!PercentAllowed(s, percent)) percent = 100.0;
    SetPercent(state, percent);
    ShowSide(dialog, state, 0);
    ShowSide(dialog, state, 1);
    ShowOutputGroup(dialog, state);
}

int SideOfControl(const SizeDialog* state, int control, bool list) {
    for (int i = 0; i < 2; ++i) {
        if ((list ? state->sides[i].unitList : state->sides[i].field) == control) return i;
    }
    return -1;
}

void OnOk(HWND dialog, SizeDialog* state) {
    for (const Side& side : state->sides) {
        // Each field first commits its pending text; a refused one keeps the dialog open.
        if (!ValidateCommittingEdit(GetDlgItem(dialog, side.field))) return;
    }
    // This is checked again because the 100% fallback from Initialize never went through
    // PercentAllowed.
    if (!PercentAllowed(state->settings, state->sides[0].block.percent)) {
        ShowPageMessage(dialog, IDS_MSG_RESOLUTION_OUT_OF_RANGE);
        return;
    }
    // Only OK writes the blocks back; Cancel leaves the settings' custom scale as it was, since
    // the dialog edits copies.
    state->settings->customScaleWidth = state->sides[0].block;
    state->settings->customScaleHeight = state->sides[1].block;
    EndDialog(dialog, 1);
}

INT_PTR CALLBACK CustomSizeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        Initialize(dialog, reinterpret_cast<SizeDialog*>(lParam));
        return TRUE;
    }
    SizeDialog* state = StateOf(dialog);
    // Until WM_INITDIALOG stores the state, and for anything other than WM_COMMAND, default dialog
    // handling is used.
    if (!state || message != WM_COMMAND) return FALSE;
    const int control = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    switch (control) {
        case IDOK: OnOk(dialog, state); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: break;
    }
    int side = SideOfControl(state, control, false);
    // Notifications caused by the dialog's own writes, while showing is set, fall through to
    // FALSE.
    if (side >= 0 && !state->showing) {
        if (code == EN_CHANGE) {
            // Typing only marks the edit dirty; the value is read when it commits.
            SendMessageA(GetDlgItem(dialog, control), UM_MARKDIRTY, 0, 0);
            return TRUE;
        }
        if (code == EN_COMMITENTER || code == EN_COMMITFOCUS || code == EN_COMMITVALIDATE) {
            const int accepted = CommitSide(dialog, state, side);
            // The commit result is returned through DWLP_MSGRESULT, so the edit learns whether its
            // text was taken.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, accepted);
            return TRUE;
        }
        return FALSE;
    }
    side = SideOfControl(state, control, true);
    if (side >= 0 && code == CBN_SELCHANGE) {
        const int unit = SelectedListValue(GetDlgItem(dialog, control), state->sides[side].block.unit);
        // Changing the unit only redisplays the same size in the new unit; the percentage stays.
        state->sides[side].block.unit = unit;
        ShowSide(dialog, state, side);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int ShowCustomSizeDialog(HWND owner, ScanDialogSettings* settings) {
    if (!settings) return 0;
    SizeDialog state = {};
    state.settings = settings;
    // Each side starts from the stored custom scale and the current area's width or height, in
    // area units.
    state.sides[0] = {settings->customScaleWidth, settings->area.right - settings->area.left, IDC_SIZE_OUTPUT_WIDTH,
                      IDC_SIZE_WIDTH_UNIT};
    state.sides[1] = {settings->customScaleHeight, settings->area.bottom - settings->area.top,
                      IDC_SIZE_OUTPUT_HEIGHT, IDC_SIZE_HEIGHT_UNIT};
    INT_PTR result = DialogBoxParamA(SourceModule(), MAKEINTRESOURCEA(IDD_CUSTOM_SIZE), owner, CustomSizeProc,
                                     reinterpret_cast<LPARAM>(&state));
    // Only OK ends the dialog with 1. Cancel, closing, and a failed DialogBoxParamA (-1) all give
    // 0.
    return result == 1 ? 1 : 0;
}
