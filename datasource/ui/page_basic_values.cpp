// The Basic Scanning page's resolution and Reduce / Enlarge: their lists,
// the values chosen or typed, and the checks that keep the output
// resolution between 50 and 9600 dpi.
#include <cstdio>

#include "resources/resource.h"
#include "ui/page_basic.h"
#include "ui/user_settings_dialogs.h"

namespace {

// Offered, largest first, for the colour, palette and grey image types. These are the types
// TakesFullList accepts, and the list is shown after the user resolutions.
constexpr int kFullList[] = {4800, 2400, 1200, 1000, 800, 600, 400, 300, 200, 150, 100, 75};
// Used by FixedListOf for every image type that TakesFullList rejects, except 48-bit colour. A
// typed resolution for those types must match one of these values exactly.
constexpr int kBlackList[] = {600, 400, 300, 200, 150, 100, 75};
constexpr int kDeepColorList[] = {600, 300, 150};
// Scale percentages shown in the Reduce / Enlarge list. A final "User Settings" item with item
// data 0 follows them.
constexpr int kScaleList[] = {400, 250, 200, 150, 100, 75, 50, 25};
// The full resolution list starts with the user resolutions. OnResolutionChosen counts a selected
// index below this number as a user setting.
constexpr int kUserEntries = 3;
constexpr int kMinResolution = 50;
constexpr int kMaxResolution = 9600;
constexpr int kMinScale = 25;
constexpr int kMaxScale = 400;

// A message box of a commit moves the focus, which would commit the same
// field again while the box is open.
bool gResolutionCommitOpen = false;
// Each guard is set only while a typed value is being committed, and is cleared on every return
// path after it is set.
bool gScaleCommitOpen = false;

// A view of one of the constant arrays above. The arrays are not owned, and `count` must match the
// array length.
struct ValueList {
    const int* values;
    int count;
};

bool TakesFullList(int imageType) {
    return imageType == kImageColor24 || imageType == kImagePalette || imageType == kImageGray;
}

// Only 48-bit colour gets the three-entry list. Every other type that reaches here gets the
// seven-entry list.
ValueList FixedListOf(int imageType) {
    if (imageType == kImageColor48) return {kDeepColorList, 3};
    return {kBlackList, 7};
}

bool InList(ValueList list, long value) {
    for (int i = 0; i < list.count; ++i) {
        if (list.values[i] == value) return true;
    }
    return false;
}

// The largest list value not above `value`, or the smallest of the list.
int SnapToList(ValueList list, int value) {
    // A `best` of 0 means no list value was at or below `value`. The value 0 is safe as this
    // marker because every list value is positive.
    int best = 0;
    int smallest = list.values[0];
    for (int i = 0; i < list.count; ++i) {
        if (list.values[i] <= value && list.values[i] > best) best = list.values[i];
        if (list.values[i] < smallest) smallest = list.values[i];
    }
    // Worked example with the seven-entry list: 500 snaps to 400, and 60 has nothing at or below
    // it, so it falls to the smallest value, 75. With the three-entry list, 1200 snaps to 600.
    return best ? best : smallest;
}

// The scale must lie between 25 and 400, and the output resolution, resolution times scale over
// 100 in integer division, must lie between 50 and 9600. For example, 4800 at 250 gives 12000,
// which is rejected, and 75 at 50 gives 37, which is also rejected.
bool CombinationValid(long resolution, long scale) {
    if (scale < kMinScale || scale > kMaxScale) return false;
    const long output = resolution * scale / 100;
    return output >= kMinResolution && output <= kMaxResolution;
}

// The User Settings percentage as a whole number; garbage shows as 0.
long WholePercent(double percent) {
    // The negated comparison also catches NaN, since every comparison with NaN is false. For
    // example, 125.7 becomes 125, while -3 and 100000 become 0.
    if (!(percent >= 0.0) || percent > 99999.0) return 0;
    return static_cast<long>(percent);
}

HWND ResolutionCombo(HWND page) { return GetDlgItem(page, IDC_BASIC_RESOLUTION); }
HWND ScaleCombo(HWND page) { return GetDlgItem(page, IDC_BASIC_SCALE); }

void AddNumber(HWND combo, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    AddListItem(combo, text, value);
}

// Selects the list item whose text is exactly the number, searching from the first item. When no
// item matches, CB_FINDSTRINGEXACT gives CB_ERR (-1), so CB_SETCURSEL clears the selection and the
// number is written into the edit part instead.
void ShowNumberIn(HWND combo, long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", value);
    LRESULT index = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (index < 0) SetWindowTextA(combo, text);
}

bool ReadTypedNumber(HWND combo, long* value) {
    char text[32] = {};
    // Only the first 31 characters of the edit text are read. Anything longer is cut off before
    // parsing.
    GetWindowTextA(combo, text, sizeof text);
    return ParseWholeNumber(text, value);
}

// Runs `fill` with the page's loading flag set, then restores the flag's earlier value rather than
// clearing it. A fill nested inside an outer load therefore leaves that load flagged.
void WithLoading(HWND page, void (*fill)(HWND, ScanDialogSettings*), ScanDialogSettings* settings) {
    PageState* state = StateOfPage(page);
    const bool wasLoading = state->loading;
    state->loading = true;
    fill(page, settings);
    state->loading = wasLoading;
}

// A new resolution through the combined check; on success the page is
// refreshed and the preview told. False when message 1043 was shown.
bool CommitResolution(HWND page, ScanDialogSettings* settings, long value, int userSetting) {
    // The check below runs before anything is written, so a rejected value leaves the resolution
    // and its user flag as they were on entry. The refresh then puts the old value back into the
    // combo.
    const int32_t old = settings->resolution;
    const int32_t oldUser = settings->resolutionIsUserSetting;
    if (!CombinationValid(value, settings->scalePercent)) {
        ShowPageMessage(page, IDS_MSG_RESOLUTION_OUT_OF_RANGE);
        settings->resolution = old;
        settings->resolutionIsUserSetting = oldUser;
        RefreshBasicPage(page);
        return false;
    }
    settings->resolution = static_cast<int32_t>(value);
    settings->resolutionIsUserSetting = userSetting;
    // A resolution that drops below 100 also resets Reduce / Enlarge to 100 %. The combined check
    // has already passed against the previous scale, so the output range held at that point.
    if (settings->resolution < 100 && settings->resolution != old) ApplyFullScale(page, settings);
    RefreshBasicPage(page);
    FinishBasicChange(settings);
    return true;
}

// Checks the new scale against the current resolution. On success the cast to 16 bits cannot
// overflow, because CombinationValid allows only 25 to 400.
bool CommitScale(HWND page, ScanDialogSettings* settings, long value, int userSetting) {
    if (!CombinationValid(settings->resolution, value)) {
        ShowPageMessage(page, IDS_MSG_RESOLUTION_OUT_OF_RANGE);
        RefreshBasicPage(page);
        return false;
    }
    settings->scalePercent = static_cast<int16_t>(value);
    settings->scaleIsUserSetting = userSetting;
    RefreshBasicPage(page);
    FinishBasicChange(settings);
    return true;
}

}  // namespace

