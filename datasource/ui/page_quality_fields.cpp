// The Image Quality page's number fields and threshold track bar.
#include "ui/page_quality_fields.h"

#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <cstdio>

#include "resources/resource.h"
#include "ui/committing_edit.h"
#include "ui/dialog_messages.h"
#include "ui/page_common.h"

namespace {

// The threshold is held between 1 and 255. The midtone is in hundredths, from 10 to 1000, which
// shows as 0.10 to 10.00.
constexpr int kThresholdMin = 1;
constexpr int kThresholdMax = 255;
constexpr int kMidtoneMin = 10;
constexpr int kMidtoneMax = 1000;
// Caps the integer part that ParseMidtone accumulates.
constexpr long kMidtoneBound = 99999;

// Committed in this order when the page validates.
constexpr int kValidationOrder[] = {IDC_QUALITY_THRESHOLD_FIELD, IDC_QUALITY_INPUT_HIGHLIGHT,
                                    IDC_QUALITY_INPUT_SHADOW,    IDC_QUALITY_MIDTONE,
                                    IDC_QUALITY_OUTPUT_SHADOW,   IDC_QUALITY_OUTPUT_HIGHLIGHT};

long Clamp(long value, long low, long high) { return value < low ? low : (value > high ? high : value); }

void SetNumber(HWND page, int control, long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", value);
    SetDlgItemTextA(page, control, text);
}

// The stored midtone 150 is shown as "1.50". A negative value is shown as 0.00.
void SetMidtone(HWND page, long midtone) {
    if (midtone < 0) midtone = 0;
    char text[16];
    std::snprintf(text, sizeof text, "%ld.%02ld", midtone / 100, midtone % 100);
    SetDlgItemTextA(page, IDC_QUALITY_MIDTONE, text);
}

// Setting a field's text must not mark it as edited.
class Loading {
public:
    // Saves the previous loading flag so nested scopes leave it true until the outermost one ends.
    // A page without state (null) is left alone.
    explicit Loading(HWND page) : state_(StateOfPage(page)), was_(state_ && state_->loading) {
        if (state_) state_->loading = true;
    }
    ~Loading() {
        if (state_) state_->loading = was_;
    }
    Loading(const Loading&) = delete;
    Loading& operator=(const Loading&) = delete;

private:
    PageState* state_;
    bool was_;
};

void ShowThreshold(HWND page, int16_t threshold) {
    SetNumber(page, IDC_QUALITY_THRESHOLD_FIELD, threshold);
    // TRUE makes the track bar redraw at the new position.
    SendMessageA(GetDlgItem(page, IDC_QUALITY_TRACKBAR), TBM_SETPOS, TRUE, threshold);
}

// The new value of a level field, held inside the range the other fields
// leave it.
void StoreLevel(LevelRecord& level, int control, long value) {
    // Each shadow is kept below its highlight, with the highlight at most 255 and the shadow at
    // least 0. For example, with inputShadow 40, a typed input highlight of 30 is stored as 41.
    switch (control) {
        case IDC_QUALITY_INPUT_HIGHLIGHT:
            level.inputHighlight = static_cast<int16_t>(Clamp(value, level.inputShadow + 1, 255));
            break;
        case IDC_QUALITY_INPUT_SHADOW:
            level.inputShadow = static_cast<int16_t>(Clamp(value, 0, level.inputHighlight - 1));
            break;
        case IDC_QUALITY_MIDTONE:
            level.midtone = static_cast<int16_t>(Clamp(value, kMidtoneMin, kMidtoneMax));
            break;
        case IDC_QUALITY_OUTPUT_SHADOW:
            level.outputShadow = static_cast<int16_t>(Clamp(value, 0, level.outputHighlight - 1));
            break;
        case IDC_QUALITY_OUTPUT_HIGHLIGHT:
            level.outputHighlight = static_cast<int16_t>(Clamp(value, level.outputShadow + 1, 255));
            break;
        default:
            break;
    }
}

LevelRecord& CurrentLevel(ScanDialogSettings* settings) {
    int channel = settings->levelChannel;
    // An out-of-range channel falls back to channel 0 instead of indexing past levels.
    if (channel < 0 || channel >= kToneChannels) channel = 0;
    return settings->levels[channel];
}

}  // namespace

