// Which controls of the main dialog and its pages are enabled or shown for
// the current settings: one table of conditions and the controls they
// disable (or hide); every control not named stays enabled (shown).
#include <initializer_list>

#include "resources/resource.h"
#include "ui/scan_pages.h"

namespace {

// Main dialog controls the rules name.
constexpr int kZoomInButton = 1153;
constexpr int kZoomOutButton = 1154;

using Condition = bool (*)(const ScanDialogSettings&);

// One condition on the settings, tied to one page number, and the controls it turns off while it
// holds. Page 0 is the main dialog, as the zoom rules use it. Several rules may name the same
// control; any single applying rule is enough.
struct Rule {
    int page;
    Condition applies;
    std::initializer_list<int> controls;
};

bool IsType(const ScanDialogSettings& s, int type) { return s.imageType == type; }
// Line art or diffusion; both Options-page tables share this test.
bool IsBlack(const ScanDialogSettings& s) { return IsType(s, kImageLineArt) || IsType(s, kImageDiffusion); }

// The level group of the Image Quality page, without its frame.
#define QUALITY_LEVELS                                                                              \
    IDC_QUALITY_INPUT_HIGHLIGHT, IDC_QUALITY_INPUT_SHADOW, IDC_QUALITY_MIDTONE,                     \
        IDC_QUALITY_OUTPUT_SHADOW, IDC_QUALITY_OUTPUT_HIGHLIGHT, IDC_QUALITY_INPUT_STRIP,           \
        IDC_QUALITY_OUTPUT_STRIP, IDC_QUALITY_RESET, IDC_QUALITY_CHANNEL_LABEL, IDC_QUALITY_CHANNEL
// The threshold group. Both macros are undefined once the tables are built.
#define QUALITY_THRESHOLD \
    IDC_QUALITY_TRACKBAR, IDC_QUALITY_THRESHOLD_FIELD, IDC_QUALITY_SCALE_PICTURE, IDC_QUALITY_THRESHOLD_LABEL

// The rules are independent and their order does not matter. E.g. for a Diffusion scan with auto
// exposure on, page 2 loses Auto and its note through the Diffusion rule, and the levels,
// threshold and Manual through the Diffusion-with-auto-exposure rule. The graph itself is always
// disabled.
const Rule kDisabled[] = {
    {0, [](const ScanDialogSettings& s) { return s.zoomPercent >= 800; }, {kZoomInButton}},
    {0, [](const ScanDialogSettings& s) { return s.zoomPercent <= 100; }, {kZoomOutButton}},

    {1, [](const ScanDialogSettings& s) { return IsType(s, kImageColor48); },
     {IDC_BASIC_SCALE, IDC_BASIC_AUTO_EXPOSURE, IDC_BASIC_FAVORITES}},
    {1, [](const ScanDialogSettings& s) { return IsType(s, kImageColor24) || IsType(s, kImageGray); },
     {IDC_BASIC_AUTO_EXPOSURE}},
    {1, [](const ScanDialogSettings& s) { return IsType(s, kImageLineArt); },
     {IDC_BASIC_SCALE, IDC_BASIC_AUTO_EXPOSURE}},
    {1, [](const ScanDialogSettings& s) { return IsType(s, kImageDiffusion); }, {IDC_BASIC_SCALE}},
    {1, [](const ScanDialogSettings& s) { return s.resolution < 100; }, {IDC_BASIC_SCALE}},

    {2, [](const ScanDialogSettings&) { return true; }, {IDC_QUALITY_GRAPH}},
    {2, [](const ScanDialogSettings& s) { return IsType(s, kImageColor48); },
     {QUALITY_LEVELS, QUALITY_THRESHOLD, IDC_QUALITY_AUTO, IDC_QUALITY_AUTO_NOTE, IDC_QUALITY_MANUAL,
      IDC_QUALITY_GRAPH_FRAME}},
    {2, [](const ScanDialogSettings& s) { return IsType(s, kImageColor24); }, {QUALITY_THRESHOLD}},
    {2, [](const ScanDialogSettings& s) { return IsType(s, kImageGray); },
     {QUALITY_THRESHOLD, IDC_QUALITY_AUTO, IDC_QUALITY_AUTO_NOTE}},
    {2, [](const ScanDialogSettings& s) { return IsType(s, kImageDiffusion); },
     {IDC_QUALITY_AUTO, IDC_QUALITY_AUTO_NOTE}},
    {2, [](const ScanDialogSettings& s) { return IsType(s, kImageDiffusion) && s.autoExposure; },
     {QUALITY_LEVELS, QUALITY_THRESHOLD, IDC_QUALITY_MANUAL}},
    {2, [](const ScanDialogSettings& s) { return IsType(s, kImageLineArt); },
     {QUALITY_LEVELS, IDC_QUALITY_AUTO, IDC_QUALITY_AUTO_NOTE, IDC_QUALITY_SCALE_PICTURE}},
    {2, [](const ScanDialogSettings& s) { return s.autoCorrection != 0; }, {QUALITY_LEVELS, IDC_QUALITY_TRACKBAR}},
    {2, [](const ScanDialogSettings& s) { return !s.previewAvailable; },
     {IDC_QUALITY_AUTO, IDC_QUALITY_AUTO_NOTE}},

    {3, [](const ScanDialogSettings& s) { return IsType(s, kImageColor48); },
     {IDC_OPTIONS_SHARPNESS, IDC_OPTIONS_ROTATION, IDC_OPTIONS_MIRROR, IDC_OPTIONS_FLIP, IDC_OPTIONS_NEGATIVE,
      IDC_OPTIONS_SHARPNESS_PICTURE, IDC_OPTIONS_ROTATION_PICTURE}},
    {3, IsBlack,
     {IDC_OPTIONS_SHARPNESS, IDC_OPTIONS_ROTATION, IDC_OPTIONS_MIRROR, IDC_OPTIONS_FLIP,
      IDC_OPTIONS_SHARPNESS_PICTURE, IDC_OPTIONS_ROTATION_PICTURE}},
    {3, [](const ScanDialogSettings& s) { return s.transferMechanism == 2; },
     {IDC_OPTIONS_ROTATION, IDC_OPTIONS_FLIP, IDC_OPTIONS_ROTATION_PICTURE}},
};

// Hiding is decided apart from disabling, so a control can be both. For line art the level group
// and graph are hidden; for every other type the threshold group is hidden instead.
const Rule kHidden[] = {
    {2, [](const ScanDialogSettings& s) { return IsType(s, kImageLineArt); },
     {IDC_QUALITY_INPUT_HIGHLIGHT, IDC_QUALITY_INPUT_SHADOW, IDC_QUALITY_MIDTONE, IDC_QUALITY_OUTPUT_SHADOW,
      IDC_QUALITY_OUTPUT_HIGHLIGHT, IDC_QUALITY_GRAPH, IDC_QUALITY_INPUT_STRIP, IDC_QUALITY_OUTPUT_STRIP,
      IDC_QUALITY_RESET, IDC_QUALITY_OUTPUT_LABEL, IDC_QUALITY_CHANNEL_LABEL, IDC_QUALITY_CHANNEL,
      IDC_QUALITY_INPUT_LABEL, IDC_QUALITY_GRAPH_FRAME}},
    {2, [](const ScanDialogSettings& s) { return !IsType(s, kImageLineArt); }, {QUALITY_THRESHOLD}},
    {2, [](const ScanDialogSettings& s) { return IsType(s, kImageColor48) || s.autoCorrection != 0; },
     {IDC_QUALITY_INPUT_STRIP, IDC_QUALITY_OUTPUT_STRIP}},
    {3, IsBlack, {IDC_OPTIONS_MIRROR, IDC_OPTIONS_FLIP}},
};

#undef QUALITY_LEVELS
#undef QUALITY_THRESHOLD

// Taking the array by reference with N lets one function walk either table.
template <size_t N>
int Allowed(const Rule (&rules)[N], const ScanDialogSettings* settings, int page, int control) {
    // Without settings nothing is restricted: every control is enabled and shown.
    if (!settings) return 1;
    for (const Rule& rule : rules) {
        // Scans every rule. A control that no applying rule of its page lists is allowed and
        // returns 1.
        if (rule.page != page || !rule.applies(*settings)) continue;
        for (int listed : rule.controls) {
            if (listed == control) return 0;
        }
    }
    return 1;
}

}  // namespace

// E.g. the sharpness label on page 3 is disabled exactly when the sharpness list is: for 48-bit
// colour, line art or diffusion.
int ControlEnabled(const ScanDialogSettings* settings, int page, int control) {
    // The option labels follow the list they name.
    if (page == 3 && control == IDC_OPTIONS_SHARPNESS_LABEL) control = IDC_OPTIONS_SHARPNESS;
    if (page == 3 && control == IDC_OPTIONS_ROTATION_LABEL) control = IDC_OPTIONS_ROTATION;
    return Allowed(kDisabled, settings, page, control);
}

// Only kHidden decides here. Whether a hidden control is enabled is still ruled by ControlEnabled.
int ControlShown(const ScanDialogSettings* settings, int page, int control) {
    return Allowed(kHidden, settings, page, control);
}
