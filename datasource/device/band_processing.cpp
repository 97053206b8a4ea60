// The steps every band goes through after resampling, in their order.
#include "device/band_processing.h"

#include <cstring>
#include <string>

#include "device/auto_correction_binding.h"
#include "device/colour_management.h"
#include "device/filter_binding.h"
#include "device/library_paths.h"
#include "device/pixel_order.h"
#include "device/registry_switches.h"
#include "device/scan_engine.h"
#include "device/stage_times.h"
#include "device/tone_table.h"

namespace {

// The two bilevel kinds get one channel, no continuous tone and level mode 5 in
// BuildFilterParameters.
bool IsBilevelKind(int16_t kind)
{
    return kind == kKindLineArt || kind == kKindErrorDiffusion;
}

// Black-and-white scans in the diffusion scan mode hand the filter grey data. Other
// black-and-white scans pick error diffusion or line art by the bilevel method. Unknown pixel
// types give 0, which matches no kind tested below.
int16_t FilterKindFor(const ScanSession* session)
{
    switch (session->pixelType) {
    case TWPT_BW:
        if (session->scanMode == kScanModeDiffusion) return kKindGray;
        return session->bilevelMethod == TWBR_DIFFUSION ? kKindErrorDiffusion : kKindLineArt;
    case TWPT_GRAY:
        return kKindGray;
    case TWPT_RGB:
        return kKindColor;
    case TWPT_PALETTE:
        return kKindPalette;
    default:
        return 0;
    }
}

bool ColourLike(const ScanSession* session)
{
    return session->pixelType == TWPT_RGB || session->pixelType == TWPT_PALETTE;
}

// Inverts the band for the negative image.
void InvertBand(uint8_t* band, int32_t width, int32_t lines, const ScanSession* session)
{
    // Line-art and diffusion scan modes invert every byte of each line, padding included. Grey and
    // 24-bit colour invert only the pixel bytes, so a 100-pixel colour line flips 300 bytes and
    // keeps its padding. 48-bit colour and unknown device modes are left unchanged.
    const int16_t mode = ScanJobDeviceMode();
    const uint32_t lineBytes = ScanJobLineBytes();
    if (session->scanMode == kScanModeLineArt || session->scanMode == kScanModeDiffusion) {
        for (size_t i = 0, n = static_cast<size_t>(lineBytes) * static_cast<size_t>(lines); i < n; ++i)
            band[i] = static_cast<uint8_t>(~band[i]);
        return;
    }
    if (mode == kDeviceModeColor48) return;
    // Grey from the device has one byte a pixel; everything else three.
    const int pixelBytes = mode == kDeviceModeGray ? 1 : mode == kDeviceModeColor ? 3 : 0;
    if (pixelBytes == 0) return;
    for (int32_t y = 0; y < lines; ++y) {
        uint8_t* line = band + static_cast<size_t>(y) * lineBytes;
        for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(pixelBytes); i < n; ++i)
            line[i] = static_cast<uint8_t>(~line[i]);
    }
}

}  // namespace

void BuildFilterParameters(const ScanSession* session, FilterParameterBlock* block)
{
    // Fields that no branch below sets stay 0, such as levelMode for a kind of 0 that is not
    // colour.
    std::memset(block, 0, sizeof *block);
    // The per-channel settings are always passed, whatever the session's choice.
    const int16_t levelChannel = 1;
    const int16_t kind = FilterKindFor(session);
    const bool colour = ColourLike(session);
    block->kind = kind;
    block->channels = IsBilevelKind(kind) ? 1 : 4;
    block->minusOne = -1;
    // Black-and-white and 48-bit scans always pass sharpness 1, whatever the session holds.
    if (session->pixelType == TWPT_BW || session->scanMode == kScanModeColor48)
        block->sharpness = 1;
    else
        block->sharpness = session->sharpness;
    // Sharpness mode 2 is used only for a negative black-and-white scan.
    block->sharpnessMode = session->pixelType == TWPT_BW && session->negative ? 2 : 1;
    block->fixed3 = 3;
    block->continuousTone = IsBilevelKind(kind) ? 0 : 1;
    if (IsBilevelKind(kind) || kind == kKindGray)
        block->levelMode = 5;
    else if (colour)
        block->levelMode = static_cast<int16_t>(levelChannel + 1);
    const LevelRecord* levels = session->levels;
    // The five level slots read composite, red, green, blue and composite again. The last slot is
    // the one BuildFilterRunRecord uses for tone curve 0.
    const int order[5] = {kChannelComposite, kChannelRed, kChannelGreen, kChannelBlue, kChannelComposite};
    for (int i = 0; i < 5; ++i) {
        block->inputShadow[i] = levels[order[i]].inputShadow;
        block->inputHighlight[i] = levels[order[i]].inputHighlight;
        block->outputShadow[i] = levels[order[i]].outputShadow;
        block->outputHighlight[i] = levels[order[i]].outputHighlight;
    }
    // Error diffusion takes the threshold scaled by 32, so 128 becomes 4096. Line art takes it as
    // is, and every other kind gets 128.
    block->diffusionThreshold = kind == kKindErrorDiffusion ? static_cast<int16_t>(session->threshold * 32) : 0;
    block->threshold = kind == kKindLineArt ? session->threshold : 128;
    if (colour) {
        block->compositeOnly = levelChannel == 0 ? 1 : 0;
        block->levelChannelCode = levelChannel == 0 ? 4 : levelChannel;
    } else if (session->pixelType == TWPT_BW || session->pixelType == TWPT_GRAY) {
        block->levelChannelCode = 5;
    }
    for (int c = 0; c < 3; ++c)
        block->channelMidtone[c] = levelChannel == 0 ? levels[kChannelComposite].midtone : levels[kChannelRed + c].midtone;
    block->compositeMidtone[0] = levels[kChannelComposite].midtone;
    block->compositeMidtone[1] = levels[kChannelComposite].midtone;
}

