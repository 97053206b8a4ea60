// The process-wide scan session: defaults at open, the copy of the dialog's
// choices before a scan, and the tone tests the scan engine asks.
#include "settings/scan_session.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "settings/scan_dialog_settings.h"
#include "settings/source_module.h"
#include "twain/twain.h"

ScanSession gScanSession = {};

namespace {

constexpr LevelRecord kNeutralLevel = {255, 0, 100, 0, 255};

// This module's path with its extension replaced by "tmp"; false when the
// name cannot be had or does not fit the session's field.
bool BuildDefaultTransferFileName(char (&name)[kTransferFileNameSize]) {
    // The extra byte keeps the buffer terminated even when the name fills MAX_PATH characters.
    char path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(SourceModule(), path, MAX_PATH);
    // A length of MAX_PATH means the name was cut, so it is refused.
    if (length == 0 || length >= MAX_PATH) return false;
    char* slash = strrchr(path, '\\');
    char* dot = strrchr(path, '.');
    // A dot counts only after the last backslash, so "C:\a.b\src" keeps its whole length and
    // becomes "C:\a.b\src.tmp".
    size_t stem = (dot && (!slash || dot > slash)) ? size_t(dot - path) : length;
    // Five bytes (".tmp" and its terminator) must fit, so a 251-character stem is the longest
    // accepted.
    if (stem + 4 >= sizeof(name)) return false;
    memcpy(name, path, stem);
    memcpy(name + stem, ".tmp", 5);
    return true;
}

// The product is taken in 64 bits. With markOverflow, 0xFFFFFFFF is returned when one line more
// than the image would not fit in 32 bits. Without it, the product is cut to 32 bits.
uint32_t ImageBytes(uint32_t bytesPerLine, uint32_t imageLength, bool markOverflow) {
    uint64_t size = uint64_t(bytesPerLine) * imageLength;
    if (markOverflow && (uint64_t(imageLength) + 1) * bytesPerLine > 0xFFFFFFFFull) {
        return 0xFFFFFFFFu;
    }
    return uint32_t(size);
}

bool ImageTypeMakesBilevel(int16_t imageType) {
    return imageType == kImageLineArt || imageType == kImageDiffusion;
}

// Image options and tone channel that some image types cannot carry.
void ClearImageOptions(ScanSession* session) {
    session->rotation = 0;
    session->mirror = 0;
    session->flipVertical = 0;
    session->sharpness = 0;
    session->levelChannel = 0;
}

// Pixel type, bilevel method and scan mode of a dialog image type; false
// for a type the session does not know.
bool ApplyImageType(int16_t imageType, ScanSession* session) {
    // Palette sets only the pixel type and keeps the previous scan mode. The RGB and grey cases
    // leave bilevelMethod as it was.
    switch (imageType) {
        case kImageLineArt:
            session->pixelType = TWPT_BW;
            session->bilevelMethod = TWBR_THRESHOLD;
            session->scanMode = kScanModeLineArt;
            return true;
        case kImageDiffusion:
            session->pixelType = TWPT_BW;
            session->bilevelMethod = TWBR_DIFFUSION;
            session->scanMode = kScanModeDiffusion;
            return true;
        case kImageColor24:
            session->pixelType = TWPT_RGB;
            session->scanMode = kScanModeColor24;
            return true;
        case kImagePalette:
            session->pixelType = TWPT_PALETTE;
            return true;
        case kImageGray:
            session->pixelType = TWPT_GRAY;
            session->scanMode = kScanModeGray;
            return true;
        case kImageColor48:
            session->pixelType = TWPT_RGB;
            session->scanMode = kScanModeColor48;
            return true;
        default:
            break;
    }
    // Types 8 to 11 map to scan modes 16 to 19, and types 12 to 15 map to 32 to 35. For example,
    // type 10 gives mode 18.
    if (imageType >= 8 && imageType <= 11) {  // compressed colour grades
        session->pixelType = TWPT_RGB;
        session->scanMode = int16_t(16 + imageType - 8);
        return true;
    }
    if (imageType >= 12 && imageType <= 15) {  // compressed grey grades
        session->pixelType = TWPT_GRAY;
        session->scanMode = int16_t(32 + imageType - 12);
        return true;
    }
    return false;
}

// Only the first `levelRecords` level records are tested, but the curves of all four channels are
// always tested.
bool ToneChanged(const ScanSession* session, int levelRecords) {
    for (int i = 0; i < levelRecords; ++i) {
        if (!LevelRecordNeutral(session->levels[i])) return true;
    }
    return !ToneCurvesIdentity(session->toneCurves);
}

}  // namespace