// Returns the value in hundredths, so the stored midtone is gamma × 100. For example, "1.5" gives
// whole 1 and fraction 5 with one fraction digit; padding makes that 50, so the result is 150.
// "2.345" gives 234 because digits after the second are read but dropped. ".5" gives 50. "." and
// "" fail because there is no digit. Any text after the number is ignored.
bool ParseMidtone(const char* text, long* value) {
    if (!text) return false;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long whole = 0;
    long fraction = 0;
    int fractionDigits = 0;
    bool digits = false;
    bool point = false;
    for (;; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (std::isdigit(c)) {
            digits = true;
            if (!point) {
                if (whole < kMidtoneBound) whole = whole * 10 + (c - '0');
            } else if (fractionDigits < 2) {
                fraction = fraction * 10 + (c - '0');
                ++fractionDigits;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    while (fractionDigits < 2) {
        fraction *= 10;
        ++fractionDigits;
    }
    long result = whole >= kMidtoneBound ? kMidtoneBound * 100 : whole * 100 + fraction;
    *value = negative ? -result : result;
    return true;
}

void ShowQualityFields(HWND page, ScanDialogSettings* settings) {
    Loading loading(page);
    const LevelRecord& level = CurrentLevel(settings);
    SetNumber(page, IDC_QUALITY_INPUT_HIGHLIGHT, level.inputHighlight);
    SetNumber(page, IDC_QUALITY_INPUT_SHADOW, level.inputShadow);
    SetMidtone(page, level.midtone);
    SetNumber(page, IDC_QUALITY_OUTPUT_SHADOW, level.outputShadow);
    SetNumber(page, IDC_QUALITY_OUTPUT_HIGHLIGHT, level.outputHighlight);
    // The stored threshold is clamped here so the field and the track bar never show a value
    // outside 1 to 255.
    settings->threshold = static_cast<int16_t>(Clamp(settings->threshold, kThresholdMin, kThresholdMax));
    HWND bar = GetDlgItem(page, IDC_QUALITY_TRACKBAR);
    // FALSE skips the redraw; the SETPOS with TRUE in ShowThreshold redraws the bar once at the
    // end.
    SendMessageA(bar, TBM_SETRANGE, FALSE, MAKELPARAM(kThresholdMin, kThresholdMax));
    SendMessageA(bar, TBM_SETPAGESIZE, 0, 1);
    SendMessageA(bar, TBM_SETTICFREQ, 2, 0);
    // The selection covers the whole range.
    SendMessageA(bar, TBM_SETSEL, FALSE, MAKELPARAM(kThresholdMin, kThresholdMax));
    ShowThreshold(page, settings->threshold);
}

bool ShowQualityField(HWND page, ScanDialogSettings* settings, int control) {
    Loading loading(page);
    const LevelRecord& level = CurrentLevel(settings);
    switch (control) {
        case IDC_QUALITY_THRESHOLD_FIELD: ShowThreshold(page, settings->threshold); break;
        case IDC_QUALITY_INPUT_HIGHLIGHT: SetNumber(page, control, level.inputHighlight); break;
        case IDC_QUALITY_INPUT_SHADOW: SetNumber(page, control, level.inputShadow); break;
        case IDC_QUALITY_MIDTONE: SetMidtone(page, level.midtone); break;
        case IDC_QUALITY_OUTPUT_SHADOW: SetNumber(page, control, level.outputShadow); break;
        case IDC_QUALITY_OUTPUT_HIGHLIGHT: SetNumber(page, control, level.outputHighlight); break;
        // An unknown control is reported, so the caller skips the repaint and the preview update.
        default: return false;
    }
    return true;
}

void CommitQualityField(HWND page, ScanDialogSettings* settings, int control, bool byEnter) {
    char text[32] = {};
    GetDlgItemTextA(page, control, text, sizeof text);
    long value = 0;
    // The midtone accepts a decimal point. The other fields are read as whole numbers, and
    // GetDlgItemTextA keeps at most 31 characters.
    const bool parsed = control == IDC_QUALITY_MIDTONE ? ParseMidtone(text, &value) : ParseWholeNumber(text, &value);
    // When the text cannot be parsed, the setting stays as it was, and the redisplay below puts
    // the stored value back into the field.
    if (parsed) {
        if (control == IDC_QUALITY_THRESHOLD_FIELD) {
            settings->threshold = static_cast<int16_t>(Clamp(value, kThresholdMin, kThresholdMax));
        } else {
            StoreLevel(CurrentLevel(settings), control, value);
        }
    }
    if (!ShowQualityField(page, settings, control)) return;
    HWND field = GetDlgItem(page, control);
    // After Enter, the whole text is selected so the next typing replaces it.
    if (byEnter) SendMessageA(field, EM_SETSEL, 0, -1);
    for (int strip : {IDC_QUALITY_GRAPH, IDC_QUALITY_INPUT_STRIP, IDC_QUALITY_OUTPUT_STRIP}) {
        RepaintControl(page, strip);
    }
    // The preview is reprocessed only while the field is enabled.
    if (IsWindowEnabled(field)) TellPreview(settings, UM_REPROCESS);
}

int ValidateQualityFields(HWND page) {
    int valid = 1;
    for (int control : kValidationOrder) {
        // There is no early exit, so every field is committed even after one fails.
        if (!ValidateCommittingEdit(GetDlgItem(page, control))) valid = 0;
    }
    return valid;
}

void OnThresholdScroll(HWND page, ScanDialogSettings* settings, WORD code) {
    HWND bar = GetDlgItem(page, IDC_QUALITY_TRACKBAR);
    // The position is read from the bar rather than from the notification, then clamped like a
    // typed threshold.
    const long position = static_cast<long>(SendMessageA(bar, TBM_GETPOS, 0, 0));
    settings->threshold = static_cast<int16_t>(Clamp(position, kThresholdMin, kThresholdMax));
    {
        Loading loading(page);
        SetNumber(page, IDC_QUALITY_THRESHOLD_FIELD, settings->threshold);
    }
    // The field follows every move, but the preview is reprocessed only when the drag ends.
    if (code == TB_ENDTRACK && settings->previewWindow && IsWindow(settings->previewWindow)) {
        PostMessageA(settings->previewWindow, UM_REPROCESS, 0, 0);
    }
}
