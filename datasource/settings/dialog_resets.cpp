// The scan dialog's two resets: the defaults of a scan (the Defaults buttons)
// and of the whole record (nothing stored in the registry).
#include <cstring>

#include "settings/settings_store.h"
#include "settings/tone_curve.h"

namespace {

// Default scan area: full glass width and 13200 units tall. The previews cover the whole glass.
constexpr AreaRect kDefaultArea = {0, 0, kGlassRight, 13200};
constexpr AreaRect kWholeGlass = {0, 0, kGlassRight, kGlassBottom};

// Only the unit and percent are reset. The lengths stay as they were until RecomputeSizeBlock runs
// during validation.
void ResetSizeBlock(SizeBlock* block) {
    block->unit = kSizeUnitPercent;
    block->reserved = 0;
    block->percent = 100.0;
}

}  // namespace

// Resets only what a scan is made of. Display unit, editor channels, preview window, statistics
// and zoom are untouched. favoriteIndex is cleared here too, so LoadFavorite saves and restores it
// around this call.
void ResetDialogSettings(ScanDialogSettings* settings) {
    settings->glassArea = kDefaultArea;
    settings->feederArea = kDefaultArea;
    settings->glassPreviewArea = kWholeGlass;
    settings->feederPreviewArea = kWholeGlass;
    settings->area = settings->glassArea;
    settings->previewArea = kWholeGlass;
    settings->imageType = kImageColor24;
    settings->resolution = 300;
    settings->resolutionY = 300;
    settings->resolutionIsUserSetting = 0;
    settings->userResolutions[0] = {50, 50};
    settings->userResolutions[1] = {125, 125};
    settings->userResolutions[2] = {250, 250};
    settings->scalePercent = 100;
    settings->scaleIsUserSetting = 0;
    ResetSizeBlock(&settings->customScaleWidth);
    ResetSizeBlock(&settings->customScaleHeight);
    settings->autoExposure = 0;
    settings->favoriteIndex = 0;
    settings->autoCorrection = 0;
    settings->spareAdjustment = 0;
    settings->threshold = 195;
    // Every tone channel gets a neutral level and a reset curve.
    for (int c = 0; c < kToneChannels; ++c) {
        SetNeutralLevel(&settings->levels[c]);
        ResetToneCurve(&settings->toneCurves[c]);
    }
    settings->sharpness = 0;
    settings->rotation = 0;
    settings->mirror = 0;
    settings->flipVertical = 0;
    settings->negative = 0;
    settings->previewTool = 0;
    settings->paperSource = kPaperGlass;
    memset(settings->favoriteName, 0, sizeof settings->favoriteName);
}

// The view state is set first and the scan defaults after, so ResetDialogSettings has the last
// word on every field both of them write.
void ResetDialogRecord(ScanDialogSettings* settings) {
    settings->displayUnit = 3;
    settings->levelChannel = 0;
    settings->curveChannel = 0;
    settings->favoriteIndex = 0;
    settings->previewWindow = nullptr;
    settings->pageRect = RECT{0, 0, 0, 0};
    settings->previewAvailable = 0;
    settings->zoomPercent = 100;
    memset(settings->channelStatistics, 0, sizeof settings->channelStatistics);
    settings->area = kWholeGlass;
    // Lengths of the size blocks start at zero; the validation recomputes them.
    memset(&settings->customScaleWidth, 0, sizeof settings->customScaleWidth);
    memset(&settings->customScaleHeight, 0, sizeof settings->customScaleHeight);
    ResetDialogSettings(settings);
}