int32_t FilterProcessingTypeFor(const ScanSession* session, bool preview)
{
    // The diffusion bilevel method is tested before the pixel type, so it wins for any pixel type.
    // Palette and unknown types give -1.
    if (session->bilevelMethod == TWBR_DIFFUSION) return kProcessErrorDiffusion;
    switch (session->pixelType) {
    case TWPT_BW:
        return kProcessBilevel;
    case TWPT_GRAY:
        // Grey with an auto-correction handle outside a preview is run as colour.
        return session->autoCorrectionHandle != 0 && !preview ? kProcessColor : kProcessGray;
    case TWPT_RGB:
        return session->scanMode == kScanModeColor48 ? kProcessColor48 : kProcessColor;
    default:
        return -1;
    }
}

bool BuildFilterRunRecord(const ScanSession* session, uint8_t* band, int32_t width, int32_t lines, bool preview,
                          FilterRunRecord* record)
{
    std::memset(record, 0, sizeof *record);
    int32_t type = FilterProcessingTypeFor(session, preview);
    if (type < 0) return false;
    // Source and destination are the same band, so the filter works in place.
    record->source = band;
    record->destination = band;
    record->processingType = type;
    record->width = width;
    record->lines = lines;
    record->preview = preview ? 1 : 0;
    BuildFilterParameters(session, &record->parameters);
    // The session's curves are copied first. Curve 0 is then rebuilt from the second composite
    // midtone and the repeated composite levels.
    std::memcpy(record->toneCurves, session->toneCurves, sizeof record->toneCurves);
    const FilterParameterBlock& p = record->parameters;
    BuildToneTable(session->autoExposure, record->toneCurves[0], p.compositeMidtone[1],
                   p.inputShadow[kLevelCompositeAgain], p.inputHighlight[kLevelCompositeAgain],
                   p.outputShadow[kLevelCompositeAgain], p.outputHighlight[kLevelCompositeAgain]);
    // For an auto-exposure preview, curve 0 is rebuilt again with all levels 0, replacing the
    // first result.
    if (session->autoExposure && preview) BuildToneTable(1, record->toneCurves[0], 0, 0, 0, 0, 0);
    record->autoExposure = session->autoExposure;
    record->hardwareGray = CurrentScanSwitches().useHardwareGrayScale;
    record->autoCorrectionHandle = session->autoCorrectionHandle;
    record->xResolution = session->xResolution;
    record->yResolution = session->yResolution;
    return true;
}

// The order is sRGB translation, then auto-correction, then the filter, then the negative, so
// inversion acts on the filtered image.
bool ProcessBand(uint8_t* band, int32_t width, int32_t lines, ScanSession* session)
{
    const int16_t mode = ScanJobDeviceMode();
    const uint32_t lineBytes = ScanJobLineBytes();
    const bool preview = ComingScanIsPreview() != 0;

    // The translation result is not checked, so a failed translation leaves the band as the device
    // gave it and processing goes on.
    if (session->pixelType != TWPT_BW && CurrentScanSwitches().convertToSrgb)
        TranslateBandColours(band, width, lines, lineBytes, mode);

    // Auto-correction runs only on 24-bit colour from the device.
    if (session->autoCorrectionHandle != 0 && mode == kDeviceModeColor)
        ApplyAutoCorrection(session->autoCorrectionHandle, band, width, lines);

    FilterRunRecord record;
    // A false return here comes after translation and auto-correction may already have changed the
    // band.
    if (!BuildFilterRunRecord(session, band, width, lines, preview, &record)) return false;
    FgfRunProc run = FilterEntries().run;
    // A running prescan shows the device's image as it is.
    if (run && !PreviewRunning()) {
        StageTimer filter(ScanStage::Filter);
        if (run(&record) == 0) return false;
    }

    if (session->negative) {
        StageTimer negative(ScanStage::Negative);
        InvertBand(band, width, lines, session);
    }
    return true;
}

int ConvertBandToGray(uint8_t* band, int32_t width, int32_t lines, const ScanSession* session)
{
    StageTimer timer(ScanStage::GreyConversion);
    FgfFullToGrayProc toGray = FilterEntries().fullToGray;
    if (!toGray) return 0;
    std::string folder = ModuleFolder();
    // The band is converted in place, and the module's folder is passed to the library. A missing
    // entry or a zero result gives 0.
    return toGray(band, band, width, lines, session->pixelType, folder.c_str()) != 0 ? 1 : 0;
}

void SwapRedAndBlue(uint8_t* band, int32_t width, int32_t lines, uint32_t lineBytes, int bitsPerPixel)
{
    StageTimer timer(ScanStage::ColourOrder);
    // 48-bit pixels swap two-byte samples and 24-bit pixels swap single bytes. Other depths and
    // empty widths leave the band unchanged.
    const int sample = bitsPerPixel == 48 ? 2 : bitsPerPixel == 24 ? 1 : 0;
    if (sample == 0 || width <= 0) return;
    for (int32_t y = 0; y < lines; ++y)
        SwapFirstAndThirdSamples(band + static_cast<size_t>(y) * lineBytes, static_cast<uint32_t>(width), sample);
}
