// Dragging the level handles: a window-procedure subclass of the two handle
// strips that takes the handle under a button press, follows the pointer
// with the mouse captured and shows every step in the fields, the graph and
// the preview.
#include <windows.h>

#include <initializer_list>

#include "resources/resource.h"
#include "settings/source_module.h"
#include "ui/dialog_messages.h"
#include "ui/level_editor.h"
#include "ui/page_common.h"
#include "ui/page_quality_fields.h"

namespace {

const char kStripProperty[] = "K240LevelStrip";

struct StripState {
    WNDPROC original;
    LevelHandle dragged;
};

StripState* StripOf(HWND strip) { return static_cast<StripState*>(GetPropA(strip, kStripProperty)); }

ScanDialogSettings* SettingsOf(HWND strip) {
    PageState* page = StateOfPage(GetParent(strip));
    return page ? page->settings : nullptr;
}

LevelRecord* LevelOf(ScanDialogSettings* settings) {
    int channel = settings->levelChannel;
    if (channel < 0 || channel >= kToneChannels) channel = kChannelComposite;
    return &settings->levels[channel];
}

// The pointer of a mouse message on the strip, in the page's coordinates.
POINT PagePoint(HWND strip, LPARAM lParam) {
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    MapWindowPoints(strip, GetParent(strip), &point, 1);
    return point;
}

bool IsInputStrip(HWND strip) { return GetDlgCtrlID(strip) == IDC_QUALITY_INPUT_STRIP; }

// The field that shows a handle's value.
int FieldOf(LevelHandle handle) {
    switch (handle) {
        case kInputShadow: return IDC_QUALITY_INPUT_SHADOW;
        case kInputMidtone: return IDC_QUALITY_MIDTONE;
        case kInputHighlight: return IDC_QUALITY_INPUT_HIGHLIGHT;
        case kOutputShadow: return IDC_QUALITY_OUTPUT_SHADOW;
        case kOutputHighlight: return IDC_QUALITY_OUTPUT_HIGHLIGHT;
        case kNoHandle: break;
    }
    return 0;
}

// Shows a changed level at once: its field, the strip, the graph and the
// preview. The midtone handle moves with the shadow and the highlight. The
// handle under the pointer is painted first; the graph's histogram needs the
// rebuilt preview image, and the preview's repaint, most of a step, comes last.
void ShowStep(HWND strip, ScanDialogSettings* settings, LevelHandle handle) {
    HWND page = GetParent(strip);
    ShowQualityField(page, settings, FieldOf(handle));
    InvalidateRect(strip, nullptr, FALSE);
    UpdateWindow(strip);
    TellPreview(settings, UM_REPROCESS);
    HWND graph = GetDlgItem(page, IDC_QUALITY_GRAPH);
    InvalidateRect(graph, nullptr, FALSE);
    UpdateWindow(graph);
    if (settings->previewWindow && IsWindow(settings->previewWindow)) UpdateWindow(settings->previewWindow);
}

void BeginDrag(HWND strip, StripState& state, LPARAM lParam) {
    ScanDialogSettings* settings = SettingsOf(strip);
    LevelScales scales;
    if (!settings || !PageLevelScales(GetParent(strip), &scales)) return;
    // A value typed but not yet committed is taken first, so the drag
    // starts from what the field shows.
    ValidateQualityFields(GetParent(strip));
    state.dragged = HandleAt(scales, *LevelOf(settings), IsInputStrip(strip), PagePoint(strip, lParam));
    if (state.dragged != kNoHandle) SetCapture(strip);
}

void FollowDrag(HWND strip, const StripState& state, LPARAM lParam) {
    ScanDialogSettings* settings = SettingsOf(strip);
    LevelScales scales;
    if (!settings || !PageLevelScales(GetParent(strip), &scales)) return;
    if (DragHandleTo(scales, LevelOf(settings), state.dragged, PagePoint(strip, lParam))) {
        ShowStep(strip, settings, state.dragged);
    }
}

void EndDrag(HWND strip, StripState& state) {
    if (state.dragged == kNoHandle) return;
    state.dragged = kNoHandle;
    if (GetCapture() == strip) ReleaseCapture();
    ScanDialogSettings* settings = SettingsOf(strip);
    if (!settings) return;
    TellPreview(settings, UM_REPROCESS);
    if (settings->previewWindow && IsWindow(settings->previewWindow)) {
        InvalidateRect(settings->previewWindow, nullptr, FALSE);
    }
    RepaintControl(GetParent(strip), IDC_QUALITY_GRAPH);
}

bool OverHandle(HWND strip) {
    ScanDialogSettings* settings = SettingsOf(strip);
    LevelScales scales;
    if (!settings || !PageLevelScales(GetParent(strip), &scales)) return false;
    POINT point;
    GetCursorPos(&point);
    MapWindowPoints(nullptr, GetParent(strip), &point, 1);
    return HandleAt(scales, *LevelOf(settings), IsInputStrip(strip), point) != kNoHandle;
}

LRESULT CALLBACK StripProc(HWND strip, UINT message, WPARAM wParam, LPARAM lParam) {
    StripState* found = StripOf(strip);
    if (!found) return DefWindowProcA(strip, message, wParam, lParam);
    StripState& state = *found;
    switch (message) {
        case WM_LBUTTONDOWN:
            BeginDrag(strip, state, lParam);
            return 0;
        case WM_MOUSEMOVE:
            if (state.dragged != kNoHandle) FollowDrag(strip, state, lParam);
            return 0;
        case WM_LBUTTONUP:
            if (state.dragged != kNoHandle) FollowDrag(strip, state, lParam);
            EndDrag(strip, state);
            return 0;
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE:
        case WM_KILLFOCUS:
            EndDrag(strip, state);
            break;
        case WM_SETCURSOR:
            if (reinterpret_cast<HWND>(wParam) == strip && LOWORD(lParam) == HTCLIENT) {
                const int cursor = state.dragged != kNoHandle || OverHandle(strip) ? IDC_CURSOR_LEVEL_HANDLE
                                                                                    : IDC_CURSOR_SELECT;
                HCURSOR shape = LoadCursorA(SourceModule(), MAKEINTRESOURCEA(cursor));
                SetCursor(shape ? shape : LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
                return TRUE;
            }
            break;
        case WM_NCDESTROY: {
            const WNDPROC original = state.original;
            SetWindowLongPtrA(strip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
            RemovePropA(strip, kStripProperty);
            delete &state;
            return CallWindowProcA(original, strip, message, wParam, lParam);
        }
        default:
            break;
    }
    return CallWindowProcA(state.original, strip, message, wParam, lParam);
}

void AttachStrip(HWND strip) {
    if (!strip || StripOf(strip)) return;
    StripState* state = new StripState{nullptr, kNoHandle};
    if (!SetPropA(strip, kStripProperty, state)) {
        delete state;
        return;
    }
    state->original =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(strip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StripProc)));
    if (!state->original) {
        RemovePropA(strip, kStripProperty);
        delete state;
    }
}

}  // namespace

void AttachLevelStrips(HWND page) {
    AttachStrip(GetDlgItem(page, IDC_QUALITY_INPUT_STRIP));
    AttachStrip(GetDlgItem(page, IDC_QUALITY_OUTPUT_STRIP));
}