void FillResolutionList(HWND page, ScanDialogSettings* settings) {
    HWND combo = ResolutionCombo(page);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // The list order is the user resolutions, then the fixed values, then a "Custom" item with
    // item data 0. OnResolutionChosen relies on this order, both through the index limit and
    // through the 0 marker.
    if (TakesFullList(settings->imageType)) {
        for (const UserResolution& user : settings->userResolutions) AddNumber(combo, user.value);
        for (int value : kFullList) AddNumber(combo, value);
        char custom[64];
        LoadText(IDS_RESOLUTION_CUSTOM, custom, sizeof custom);
        AddListItem(combo, custom, 0);
    } else {
        const ValueList list = FixedListOf(settings->imageType);
        for (int i = 0; i < list.count; ++i) AddNumber(combo, list.values[i]);
        // Fixed-list types have no user or custom resolutions, so the flag is cleared. The current
        // resolution is forced onto a list value so the combo can select it.
        settings->resolutionIsUserSetting = 0;
        if (!InList(list, settings->resolution)) settings->resolution = SnapToList(list, settings->resolution);
    }
    ShowResolution(page, settings);
}

void ShowResolution(HWND page, const ScanDialogSettings* settings) {
    ShowNumberIn(ResolutionCombo(page), settings->resolution);
}

void FillScaleList(HWND page, const ScanDialogSettings* settings) {
    HWND combo = ScaleCombo(page);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int value : kScaleList) AddNumber(combo, value);
    char name[64];
    char entry[96];
    LoadText(IDS_SCALE_USER_SETTINGS, name, sizeof name);
    // The last item shows the User Settings width percentage as a whole number, for example "User
    // Settings(125)". That percentage is cleaned by WholePercent, so a bad stored value shows as
    // 0.
    std::snprintf(entry, sizeof entry, "%s(%ld)", name, WholePercent(settings->customScaleWidth.percent));
    AddListItem(combo, entry, 0);
    ShowScale(page, settings);
}

void ShowScale(HWND page, const ScanDialogSettings* settings) {
    HWND combo = ScaleCombo(page);
    if (settings->scaleIsUserSetting) {
        // A user setting always selects the last item, the User Settings entry that FillScaleList
        // appends, whatever the current percentage is.
        const LRESULT last = SendMessageA(combo, CB_GETCOUNT, 0, 0) - 1;
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(last), 0);
        return;
    }
    ShowNumberIn(combo, settings->scalePercent);
}

void ApplyFullScale(HWND page, ScanDialogSettings* settings) {
    settings->scalePercent = 100;
    settings->scaleIsUserSetting = 0;
    ShowScale(page, settings);
}