bool LevelRecordNeutral(const LevelRecord& level) {
    return level.inputHighlight == kNeutralLevel.inputHighlight &&
           level.inputShadow == kNeutralLevel.inputShadow &&
           level.midtone == kNeutralLevel.midtone &&
           level.outputShadow == kNeutralLevel.outputShadow &&
           level.outputHighlight == kNeutralLevel.outputHighlight;
}

// Identity means curve[i] == i for every entry of every channel.
bool ToneCurvesIdentity(const uint8_t (&curves)[kToneChannels][256]) {
    for (const auto& curve : curves) {
        for (int i = 0; i < 256; ++i) {
            if (curve[i] != i) return false;
        }
    }
    return true;
}

void SetNeutralLevel(LevelRecord* level) { *level = kNeutralLevel; }

void SetIdentityCurve(uint8_t (&curve)[256]) {
    for (int i = 0; i < 256; ++i) curve[i] = uint8_t(i);
}

void ResetTone(ScanSession* session) {
    for (int c = 0; c < kToneChannels; ++c) {
        SetNeutralLevel(&session->levels[c]);
        SetIdentityCurve(session->toneCurves[c]);
    }
}

int16_t BitsPerPixelFor(uint16_t pixelType, int16_t scanMode) {
    switch (pixelType) {
        case TWPT_BW:
            return 1;
        case TWPT_RGB:
            return scanMode == kScanModeColor48 ? 48 : 24;
        default:
            return 8;
    }
}

uint32_t PaddedLineBytes(uint32_t width, int16_t bitsPerPixel) {
    // Bits are rounded up to whole 32-bit words, then converted to bytes. For example, 101 pixels
    // at 24 bits give 2424 bits, 76 words and 304 bytes. The 64-bit product keeps wide lines from
    // overflowing.
    return uint32_t((uint64_t(width) * uint32_t(bitsPerPixel) + 31) / 32 * 4);
}

int ResetSessionDefaults(ScanSession* session) {
    // The reset is built in a local copy and assigned in one step, and every field not set below
    // stays zero.
    ScanSession fresh = {};
    fresh.xferMech = TWSX_NATIVE;
    fresh.pixelFlavor = TWPF_CHOCOLATE;
    fresh.planarChunky = TWPC_CHUNKY;
    fresh.compression = TWCP_NONE;
    fresh.physicalWidth = float(kGlassRight) / float(kAreaUnitsPerInch);
    fresh.physicalHeight = float(kGlassBottom) / float(kAreaUnitsPerInch);
    fresh.units = TWUN_PIXELS;
    fresh.pixelType = TWPT_RGB;
    fresh.bitDepthBw = 1;
    fresh.bitDepthGray = 8;
    fresh.bitDepthRgb = 24;
    fresh.bitDepthPalette = 8;
    fresh.bitOrder = TWBO_MSBFIRST;
    fresh.supportedSize = TWSS_NONE;
    fresh.xResolution = 300;
    fresh.yResolution = 300;
    fresh.pendingTransfers = -1;
    fresh.xferCount = -1;
    fresh.fileFormat = TWFF_BMP;
    fresh.showIndicators = 1;
    fresh.uiControllable = 1;
    fresh.area = {0, 0, kGlassRight, kGlassBottom};
    fresh.scanMode = kScanModeColor24;
    fresh.bitsPerPixel = 24;
    // For the full glass at 300 dpi, 10199 * 300 / 1200 gives 2549 pixels and 14030 * 300 / 1200
    // gives 3507 lines. That makes 7648 padded bytes per line and 26,821,536 bytes in all.
    fresh.imageWidth = uint32_t(kGlassRight * fresh.xResolution / kAreaUnitsPerInch);
    fresh.imageLength = uint32_t(kGlassBottom * fresh.yResolution / kAreaUnitsPerInch);
    fresh.bytesPerLine = PaddedLineBytes(fresh.imageWidth, fresh.bitsPerPixel);
    fresh.imageSize = ImageBytes(fresh.bytesPerLine, fresh.imageLength, false);
    fresh.bilevelMethod = TWBR_THRESHOLD;
    fresh.threshold = 195;
    fresh.scalePercent = 100;
    fresh.paperSource = kPaperGlass;
    ResetTone(&fresh);
    // The feeder test's last answer survives the reset.
    fresh.feederLoaded = session->feederLoaded;
    // On failure the name stays zeroed, the rest of the reset still applies and 0 is returned.
    bool named = BuildDefaultTransferFileName(fresh.transferFileName);
    *session = fresh;
    return named ? 1 : 0;
}

