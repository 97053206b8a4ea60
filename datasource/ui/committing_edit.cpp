// The committing edit fields: a window-procedure subclass that keeps a dirty flag and turns
// Enter, focus loss and validation into commit notifications to the page.
#include "ui/committing_edit.h"

#include "ui/dialog_messages.h"

namespace {

// The window property that ties each subclassed edit to its FieldState. A field that already has
// it is already subclassed.
constexpr const char* kStateProperty = "K240CommittingEdit";

// Allocated by MakeCommittingEdit and deleted on WM_NCDESTROY. `original` is the edit's window
// procedure before subclassing, and every message not consumed here is passed on to it.
struct FieldState {
    HWND page;
    int commandId;
    bool dirty;
    WNDPROC original;
};

FieldState* StateOf(HWND edit) {
    return edit ? static_cast<FieldState*>(GetPropA(edit, kStateProperty)) : nullptr;
}

// Sent synchronously, so the page has handled the notification, and may have set DWLP_MSGRESULT,
// by the time SendMessageA returns.
void Notify(HWND edit, const FieldState& state, WORD code) {
    SendMessageA(state.page, WM_COMMAND, MAKEWPARAM(state.commandId, code), reinterpret_cast<LPARAM>(edit));
}

// The page answers a validation in its dialog message result.
LRESULT ValidateField(HWND edit, FieldState& state) {
    // A clean field has nothing to commit and counts as accepted. The dirty flag is cleared before
    // notifying, so a focus change the page causes during the notification does not commit the
    // same edit again.
    if (!state.dirty) return 1;
    state.dirty = false;
    // Preset to 1 so that a page ignoring EN_COMMITVALIDATE accepts the value; the page writes 0
    // to reject it.
    SetWindowLongPtrA(state.page, DWLP_MSGRESULT, 1);
    Notify(edit, state, EN_COMMITVALIDATE);
    return GetWindowLongPtrA(state.page, DWLP_MSGRESULT) != 0 ? 1 : 0;
}

bool IsEnter(const MSG* message) {
    return message && (message->message == WM_KEYDOWN || message->message == WM_CHAR) &&
           message->wParam == VK_RETURN;
}

LRESULT CALLBACK CommittingEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    FieldState* found = StateOf(edit);
    // A window without the property, such as one whose state WM_NCDESTROY has already removed,
    // goes to the default procedure, since its original procedure is no longer known here.
    if (!found) return DefWindowProcA(edit, message, wParam, lParam);
    FieldState& state = *found;
    auto CallOriginal = [&state](HWND window, UINT m, WPARAM w, LPARAM l) {
        return CallWindowProcA(state.original, window, m, w, l);
    };
    switch (message) {
        case UM_MARKDIRTY:
            state.dirty = true;
            return 0;
        case UM_VALIDATE:
            return ValidateField(edit, state);
        case WM_GETDLGCODE:
            // Enter belongs to the field: the dialog must not turn it into
            // a press of its default button.
            if (IsEnter(reinterpret_cast<const MSG*>(lParam))) {
                return CallOriginal(edit, message, wParam, lParam) | DLGC_WANTMESSAGE;
            }
            break;
        case WM_CHAR:
            if (wParam == VK_RETURN) return 0;  // no beep, no default button
            break;
        case WM_KEYDOWN:
            // An open list of the combo box still closes on Enter.
            if (wParam == VK_RETURN && !SendMessageA(GetParent(edit), CB_GETDROPPEDSTATE, 0, 0)) return 0;
            break;
        case WM_KEYUP:
            // The commit fires on key release, after Enter's WM_KEYDOWN and WM_CHAR were
            // swallowed. A clean field lets the release through to the original procedure.
            if (wParam == VK_RETURN && state.dirty) {
                state.dirty = false;
                Notify(edit, state, EN_COMMITENTER);
                return 0;
            }
            break;
        case WM_KILLFOCUS: {
            // The original procedure runs first, so the edit has given up the focus before the
            // page reacts to the commit.
            LRESULT result = CallOriginal(edit, message, wParam, lParam);
            if (state.dirty) {
                state.dirty = false;
                Notify(edit, state, EN_COMMITFOCUS);
            }
            return result;
        }
        case WM_PAINT: {
            LRESULT result = CallOriginal(edit, message, wParam, lParam);
            // Sent after every paint, whether or not the field is dirty.
            Notify(edit, state, EN_SHOWNEMPTY);
            return result;
        }
        case WM_NCDESTROY: {
            // Saves the original procedure before the state is freed, restores it as the window
            // procedure, and then lets it handle WM_NCDESTROY itself.
            const WNDPROC original = state.original;
            SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
            RemovePropA(edit, kStateProperty);
            delete &state;
            return CallWindowProcA(original, edit, message, wParam, lParam);
        }
        default:
            break;
    }
    return CallOriginal(edit, message, wParam, lParam);
}

// A combo box maps to its edit part. Any other window, including a plain edit for which
// GetComboBoxInfo fails, stands for itself.
HWND FieldOf(HWND editOrCombo) {
    HWND edit = ComboEditOf(editOrCombo);
    return edit ? edit : editOrCombo;
}

}  // namespace

bool MakeCommittingEdit(HWND edit, HWND page, int commandId) {
    // Refuses null windows and fields that are already subclassed, so a second call never stacks a
    // second subclass.
    if (!edit || !page || StateOf(edit)) return false;
    FieldState* state = new FieldState{page, commandId, false, nullptr};
    // The property is set before the procedure is swapped, so the first message the new procedure
    // sees already finds its state.
    if (!SetPropA(edit, kStateProperty, state)) {
        delete state;
        return false;
    }
    state->original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CommittingEditProc)));
    // On failure the property is removed and the state freed, which leaves the window as it was.
    if (!state->original) {
        RemovePropA(edit, kStateProperty);
        delete state;
        return false;
    }
    return true;
}

bool MakeCommittingComboEdit(HWND combo) {
    HWND edit = ComboEditOf(combo);
    // Notifications go to the combo box's parent under the combo box's id, so the page handles
    // them as the combo box's own.
    return edit && MakeCommittingEdit(edit, GetParent(combo), GetDlgCtrlID(combo));
}

HWND ComboEditOf(HWND combo) {
    if (!combo) return nullptr;
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(combo, &info)) return nullptr;
    return info.hwndItem;
}

bool CommittingEditDirty(HWND editOrCombo) {
    const FieldState* state = StateOf(FieldOf(editOrCombo));
    return state && state->dirty;
}

int ValidateCommittingEdit(HWND editOrCombo) {
    HWND edit = FieldOf(editOrCombo);
    // A window that is not a committing field has nothing pending and reports 1.
    if (!StateOf(edit)) return 1;
    return static_cast<int>(SendMessageA(edit, UM_VALIDATE, 0, 0));
}