void OnResolutionChosen(HWND page) {
    ScanDialogSettings* settings = StateOfPage(page)->settings;
    HWND combo = ResolutionCombo(page);
    const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    const int value = static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    // Item data 0 is the Custom item. The dialog writes its choice into the settings, so the old
    // resolution is put back first. CommitResolution can then compare against the old value and
    // restore it if the choice is rejected.
    if (value == 0) {
        const int32_t old = settings->resolution;
        if (!ShowCustomResolutionDialog(page, settings)) {
            ShowResolution(page, settings);
            return;
        }
        const long chosen = settings->resolution;
        settings->resolution = old;
        // The list is rebuilt under the loading flag before the choice is committed with the user
        // flag set.
        WithLoading(page, FillResolutionList, settings);
        CommitResolution(page, settings, chosen, 1);
        return;
    }
    // Only the full list has user entries at its top, so fixed-list types always commit with the
    // user flag off.
    const int userSetting = TakesFullList(settings->imageType) && index < kUserEntries ? 1 : 0;
    // A reselection is ignored only when both the value and its user flag are unchanged. The same
    // number taken from a user entry instead of a fixed entry still commits.
    if (value == settings->resolution && userSetting == settings->resolutionIsUserSetting) return;
    CommitResolution(page, settings, value, userSetting);
}

// Returns 1 when the typed text is accepted, or when there is nothing to judge. Returns 0 when a
// message rejected or corrected the value.
int OnResolutionTyped(HWND page) {
    // Re-entry from the focus change caused by this function's own message box counts as accepted
    // and does nothing.
    if (gResolutionCommitOpen) return 1;
    ScanDialogSettings* settings = StateOfPage(page)->settings;
    long value = 0;
    // Text that is not a number is not an error: the field simply goes back to showing the stored
    // resolution.
    if (!ReadTypedNumber(ResolutionCombo(page), &value)) {
        ShowResolution(page, settings);
        return 1;
    }
    gResolutionCommitOpen = true;
    int accepted = 1;
    // Fixed-list types accept only exact list values. For example, 500 typed for a black-and-white
    // type is refused outright rather than snapped to the list.
    if (!TakesFullList(settings->imageType)) {
        if (!InList(FixedListOf(settings->imageType), value)) {
            ShowPageMessage(page, settings->imageType == kImageColor48 ? IDS_MSG_RESOLUTION_48BIT
                                                                       : IDS_MSG_BLACK_RESOLUTION);
            ShowResolution(page, settings);
            gResolutionCommitOpen = false;
            return 0;
        }
    } else if (value < kMinResolution || value > kMaxResolution) {
        // Full-list types instead clamp to the nearest bound and commit it, but report 0 because
        // the typed value was changed. For example, 20000 becomes 9600 and is committed if the
        // scale allows it.
        value = value < kMinResolution ? kMinResolution : kMaxResolution;
        ShowPageMessage(page, IDS_MSG_RESOLUTION_INVALID);
        accepted = 0;
    }
    if (!CommitResolution(page, settings, value, 0)) accepted = 0;
    gResolutionCommitOpen = false;
    return accepted;
}

void OnScaleChosen(HWND page) {
    ScanDialogSettings* settings = StateOfPage(page)->settings;
    HWND combo = ScaleCombo(page);
    const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    const int value = static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    if (value == 0) {
        // Choosing the User Settings item while it is already active does nothing, so the dialog
        // does not reopen.
        if (settings->scaleIsUserSetting) return;
        if (!ShowCustomSizeDialog(page, settings)) {
            ShowScale(page, settings);
            return;
        }
        // FillScaleList takes const settings, so a capture-free lambda adapts it to the function
        // pointer that WithLoading expects. The refill puts the new percentage into the User
        // Settings text.
        WithLoading(page, [](HWND p, ScanDialogSettings* s) { FillScaleList(p, s); }, settings);
        CommitScale(page, settings, WholePercent(settings->customScaleWidth.percent), 1);
        return;
    }
    // Reselecting the current percentage is ignored only when no user setting is active. Moving
    // from User Settings to a fixed item with the same number still commits, which clears the user
    // flag.
    if (value == settings->scalePercent && !settings->scaleIsUserSetting) return;
    CommitScale(page, settings, value, 0);
}

// Typed scales are not clamped. Anything outside 25 to 400, or outside the output range, is
// refused by CommitScale with its message, and the function returns 0.
int OnScaleTyped(HWND page) {
    if (gScaleCommitOpen) return 1;
    ScanDialogSettings* settings = StateOfPage(page)->settings;
    long value = 0;
    if (!ReadTypedNumber(ScaleCombo(page), &value)) {
        ShowScale(page, settings);
        return 1;
    }
    gScaleCommitOpen = true;
    const bool accepted = CommitScale(page, settings, value, 0);
    gScaleCommitOpen = false;
    return accepted ? 1 : 0;
}
