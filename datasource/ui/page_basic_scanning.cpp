// The Basic Scanning page (dialog 102): paper source, image type,
// resolution, Reduce / Enlarge, Auto Exposure and the favourites.
#include <memory>

#include "resources/resource.h"
#include "settings/settings_store.h"
#include "ui/committing_edit.h"
#include "ui/dialog_messages.h"
#include "ui/page_basic.h"
#include "ui/scan_pages.h"
#include "ui/user_settings_dialogs.h"

namespace {

// Runs the Basic Scanning page. WM_INITDIALOG attaches the page state and sets the texts, and
// WM_SHOWWINDOW or UM_REFRESH later fill every control from the settings through RefreshBasicPage.
// RefreshBasicPage raises `loading` so that OnCommand ignores the notifications its own selections
// cause. A user action enters through OnCommand and reaches a handler that changes the settings,
// refreshes the page and usually ends in FinishBasicChange so the preview follows. The pictures
// are owner drawn from the current settings through PictureOf.
constexpr int kPage = 1;
// CB_LIMITTEXT caps what can be typed in the resolution and Reduce / Enlarge fields at 4
// characters, so 9999 is the largest typed number.
constexpr int kValueFieldLength = 4;

const PageListEntry kImageTypes[] = {
    {kImageColor24, IDS_TYPE_COLOR24, IDB_TYPE_COLOR24},   {kImageColor48, IDS_TYPE_COLOR48, IDB_TYPE_COLOR48},
    {kImageGray, IDS_TYPE_GRAY, IDB_TYPE_GRAY},            {kImageDiffusion, IDS_TYPE_DIFFUSION, IDB_TYPE_DIFFUSION},
    {kImageLineArt, IDS_TYPE_LINEART, IDB_TYPE_LINEART},
};
// Kept by hand equal to the entries of kImageTypes; FillList, NextEntryValue and FindEntry read
// only this many, so a new entry needs this count raised too.
constexpr int kImageTypeCount = 5;

// The glass entry must stay first: PaperSourceCount shortens the list to its first entry for
// 48-bit colour.
const PageListEntry kPaperSources[] = {
    {0, IDS_SOURCE_GLASS, IDB_SOURCE_GLASS},
    {2, IDS_SOURCE_FEEDER, IDB_SOURCE_FEEDER},
};

// The count feeds FillList and NextEntryValue, so for 48-bit colour both the list and the picture
// clicks offer only the first entry.
int PaperSourceCount(const ScanDialogSettings* settings) {
    return settings->imageType == kImageColor48 ? 1 : 2;  // 48-bit colour only from the glass
}

const struct {
    int control;
    UINT textId;
} kTexts[] = {
    {IDC_BASIC_SOURCE_LABEL, IDS_BASIC_SCAN_FROM},  {IDC_BASIC_TYPE_LABEL, IDS_BASIC_IMAGE_TYPE},
    {IDC_BASIC_RESOLUTION_LABEL, IDS_BASIC_RESOLUTION}, {IDC_BASIC_SCALE_LABEL, IDS_BASIC_SCALE},
    {IDC_BASIC_AUTO_EXPOSURE, IDS_BASIC_AUTO_EXPOSURE}, {IDC_BASIC_FAVORITES_LABEL, IDS_BASIC_FAVORITES},
    {IDC_BASIC_DELETE, IDS_BASIC_DELETE},           {IDC_BASIC_SAVE, IDS_BASIC_SAVE},
    {IDC_PAGE_DEFAULTS, IDS_DEFAULTS},              {IDC_BASIC_DPI_LABEL, IDS_LABEL_DPI},
    {IDC_BASIC_PERCENT_LABEL, IDS_LABEL_PERCENT},
};

HWND Item(HWND page, int control) { return GetDlgItem(page, control); }

// When the stored source is not listed and the type is 48-bit colour, the first entry is selected
// and written back to the settings, so a refresh can change the paper source; for other types an
// unlisted value only leaves no selection.
void FillPaperSources(HWND page, ScanDialogSettings* settings) {
    HWND combo = Item(page, IDC_BASIC_PAPER_SOURCE);
    FillList(combo, kPaperSources, PaperSourceCount(settings));
    if (SelectListValue(combo, settings->paperSource) < 0 && settings->imageType == kImageColor48) {
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        SelectPaperSource(settings, SelectedListValue(combo, 0));
    }
}

// Item value 0 is the scanner defaults entry and slots 1..kFavoriteSlots follow, with unreadable
// slots left out. One heap record is cleared before each read so a slot never shows fields left
// from the one before. `favoriteStored` is true only when the settings name a slot above 0 that
// made it into the list, and it drives both the Delete button and the favourite picture.
void FillFavorites(HWND page, PageState* state) {
    ScanDialogSettings* settings = state->settings;
    HWND combo = Item(page, IDC_BASIC_FAVORITES);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    char text[64];
    LoadText(IDS_SCANNER_DEFAULTS, text, sizeof text);
    AddListItem(combo, text, 0);
    auto record = std::make_unique<ScanDialogSettings>();
    for (int slot = 1; slot <= kFavoriteSlots; ++slot) {
        *record = ScanDialogSettings{};
        if (!ReadFavoriteRecord(slot, record.get())) continue;
        record->favoriteName[kFavoriteNameSize - 1] = '\0';  // the registry is not ours
        AddListItem(combo, record->favoriteName, slot);
    }
    const int selected = SelectListValue(combo, settings->favoriteIndex);
    state->favoriteStored = settings->favoriteIndex > 0 && selected >= 0;
    // A slot that is missing from the list shows the defaults entry, while settings->favoriteIndex
    // keeps its value.
    if (selected < 0) SelectListValue(combo, 0);
    EnableWindow(Item(page, IDC_BASIC_DELETE), state->favoriteStored ? TRUE : FALSE);
}

void RepaintPictures(HWND page) {
    for (int control : {IDC_BASIC_TYPE_PICTURE, IDC_BASIC_EXPOSURE_PICTURE, IDC_BASIC_FAVORITE_PICTURE,
                        IDC_BASIC_SOURCE_PICTURE}) {
        RepaintControl(page, control);
    }
}

// Choosing the current type does nothing. For line art, diffusion or 48-bit colour, autoCorrection
// is cleared and the scale goes back to 100 % before the type is stored. The refresh then rebuilds
// the lists for the new type, and for 48-bit colour this can move the paper source to the glass.
void ApplyImageType(HWND page, ScanDialogSettings* settings, int type) {
    if (type == settings->imageType) return;
    if (type == kImageLineArt || type == kImageDiffusion || type == kImageColor48) {
        settings->autoCorrection = 0;
        ApplyFullScale(page, settings);
    }
    settings->imageType = static_cast<int16_t>(type);
    RefreshBasicPage(page);
    FinishBasicChange(settings);
}

void ApplyPaperSource(HWND page, ScanDialogSettings* settings, int source) {
    if (source == settings->paperSource) return;
    SelectPaperSource(settings, source);
    RefreshBasicPage(page);
    FinishBasicChange(settings);
}

// The main dialog is told to refresh as well, since ResetDialogSettings changes the shared
// settings that other pages show.
void OnDefaults(HWND page, ScanDialogSettings* settings) {
    SelectPaperSource(settings, 0);
    ResetDialogSettings(settings);
    RefreshBasicPage(page);
    TellMainDialog(page, UM_REFRESH);
    FinishBasicChange(settings);
}

// Value 0 is the defaults entry. When transferMechanism is 2, a loaded rotation or vertical flip
// is cleared after the message is shown, so the favourite's stored values are not applied as they
// were saved.
void OnFavoriteChosen(HWND page, ScanDialogSettings* settings) {
    const int slot = SelectedListValue(Item(page, IDC_BASIC_FAVORITES), 0);
    if (slot == 0) {
        OnDefaults(page, settings);
        return;
    }
    if (slot == settings->favoriteIndex) return;  // already loaded
    if (!LoadFavorite(settings, slot)) {
        RefreshBasicPage(page);  // an unreadable favourite is dropped from the list
        return;
    }
    settings->favoriteIndex = static_cast<int16_t>(slot);
    if (settings->transferMechanism == 2 && (settings->rotation != 0 || settings->flipVertical)) {
        ShowPageMessage(page, IDS_MSG_NO_ROTATION_FOR_MEMORY);
        settings->rotation = 0;
        settings->flipVertical = 0;
    }
    RefreshBasicPage(page);
    TellMainDialog(page, UM_REFRESH);
    FinishBasicChange(settings);
}

// Nothing happens unless the settings name a slot above 0 that still exists and the user answers
// Yes; after the deletion the settings go through the same path as choosing the defaults entry.
void OnDelete(HWND page, ScanDialogSettings* settings) {
    const int slot = settings->favoriteIndex;
    if (slot <= 0 || !FavoriteExists(slot)) return;
    if (ShowPageMessage(page, IDS_MSG_DELETE_FAVORITE, MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) != IDYES) return;
    DeleteFavorite(slot);
    OnDefaults(page, settings);
}

// A slot outside 1..kFavoriteSlots, as from a cancelled dialog, changes nothing. The name is cut
// to kFavoriteNameSize with its terminator, and favoriteIndex is set before SaveFavorite so the
// stored record carries its own slot.
void OnSave(HWND page, ScanDialogSettings* settings) {
    const int slot = ShowSaveFavoriteDialog(page);
    if (slot < 1 || slot > kFavoriteSlots) return;
    lstrcpynA(settings->favoriteName, EnteredFavoriteName(), kFavoriteNameSize);
    settings->favoriteIndex = static_cast<int16_t>(slot);
    SaveFavorite(settings, slot);
    RefreshBasicPage(page);
    FinishBasicChange(settings);
}

// The flip is taken from the settings, not from the button, and the check mark is then set to
// match, so the two cannot drift apart.
void OnAutoExposure(HWND page, ScanDialogSettings* settings) {
    settings->autoExposure = settings->autoExposure ? 0 : 1;
    CheckDlgButton(page, IDC_BASIC_AUTO_EXPOSURE, settings->autoExposure ? BST_CHECKED : BST_UNCHECKED);
    RepaintControl(page, IDC_BASIC_EXPOSURE_PICTURE);
    FinishBasicChange(settings);
}

// While a list is open its choice is not applied yet: closing it without a
// choice shows the value again, or commits what was typed meanwhile.
void OnListClosedWithoutChoice(HWND page, ScanDialogSettings* settings, int control) {
    HWND combo = Item(page, control);
    switch (control) {
        case IDC_BASIC_IMAGE_TYPE:
            SelectListValue(combo, settings->imageType);
            return;
        case IDC_BASIC_PAPER_SOURCE:
            SelectListValue(combo, settings->paperSource);
            return;
        case IDC_BASIC_FAVORITES:
            if (SelectListValue(combo, settings->favoriteIndex) < 0) SelectListValue(combo, 0);
            return;
        default:
            break;
    }
    // Only the editable resolution and scale lists get here. Text typed while the list was open is
    // committed through validation; otherwise the field shows the stored value again.
    if (CommittingEditDirty(combo)) {
        ValidateCommittingEdit(combo);
    } else if (control == IDC_BASIC_RESOLUTION) {
        ShowResolution(page, settings);
    } else {
        ShowScale(page, settings);
    }
}

void OnListChoice(HWND page, ScanDialogSettings* settings, int control) {
    HWND combo = Item(page, control);
    switch (control) {
        case IDC_BASIC_IMAGE_TYPE:
            ApplyImageType(page, settings, SelectedListValue(combo, settings->imageType));
            break;
        case IDC_BASIC_RESOLUTION:
            OnResolutionChosen(page);
            break;
        case IDC_BASIC_SCALE:
            OnScaleChosen(page);
            break;
        case IDC_BASIC_PAPER_SOURCE:
            ApplyPaperSource(page, settings, SelectedListValue(combo, settings->paperSource));
            break;
        case IDC_BASIC_FAVORITES:
            OnFavoriteChosen(page, settings);
            break;
        default:
            break;
    }
}

// Controls other than the two value fields count as accepted. Only EN_COMMITVALIDATE hands the
// result back, through DWLP_MSGRESULT; commits by Enter or by focus loss ignore it.
void OnTypedCommit(HWND page, int control, WORD code) {
    int accepted = 1;
    if (control == IDC_BASIC_RESOLUTION) accepted = OnResolutionTyped(page);
    if (control == IDC_BASIC_SCALE) accepted = OnScaleTyped(page);
    if (code == EN_COMMITVALIDATE) SetWindowLongPtrA(page, DWLP_MSGRESULT, accepted);
}

// The field is refilled only when it is both empty and unfocused, so a user who has just cleared
// it to type is not overwritten.
void OnShownEmpty(HWND page, ScanDialogSettings* settings, int control, HWND edit) {
    if (GetWindowTextLengthA(edit) > 0 || GetFocus() == edit) return;
    if (control == IDC_BASIC_RESOLUTION) ShowResolution(page, settings);
    if (control == IDC_BASIC_SCALE) ShowScale(page, settings);
}

void OnCommand(HWND page, int control, WORD code, HWND window) {
    PageState* state = StateOfPage(page);
    // This guard keeps the CBN_SELCHANGE notifications raised by RefreshBasicPage's own selections
    // from being applied back as user choices.
    if (!state || state->loading) return;
    ScanDialogSettings* settings = state->settings;
    HWND combo = Item(page, control);
    switch (code) {
        case CBN_SELCHANGE:
            // While the list is dropped a change only moves the highlight, and CBN_SELENDOK
            // applies it on closing. With the list closed, an arrow key applies the new entry at
            // once.
            if (!SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) OnListChoice(page, settings, control);
            return;
        case CBN_SELENDOK:
            OnListChoice(page, settings, control);
            return;
        case CBN_SELENDCANCEL:
            OnListClosedWithoutChoice(page, settings, control);
            return;
        case CBN_EDITCHANGE:
            // Marking the edit dirty is what later lets CBN_SELENDCANCEL and validation tell typed
            // text apart from the shown value.
            SendMessageA(ComboEditOf(combo), UM_MARKDIRTY, 0, 0);
            return;
        case EN_COMMITENTER:
        case EN_COMMITFOCUS:
        case EN_COMMITVALIDATE:
            OnTypedCommit(page, control, code);
            return;
        case EN_SHOWNEMPTY:
            OnShownEmpty(page, settings, control, window);
            return;
        case BN_CLICKED:
            break;
        default:
            return;
    }
    switch (control) {
        case IDC_BASIC_TYPE_PICTURE:
            // Each click on the type picture moves to the next entry of kImageTypes.
            ApplyImageType(page, settings, NextEntryValue(kImageTypes, kImageTypeCount, settings->imageType));
            break;
        case IDC_BASIC_SOURCE_PICTURE:
            ApplyPaperSource(page, settings,
                             NextEntryValue(kPaperSources, PaperSourceCount(settings), settings->paperSource));
            break;
        case IDC_BASIC_AUTO_EXPOSURE:
            OnAutoExposure(page, settings);
            break;
        case IDC_PAGE_DEFAULTS:
            OnDefaults(page, settings);
            break;
        case IDC_BASIC_DELETE:
            OnDelete(page, settings);
            break;
        case IDC_BASIC_SAVE:
            OnSave(page, settings);
            break;
        default:
            break;
    }
}

// A stored source is looked up in both table entries, not the PaperSourceCount ones, so its
// picture is still found whatever the image type.
int PictureOf(const PageState* state, int control) {
    const ScanDialogSettings* settings = state->settings;
    const PageListEntry* entry = nullptr;
    switch (control) {
        case IDC_BASIC_TYPE_PICTURE:
            entry = FindEntry(kImageTypes, kImageTypeCount, settings->imageType);
            return entry ? entry->bitmapId : 0;
        case IDC_BASIC_SOURCE_PICTURE:
            entry = FindEntry(kPaperSources, 2, settings->paperSource);
            return entry ? entry->bitmapId : 0;
        case IDC_BASIC_EXPOSURE_PICTURE:
            return settings->autoExposure ? IDB_EXPOSURE_ON : IDB_EXPOSURE_OFF;
        case IDC_BASIC_FAVORITE_PICTURE:
            return state->favoriteStored ? IDB_FAVORITE_PRESENT : IDB_FAVORITE_ABSENT;
        default:
            return 0;  // 1091 and 1092 stay empty
    }
}

BOOL OnInitDialog(HWND page, LPARAM settings) {
    AttachPageState(page, settings);
    for (const auto& text : kTexts) SetLocalizedControlText(page, text.control, text.textId);
    // The length limit and the committing behaviour are set before any value is shown, so typed
    // text is checked from the first fill on.
    for (int control : {IDC_BASIC_RESOLUTION, IDC_BASIC_SCALE}) {
        SendMessageA(Item(page, control), CB_LIMITTEXT, kValueFieldLength, 0);
        MakeCommittingComboEdit(Item(page, control));
    }
    // The lists are filled when the page is first shown: it is made hidden.
    return FALSE;
}

INT_PTR CALLBACK BasicScanningProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(page, lParam);
        case WM_SHOWWINDOW:
            // The refresh runs only on showing and only once a page state is attached.
            if (wParam && StateOfPage(page)) RefreshBasicPage(page);
            return FALSE;
        case UM_REFRESH:
            RefreshBasicPage(page);
            return TRUE;
        // Scale is validated only when resolution passed, because && stops at the first failure;
        // the page answers 1 or 0 through DWLP_MSGRESULT.
        case UM_VALIDATE: {
            const int valid = ValidateCommittingEdit(Item(page, IDC_BASIC_RESOLUTION)) &&
                              ValidateCommittingEdit(Item(page, IDC_BASIC_SCALE));
            SetWindowLongPtrA(page, DWLP_MSGRESULT, valid);
            return TRUE;
        }
        case WM_COMMAND:
            OnCommand(page, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            DrawPicture(item, PictureOf(StateOfPage(page), static_cast<int>(item->CtlID)));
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

// The earlier `loading` value is restored, not cleared, so a refresh nested inside another load
// leaves the outer guard in place. The image type is selected first because FillPaperSources, and
// the lists filled after it, read the type from the settings. ApplyControlRules runs after every
// list is filled, and the main dialog's readout is updated last.
void RefreshBasicPage(HWND page) {
    PageState* state = StateOfPage(page);
    if (!state) return;
    ScanDialogSettings* settings = state->settings;
    const bool wasLoading = state->loading;
    state->loading = true;
    MovePageToPageRect(page, settings);
    HWND types = Item(page, IDC_BASIC_IMAGE_TYPE);
    FillList(types, kImageTypes, kImageTypeCount);
    SelectListValue(types, settings->imageType);
    FillResolutionList(page, settings);
    FillScaleList(page, settings);
    CheckDlgButton(page, IDC_BASIC_AUTO_EXPOSURE, settings->autoExposure ? BST_CHECKED : BST_UNCHECKED);
    FillPaperSources(page, settings);
    FillFavorites(page, state);
    ApplyControlRules(page, settings, kPage, {IDC_BASIC_SCALE, IDC_BASIC_AUTO_EXPOSURE, IDC_BASIC_FAVORITES});
    RepaintPictures(page);
    state->loading = wasLoading;
    TellMainDialog(page, UM_UPDATEREADOUT);
}

// The preview is asked to repaint first and then to rebuild its image from the changed settings.
void FinishBasicChange(const ScanDialogSettings* settings) {
    TellPreview(settings, UM_REPAINTPREVIEW);
    TellPreview(settings, UM_REPROCESS);
}

HWND CreateBasicScanningPage(HWND dialog, ScanDialogSettings* settings) {
    return CreatePage(dialog, IDD_PAGE_BASIC, BasicScanningProc, settings);
}
