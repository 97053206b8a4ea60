// The process-wide scan session: negotiated capability values, scan area,
// derived image geometry, tone settings and image options of the next scan,
// with the operations that reset it and copy the dialog's choices into it.
#ifndef K240_SETTINGS_SCAN_SESSION_H
#define K240_SETTINGS_SCAN_SESSION_H

#include <cstdint>

struct ScanDialogSettings;

// Area units: 1/1200 inch from the top-left corner of the glass.
constexpr int32_t kAreaUnitsPerInch = 1200;
constexpr int32_t kGlassRight = 10199;
constexpr int32_t kGlassBottom = 14030;
constexpr int32_t kFeederBottom = 16799;

struct AreaRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Input highlight, input shadow, midtone (gamma x 100), output shadow, output
// highlight. Neutral when it holds exactly 255, 0, 100, 0, 255.
struct LevelRecord {
    int16_t inputHighlight;
    int16_t inputShadow;
    int16_t midtone;
    int16_t outputShadow;
    int16_t outputHighlight;
};
static_assert(sizeof(LevelRecord) == 10, "five int16");

// Channel slots of levels and tone curves.
enum ToneChannel { kChannelComposite = 0, kChannelRed = 1, kChannelGreen = 2, kChannelBlue = 3 };
constexpr int kToneChannels = 4;

// Scan mode codes: how the device scans and how the data is converted.
constexpr int16_t kScanModeLineArt = 0;
constexpr int16_t kScanModeDiffusion = 1;
constexpr int16_t kScanModeGray = 2;
constexpr int16_t kScanModeColor24 = 5;
constexpr int16_t kScanModeColor48 = 0x4005;
constexpr int16_t kScanModeColor48Alt = 0x4002;  // treated like 0x4005, never set

// Paper sources.
constexpr int32_t kPaperGlass = 0;
constexpr int32_t kPaperFeederOneSheet = 1;
constexpr int32_t kPaperFeeder = 2;

constexpr int kTransferFileNameSize = 256;

struct ScanSession {
    int32_t areaSetByApplication;
    int32_t pixelTypeSetByApplication;
    int32_t resolutionSetByApplication;
    uint16_t xferMech;
    uint16_t pixelFlavor;
    uint16_t planarChunky;
    uint16_t compression;
    float physicalWidth;
    float physicalHeight;
    uint16_t units;
    int16_t deviceOnline;
    uint16_t pixelType;
    int16_t bitDepthBw;
    int16_t bitDepthGray;
    uint16_t bitDepthRgb;
    int16_t bitDepthPalette;
    int16_t bitOrder;
    uint16_t supportedSize;
    int16_t xResolution;
    int16_t yResolution;
    int16_t pendingTransfers;  // images left in the batch in progress (-1: every original)
    int16_t fileFormat;
    uint16_t showIndicators;
    int16_t uiControllable;
    uint32_t bytesPerLine;
    char transferFileName[kTransferFileNameSize];
    uint32_t imageWidth;
    uint32_t imageLength;
    int16_t bitsPerPixel;
    uint32_t imageSize;
    AreaRect area;
    int16_t bilevelMethod;
    int32_t autoExposure;
    int16_t threshold;
    int16_t levelChannel;
    LevelRecord levels[kToneChannels];
    uint8_t toneCurves[kToneChannels][256];
    int16_t sharpness;
    int16_t rotation;
    int32_t mirror;
    int32_t flipVertical;
    int32_t negative;
    int32_t autoCorrectionHandle;
    int16_t scalePercent;
    int32_t paperSource;
    int16_t scanMode;
    uint32_t feederLoaded;
    int16_t xferCount;  // CAP_XFERCOUNT as the application set it: each batch starts from it
};

// The one session of the loaded library.
extern ScanSession gScanSession;

// Writes every default, neutral levels, identity curves and the default
// transfer file name (this module's path with the extension "tmp"). Returns 0
// only when that name cannot be built.
int ResetSessionDefaults(ScanSession* session);

// Copies the dialog's choices into the session. Returns 0 for an unknown
// image type (the steps before the image type have then been applied), else 1.
int ApplyDialogSettings(const ScanDialogSettings* settings, ScanSession* session);

// All four level records neutral, all four tone curves identity.
void ResetTone(ScanSession* session);

// Whether the scan needs the tone processing step (decides the preview scan mode).
bool ToneProcessingNeeded(const ScanSession* session);
bool LevelRecordNeutral(const LevelRecord& level);
bool ToneCurvesIdentity(const uint8_t (&curves)[kToneChannels][256]);
void SetNeutralLevel(LevelRecord* level);
void SetIdentityCurve(uint8_t (&curve)[256]);

// bitsPerPixel of a pixel type (48 for RGB in the 48-bit scan mode).
int16_t BitsPerPixelFor(uint16_t pixelType, int16_t scanMode);
// Bytes of one DIB line padded to a multiple of 4.
uint32_t PaddedLineBytes(uint32_t width, int16_t bitsPerPixel);

#endif  // K240_SETTINGS_SCAN_SESSION_H
