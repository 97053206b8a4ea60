// The scan dialog's working settings: seeded from the session and the
// registry when the dialog opens, copied into the session for every scan.
// Only the data lives here; the dialog code owns the operations.
#ifndef K240_SETTINGS_SCAN_DIALOG_SETTINGS_H
#define K240_SETTINGS_SCAN_DIALOG_SETTINGS_H

#include <windows.h>

#include <cstdint>

#include "settings/scan_session.h"

// Dialog image types.
constexpr int16_t kImageLineArt = 0;     // Black (Line Art)
constexpr int16_t kImageDiffusion = 3;   // Black (Error Diffusion)
constexpr int16_t kImageColor24 = 4;     // 24-bit Full Color
constexpr int16_t kImagePalette = 5;     // 256-colour indexed
constexpr int16_t kImageGray = 6;        // 8-bit Grayscale
constexpr int16_t kImageColor48 = 7;     // 48-bit Full Color

// Display units: 0 inches, 1 centimetres, 2 millimetres, 3 pixels, 4 picas,
// 5 points; size blocks also use 6 percent.
constexpr int32_t kSizeUnitPercent = 6;

// State of the User Settings size dialog for one output side.
struct SizeBlock {
    int32_t unit;
    int32_t reserved;
    double inches;
    double centimeters;
    double millimeters;
    double pixels;
    double picas;
    double points;
    double percent;
};
static_assert(sizeof(SizeBlock) == 64, "size block layout");

// Histogram of one channel of the preview.
struct StatisticsRecord {
    int32_t bins[256];
};

// Table applied by the scan, and the curve editor's control points
// (points[x] = output at input x, -1 for no point).
struct ToneCurveRecord {
    uint8_t table[256];
    int32_t points[256];
};

struct UserResolution {
    int32_t value;   // shown and used
    int32_t second;  // kept beside it
};

constexpr int kFavoriteNameSize = 25;

struct ScanDialogSettings {
    int16_t displayUnit;
    AreaRect area;
    AreaRect previewArea;
    AreaRect glassArea;
    AreaRect feederArea;
    AreaRect glassPreviewArea;
    AreaRect feederPreviewArea;
    int16_t imageType;
    int32_t resolution;
    int32_t resolutionY;
    int32_t resolutionIsUserSetting;
    UserResolution userResolutions[3];
    int16_t scalePercent;
    int32_t scaleIsUserSetting;
    SizeBlock customScaleWidth;
    SizeBlock customScaleHeight;
    int32_t autoExposure;
    int16_t favoriteIndex;
    int32_t autoCorrection;
    int16_t spareAdjustment;
    int16_t threshold;
    LevelRecord levels[kToneChannels];
    int32_t previewAvailable;
    StatisticsRecord channelStatistics[kToneChannels];
    ToneCurveRecord toneCurves[kToneChannels];
    int16_t sharpness;
    int16_t rotation;
    int32_t mirror;
    int32_t flipVertical;
    int32_t negative;
    int16_t levelChannel;
    int16_t curveChannel;
    HWND previewWindow;
    int16_t previewTool;
    int16_t zoomPercent;
    RECT pageRect;
    int32_t paperSource;
    int16_t transferMechanism;
    char favoriteName[kFavoriteNameSize];
};

#endif  // K240_SETTINGS_SCAN_DIALOG_SETTINGS_H
