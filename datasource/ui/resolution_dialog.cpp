// The User Settings resolution dialog: three user resolutions, one of them
// chosen as the scan's resolution.
#include <windows.h>

#include <cstdio>

#include "resources/ids_aux_dialogs.h"
#include "resources/resource.h"
#include "settings/source_module.h"
#include "ui/page_common.h"
#include "ui/user_settings_dialogs.h"

namespace {

constexpr int kUserSettings = 3;
constexpr int kMinResolution = 50;
constexpr int kMaxResolution = 9600;
// Four digits are enough for kMaxResolution (9600), so the field never holds a longer number.
constexpr int kDigits = 4;
constexpr int kRadios[kUserSettings] = {IDC_RESOLUTION_USER_1, IDC_RESOLUTION_USER_2, IDC_RESOLUTION_USER_3};
constexpr int kFields[kUserSettings] = {IDC_RESOLUTION_VALUE_1, IDC_RESOLUTION_VALUE_2, IDC_RESOLUTION_VALUE_3};

// Edits go into settings as they are typed. remembered keeps the values from opening, so Cancel
// can put them back.
struct ResolutionDialog {
    ScanDialogSettings* settings;
    UserResolution remembered[kUserSettings];
    // Set around SetDlgItemTextA so the EN_CHANGE this causes is ignored in OnFieldNotification.
    bool showing;  // the dialog is writing a field itself
};

// Null until WM_INITDIALOG has stored the state pointer.
ResolutionDialog* StateOf(HWND dialog) {
    return reinterpret_cast<ResolutionDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void ShowValue(HWND dialog, ResolutionDialog* state, int index) {
    char text[16];
    snprintf(text, sizeof text, "%d", static_cast<int>(state->settings->userResolutions[index].value));
    state->showing = true;
    SetDlgItemTextA(dialog, kFields[index], text);
    state->showing = false;
}

// Writes both value and second, so the two stay equal after every edit.
void SetValue(ResolutionDialog* state, int index, long value) {
    state->settings->userResolutions[index].value = static_cast<int32_t>(value);
    state->settings->userResolutions[index].second = static_cast<int32_t>(value);
}

void Initialize(HWND dialog, ResolutionDialog* state) {
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    ScanDialogSettings* s = state->settings;
    for (int i = 0; i < kUserSettings; ++i) state->remembered[i] = s->userResolutions[i];
    char title[128];
    LoadText(IDS_RESOLUTION_TITLE, title, sizeof title);
    if (title[0]) SetWindowTextA(dialog, title);
    SetLocalizedControlText(dialog, IDC_RESOLUTION_RANGE_TEXT, IDS_RESOLUTION_RANGE);
    SetLocalizedControlText(dialog, IDC_RESOLUTION_USER_1, IDS_USER_SETTING_1);
    SetLocalizedControlText(dialog, IDC_RESOLUTION_USER_2, IDS_USER_SETTING_2);
    SetLocalizedControlText(dialog, IDC_RESOLUTION_USER_3, IDS_USER_SETTING_3);
    SetLocalizedControlText(dialog, IDOK, IDS_RESOLUTION_OK);
    SetLocalizedControlText(dialog, IDCANCEL, IDS_RESOLUTION_CANCEL);
    ShowWindow(GetDlgItem(dialog, IDC_RESOLUTION_HELP), SW_HIDE);
    int checked = 0;
    // Runs from the last to the first, so the lowest matching index wins. For example, with 300,
    // 600, 300 and a resolution of 300, the first radio is checked. When nothing matches, the
    // first is checked.
    for (int i = kUserSettings - 1; i >= 0; --i) {
        if (s->userResolutions[i].value == s->resolution) checked = i;
    }
    CheckRadioButton(dialog, kRadios[0], kRadios[kUserSettings - 1], kRadios[checked]);
    for (int i = 0; i < kUserSettings; ++i) {
        SendDlgItemMessageA(dialog, kFields[i], EM_LIMITTEXT, kDigits, 0);
        ShowValue(dialog, state, i);
    }
}

int FieldIndex(int control) {
    for (int i = 0; i < kUserSettings; ++i) {
        if (kFields[i] == control) return i;
    }
    return -1;
}

// Typing takes effect at once; a field left empty shows its value again.
void OnFieldNotification(HWND dialog, ResolutionDialog* state, int index, WORD code) {
    // While the field is being written, the notification is skipped.
    if (state->showing) return;
    char text[16] = {};
    GetDlgItemTextA(dialog, kFields[index], text, sizeof text);
    long value = 0;
    const bool number = ParseWholeNumber(text, &value);
    // A text that does not parse, such as an empty field, leaves the stored value unchanged.
    // Losing the focus then writes the stored value back into the field.
    if (code == EN_CHANGE && number) SetValue(state, index, value);
    if (code == EN_KILLFOCUS && !number) ShowValue(dialog, state, index);
}

bool InRange(int32_t value) { return value >= kMinResolution && value <= kMaxResolution; }

// The checked radio becomes the scan's resolution only when all three values are in range.
void OnOk(HWND dialog, ResolutionDialog* state) {
    ScanDialogSettings* s = state->settings;
    bool valid = true;
    for (int i = 0; i < kUserSettings; ++i) valid = valid && InRange(s->userResolutions[i].value);
    if (valid) {
        int checked = 0;
        for (int i = 0; i < kUserSettings; ++i) {
            if (IsDlgButtonChecked(dialog, kRadios[i]) == BST_CHECKED) checked = i;
        }
        s->resolution = s->userResolutions[checked].value;
        EndDialog(dialog, 1);
        return;
    }
    ShowPageMessage(dialog, IDS_MSG_RESOLUTION_INVALID);
    // The last field handled keeps the focus: the first one that was wrong.
    for (int i = kUserSettings - 1; i >= 0; --i) {
        const int32_t value = s->userResolutions[i].value;
        if (InRange(value)) continue;
        SetValue(state, i, value < kMinResolution ? kMinResolution : kMaxResolution);
        ShowValue(dialog, state, i);
        HWND field = GetDlgItem(dialog, kFields[i]);
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
        SendMessageA(field, EM_SETSEL, 0, -1);
    }
}

// Undoes the live edits by copying back the values saved in Initialize.
void OnCancel(HWND dialog, ResolutionDialog* state) {
    for (int i = 0; i < kUserSettings; ++i) state->settings->userResolutions[i] = state->remembered[i];
    EndDialog(dialog, 0);
}

INT_PTR CALLBACK CustomResolutionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        Initialize(dialog, reinterpret_cast<ResolutionDialog*>(lParam));
        return TRUE;
    }
    ResolutionDialog* state = StateOf(dialog);
    // Messages that arrive before WM_INITDIALOG, and any other non-command message, fall to the
    // default dialog handling.
    if (!state || message != WM_COMMAND) return FALSE;
    const int control = LOWORD(wParam);
    switch (control) {
        case IDOK: OnOk(dialog, state); return TRUE;
        case IDCANCEL: OnCancel(dialog, state); return TRUE;
        default: break;
    }
    // Edit notifications from the three fields are recognised by their control id.
    const int index = FieldIndex(control);
    if (index >= 0) {
        OnFieldNotification(dialog, state, index, HIWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int ShowCustomResolutionDialog(HWND owner, ScanDialogSettings* settings) {
    if (!settings) return 0;
    // The state lives on the stack, which is enough because DialogBoxParamA does not return until
    // the dialog has ended.
    ResolutionDialog state = {settings, {}, false};
    INT_PTR result = DialogBoxParamA(SourceModule(), MAKEINTRESOURCEA(IDD_CUSTOM_RESOLUTION), owner,
                                     CustomResolutionProc, reinterpret_cast<LPARAM>(&state));
    // Returns 1 only for OK, after its validation has passed. Cancel, closing and failure to
    // create all give 0.
    return result == 1 ? 1 : 0;
}
