// The scan request: what the device is asked to scan, built from the session
// for every job.
#include "device/scan_engine.h"

#include <cstring>

#include "device/registry_switches.h"
#include "device/tone_table.h"
#include "twain/twain.h"

namespace {

// The request's tone table, built with the request.
uint8_t gRequestToneTable[kToneTableSize];

// Rotation values 1 and 2 count as quarter turns. For them BuildScanRequest swaps the width and
// length; every other value keeps the axes as they are.
bool RotatedQuarter(int16_t rotation)
{
    return rotation == 1 || rotation == 2;
}

// Bits per sample of one channel: 1 for the two bilevel modes, 16 for Color48 and Gray16, and 8
// for every other mode, unknown modes included. DeviceModeBitsPerPixel instead counts every
// channel of a pixel.
int16_t BitsPerSampleOf(int16_t deviceMode)
{
    switch (deviceMode) {
    case kDeviceModeLineArt:
    case kDeviceModeDiffusion:
        return 1;
    case kDeviceModeColor48:
    case kDeviceModeGray16:
        return 16;
    default:
        return 8;
    }
}

// Device mode for the session, or -1 when the device cannot scan it.
int DeviceModeFor(const ScanSession* session)
{
    // Only the bilevel, grey and RGB pixel types map to a mode. Any other type gives -1, and
    // BuildScanRequest then returns 0.
    switch (session->pixelType) {
    case TWPT_BW:
        return session->bilevelMethod == TWBR_DIFFUSION ? kDeviceModeDiffusion : kDeviceModeLineArt;
    case TWPT_GRAY:
        // Without the device's own grey the engine scans colour and converts.
        return CurrentScanSwitches().useHardwareGrayScale ? kDeviceModeGray : kDeviceModeColor;
    case TWPT_RGB:
        return session->scanMode == kScanModeColor48 ? kDeviceModeColor48 : kDeviceModeColor;
    default:
        return -1;
    }
}

}  // namespace

// Bits of one whole pixel, used for the line size. An unknown mode gives 0, which makes
// bytesPerLine 0.
int DeviceModeBitsPerPixel(int16_t deviceMode)
{
    switch (deviceMode) {
    case kDeviceModeLineArt:
    case kDeviceModeDiffusion:
        return 1;
    case kDeviceModeGray:
        return 8;
    case kDeviceModeGray16:
        return 16;
    case kDeviceModeColor:
        return 24;
    case kDeviceModeColor48:
        return 48;
    default:
        return 0;
    }
}

int BuildScanRequest(const ScanSession* session, int preview, ScanRequest* request)
{
    // Every field not assigned below stays zero, and so does the whole request when the function
    // returns 0.
    std::memset(request, 0, sizeof *request);
    int mode;
    int16_t threshold = session->threshold;
    int16_t bitReverse = session->negative ? 0 : 1;
    // A preview that needs tone processing is scanned in colour with threshold 128 and bitReverse
    // 1, whatever the pixel type or negative setting. Auto-correction also forces colour but keeps
    // the session's threshold and negative setting.
    if (preview && ToneProcessingNeeded(session)) {
        mode = kDeviceModeColor;
        threshold = 128;
        bitReverse = 1;
    } else if (session->autoCorrectionHandle != 0) {
        mode = kDeviceModeColor;
    } else {
        mode = DeviceModeFor(session);
        if (mode < 0) return 0;
    }
    request->deviceMode = static_cast<int16_t>(mode);
    request->bitsPerSample = BitsPerSampleOf(request->deviceMode);
    // Previews and 16-bit samples always get bitReverse 1, which overrides the negative setting.
    if (preview || request->bitsPerSample == 16) bitReverse = 1;

    const AreaRect& area = session->area;
    request->area = area;
    // Area units are scaled by resolution over kAreaUnitsPerInch and truncated, so one inch of
    // area at 300 dpi gives 300 pixels.
    request->originX = area.left * session->xResolution / kAreaUnitsPerInch;
    request->originY = area.top * session->yResolution / kAreaUnitsPerInch;
    int32_t areaWidth = (area.right - area.left) * session->xResolution / kAreaUnitsPerInch;
    int32_t areaLength = (area.bottom - area.top) * session->yResolution / kAreaUnitsPerInch;
    const bool rotated = RotatedQuarter(session->rotation);
    // For a quarter turn the device scans the area with its axes swapped, so width and length
    // trade places here.
    request->areaWidth = rotated ? areaLength : areaWidth;
    request->areaLength = rotated ? areaWidth : areaLength;
    request->xResolution = session->xResolution;
    request->yResolution = session->yResolution;
    // The session holds the delivered (rotated) geometry; the request the scanned one.
    request->imageWidth = static_cast<int32_t>(rotated ? session->imageLength : session->imageWidth);
    request->imageLength = static_cast<int32_t>(rotated ? session->imageWidth : session->imageLength);

    // Each row's bits are padded up to a multiple of 32 and then given in bytes. For example,
    // width 2481 at 24 bits is 59544 bits, which rounds to 1861 words, or 7444 bytes. The 64-bit
    // product keeps width times bits from overflowing.
    request->bytesPerLine = static_cast<int32_t>(
        ((static_cast<int64_t>(request->imageWidth) * DeviceModeBitsPerPixel(request->deviceMode) + 31) / 32) * 4);
    request->contrast = 100;
    request->threshold = threshold;
    request->bitReverse = bitReverse;
    request->sharpness = request->bitsPerSample == 16 ? 0 : session->sharpness;
    request->paperSource = session->paperSource;
    request->pendingTransfers = session->pendingTransfers;
    // The request carries autoExposure only in diffusion mode, yet the tone table below uses the
    // session's flag in every mode.
    request->autoExposure = static_cast<int16_t>(mode == kDeviceModeDiffusion ? session->autoExposure : 0);

    const LevelRecord& composite = session->levels[kChannelComposite];
    // The table is built from the composite channel into one file-scope buffer. Each call
    // overwrites it, so every request's toneTable points at the most recent build.
    BuildToneTable(session->autoExposure, gRequestToneTable, composite.midtone, composite.inputShadow,
                   composite.inputHighlight, composite.outputShadow, composite.outputHighlight);
    request->toneTable = gRequestToneTable;
    return 1;
}