int ApplyDialogSettings(const ScanDialogSettings* settings, ScanSession* session) {
    session->rotation = settings->rotation;
    session->mirror = settings->mirror;
    session->flipVertical = settings->flipVertical;

    // Below 100 dpi no scale is applied. For example, 300 dpi at 150 percent gives 450 on both
    // axes, while 75 dpi gives 75 whatever the scale.
    session->scalePercent = settings->resolution < 100 ? int16_t(100) : settings->scalePercent;
    int16_t scaled = int16_t(int32_t(session->scalePercent) * settings->resolution / 100);
    session->xResolution = scaled;
    session->yResolution = scaled;

    session->sharpness = settings->sharpness;
    session->levelChannel = settings->levelChannel;
    for (int c = 0; c < kToneChannels; ++c) {
        session->levels[c] = settings->levels[c];
        memcpy(session->toneCurves[c], settings->toneCurves[c].table, 256);
    }

    const int16_t imageType = settings->imageType;
    // The 48-bit and bilevel types drop rotation, mirroring, flip, sharpness and the level
    // channel, and they scan at the dialog's unscaled resolution.
    if (imageType == kImageColor48 || ImageTypeMakesBilevel(imageType)) {
        ClearImageOptions(session);
        session->xResolution = int16_t(settings->resolution);
        session->yResolution = int16_t(settings->resolution);
    }
    // Line art keeps only the composite level record, with its midtone forced to 100. The colour
    // levels go neutral and every curve becomes identity.
    if (imageType == kImageLineArt) {
        session->levels[kChannelComposite].midtone = 100;
        for (int c = kChannelRed; c <= kChannelBlue; ++c) SetNeutralLevel(&session->levels[c]);
        for (auto& curve : session->toneCurves) SetIdentityCurve(curve);
    }

    // An unknown type returns here with the options and tone above already applied, while the area
    // and geometry stay unchanged.
    if (!ApplyImageType(imageType, session)) return 0;

    const AreaRect& area = settings->area;
    // Absolute differences let a reversed rectangle still give a positive size. The 64-bit width
    // keeps the products below from overflowing.
    const int64_t w = std::llabs(int64_t(area.right) - area.left);
    const int64_t h = std::llabs(int64_t(area.bottom) - area.top);
    // Rotations 1 and 2 swap the sides: a 2400 by 1200 area at 300 dpi gives an image 300 pixels
    // wide and 600 lines long. The 48-bit and bilevel types never swap, since their rotation was
    // cleared above.
    if (session->rotation == 1 || session->rotation == 2) {
        session->imageWidth = uint32_t(h * session->yResolution / kAreaUnitsPerInch);
        session->imageLength = uint32_t(w * session->xResolution / kAreaUnitsPerInch);
    } else {
        session->imageWidth = uint32_t(w * session->xResolution / kAreaUnitsPerInch);
        session->imageLength = uint32_t(h * session->yResolution / kAreaUnitsPerInch);
    }
    session->area = area;

    session->bitsPerPixel = BitsPerPixelFor(session->pixelType, session->scanMode);
    session->bytesPerLine = PaddedLineBytes(session->imageWidth, session->bitsPerPixel);
    // Unlike the defaults, this size is checked for overflow, so an image too large for 32 bits
    // gives 0xFFFFFFFF.
    session->imageSize = ImageBytes(session->bytesPerLine, session->imageLength, true);

    session->threshold = settings->threshold;
    session->negative = settings->negative;
    // The feeder batch runs over every original (-1); the glass and the one-sheet feeder give one
    // image.
    session->pendingTransfers = settings->paperSource == kPaperFeeder ? int16_t(-1) : int16_t(1);
    session->paperSource = settings->paperSource;
    session->autoExposure = settings->autoExposure;
    return 1;
}

bool ToneProcessingNeeded(const ScanSession* session) {
    // Sharpening always needs the step. Otherwise an auto-correction handle turns the step off
    // before any tone test.
    if (session->sharpness != 0) return true;
    if (session->autoCorrectionHandle != 0) return false;
    // RGB tests all four level records and grey only the composite one; both also test all four
    // curves.
    if (session->pixelType == TWPT_RGB && ToneChanged(session, kToneChannels)) return true;
    if (session->pixelType == TWPT_GRAY && ToneChanged(session, 1)) return true;
    // Diffusion counts its tone only when auto exposure is off.
    if (session->scanMode == kScanModeDiffusion && !session->autoExposure &&
        ToneChanged(session, 1)) {
        return true;
    }
    // Grey with auto exposure, and any palette scan, need the step even with neutral tone.
    return (session->pixelType == TWPT_GRAY && session->autoExposure) ||
           session->pixelType == TWPT_PALETTE;
}
