// Reading one band from the device: the device lines needed for the next
// output lines, read in chunks of the band budget, converted from the
// device's line format to DIB line order and resampled to the output.
#include <cstring>

#include "device/device_link.h"
#include "device/filter_binding.h"
#include "device/pixel_order.h"
#include "device/raw_dump.h"
#include "device/registry_switches.h"
#include "device/scan_job_marks.h"
#include "device/scan_job_state.h"
#include "device/stage_times.h"
#include "records/scan_window.h"

namespace {

// Rounds a pixel count up to a multiple of 32, e.g. 100 becomes 128.
int32_t RoundUp32(int32_t pixels)
{
    return (pixels + 31) / 32 * 32;
}

// Device lines to read for `lines` more output lines.
int32_t DeviceLinesNeeded(const ScanJobState& job, int32_t lines)
{
    // When this band takes all remaining output lines, every remaining device line is read, so
    // none are left over for the check after resampling.
    if (lines >= job.outputLinesLeft) return job.deviceLinesLeft;
    int32_t needed = static_cast<int32_t>((job.outputLinesRead + lines) / job.ratio - job.deviceLinesRead);
    // At least one device line per band, and never more than the device has left.
    if (needed < 1) needed = 1;
    return needed < job.deviceLinesLeft ? needed : job.deviceLinesLeft;
}

// Cover open and no original ask the user; Cancel there stops the scan.
bool UserCouldResume(int32_t sense)
{
    // Checks a sense range or a single value; a Cancel after these senses counts as the user's
    // cancel, not a device failure.
    return (sense >= kSenseCoverOpen && sense <= kSenseCoverOpen2) || sense == kSenseNoOriginal;
}

// One read command (0x49 with its byte count) with the user's retry.
// Returns Ok, Cancelled (by the user or the device) or DeviceFailure.
ScanResult ReadFromDevice(uint8_t* buffer, uint32_t bytes)
{
    uint8_t count[kReadCountSize];
    // The byte count goes big-endian into the command's write data.
    WriteBigEndian32(count, bytes);
    DeviceCommandBlock block{};
    SetCommandDataLength(block, kReadCountSize);
    block.direction = kDirectionWriteThenRead;
    SetCommandWriteData(block, count);
    SetCommandReadBuffer(block, buffer, bytes);
    for (;;) {
        // These fields are reset before each attempt, so a retry does not see the previous call's
        // status or returned bytes.
        block.zero = 0;
        block.opcode = kOpReadData;
        block.status = 0;
        block.status2 = 0;
        std::memset(block.returned, 0, sizeof block.returned);
        int32_t result;
        int32_t sense;
        {
            StageTimer read(ScanStage::DeviceRead);
            result = CallDevice(kStiExecute, reinterpret_cast<intptr_t>(&block));
            sense = CallDevice(kStiSense, 0);
        }
        // A non-negative result means the call went through; the status and sense then decide
        // between success and an error shown to the user.
        if (result >= 0) {
            if (CheckReadStatus(block.status, sense)) return ScanResult::Ok;
            ShowDeviceError(block.status, sense);
            return DeviceCancelledScan() ? ScanResult::Cancelled : ScanResult::DeviceFailure;
        }
        // A failed call that still reports good status gives the user nothing to retry.
        if (block.status == kStatusGood) {
            // The library failed without a device status: nothing the user can fix.
            ShowDeviceError(kNoDeviceStatus, kSenseUnknown);
            return ScanResult::DeviceFailure;
        }
        int answer = ShowDeviceError(block.status, sense);
        // Retry reissues the same command; a no-error answer counts the read as done.
        if (answer == kDeviceRetry) continue;
        if (answer == kDeviceNoError) return ScanResult::Ok;
        // Any other answer ends the scan on the device before the result is chosen.
        AbortScan(1);
        return DeviceCancelledScan() || UserCouldResume(sense) ? ScanResult::Cancelled : ScanResult::DeviceFailure;
    }
}

// Device line `in` to DIB order in `out` (both deviceLineBytes long).
void ConvertDeviceLine(const uint8_t* in, uint8_t* out, uint32_t deviceLineBytes, int16_t mode, bool invertBilevel)
{
    switch (mode) {
    case kDeviceModeColor:
        // Colour lines come as three planes of equal size, each a third of the line.
        InterleaveColourPlanes(in, out, deviceLineBytes / 3);
        break;
    case kDeviceModeColor48: {
        const uint32_t plane = deviceLineBytes / 3;
        const uint8_t* red = in;
        const uint8_t* green = in + plane;
        const uint8_t* blue = in + 2 * plane;
        // Each 6-byte output pixel takes 2 bytes from each plane in blue, green, red order; pixel
        // x reads plane bytes 2x and 2x+1.
        for (uint32_t x = 0; x < plane / 2; ++x) {
            uint8_t* pixel = out + 6 * x;
            std::memcpy(pixel, blue + 2 * x, 2);
            std::memcpy(pixel + 2, green + 2 * x, 2);
            std::memcpy(pixel + 4, red + 2 * x, 2);
        }
        break;
    }
    case kDeviceModeGray16:
        // Swaps the two bytes of each 16-bit sample; an odd trailing byte is not written.
        for (uint32_t i = 0; i + 1 < deviceLineBytes; i += 2) {
            out[i] = in[i + 1];
            out[i + 1] = in[i];
        }
        break;
    case kDeviceModeLineArt:
    case kDeviceModeDiffusion:
        // The MonoBitReverse switch decides whether bilevel bytes are inverted.
        if (invertBilevel)
            InvertBytes(in, out, deviceLineBytes);
        else
            std::memcpy(out, in, deviceLineBytes);
        break;
    default:
        std::memcpy(out, in, deviceLineBytes);
        break;
    }
}

// Maps the device mode to the resampler's layout; unlisted modes use the colour layout.
int32_t ZoomLayoutOf(int16_t mode)
{
    switch (mode) {
    case kDeviceModeLineArt:
        return kZoomLineArt;
    case kDeviceModeDiffusion:
        return kZoomErrorDiffusion;
    case kDeviceModeGray:
        return kZoomGray;
    case kDeviceModeGray16:
        return kZoomGray16;
    case kDeviceModeColor48:
        return kZoomColor48;
    default:
        return kZoomColor;
    }
}

}  // namespace

uint32_t DeviceLineBytes()
{
    const ScanJobState& job = Job();
    switch (job.deviceMode) {
    case kDeviceModeLineArt:
    case kDeviceModeDiffusion: {
        // Bits at device resolution for the clamped window width, rounded up to 32 bits, in bytes.
        // E.g. 300 dpi, width 1200: 600 pixels, 608 bits, 76 bytes.
        int32_t width600 = job.windowWidth600 < kScanWindowMaxWidth600 ? job.windowWidth600 : kScanWindowMaxWidth600;
        return static_cast<uint32_t>((job.deviceResolution * width600 / 600 + 31) / 32 * 32 / 8);
    }
    case kDeviceModeGray:
        // Gray, 16-bit gray, 48-bit and other colour modes use 1, 2, 6 and 3 bytes per pixel of
        // the rounded width.
        return static_cast<uint32_t>(RoundUp32(job.deviceWidth));
    case kDeviceModeGray16:
        return static_cast<uint32_t>(RoundUp32(job.deviceWidth)) * 2;
    case kDeviceModeColor48:
        return static_cast<uint32_t>(RoundUp32(job.deviceWidth)) * 6;
    default:
        return static_cast<uint32_t>(RoundUp32(job.deviceWidth)) * 3;
    }
}

ScanResult ReadDeviceBand(uint8_t* destination, uint32_t lineBytes, int32_t lines)
{
    ScanJobState& job = Job();
    const uint32_t deviceLineBytes = DeviceLineBytes();
    const int32_t deviceLines = DeviceLinesNeeded(job, lines);
    // Every output line needs device lines behind it.
    if (deviceLines <= 0 || deviceLineBytes == 0) return ScanResult::Failed;
    // The work buffer holds every converted device line of the band at once, for one resampling
    // call.
    if (!GrowWorkBuffer(&job.work, static_cast<size_t>(deviceLines) * deviceLineBytes)) return ScanResult::Failed;

    // Only the job's first band starts the raw dump, sized for the whole device length.
    if (CurrentScanJob().firstBand) {
        CurrentScanJob().firstBand = 0;
        if (CurrentScanSwitches().rawDataSave) BeginRawDump(job.deviceMode, deviceLineBytes, job.deviceLength);
    }

    const bool invertBilevel = CurrentScanSwitches().monoBitReverse != 0;
    // Device lines that fit in one device read buffer; the band is read in chunks of this size.
    const int32_t chunkLines = static_cast<int32_t>(job.deviceLines.size / deviceLineBytes);
    int32_t done = 0;
    while (done < deviceLines) {
        int32_t count = deviceLines - done < chunkLines ? deviceLines - done : chunkLines;
        uint32_t bytes = static_cast<uint32_t>(count) * deviceLineBytes;
        // Each chunk is read, dumped raw, then converted into the work buffer at the offset of the
        // lines done so far.
        ScanResult result = ReadFromDevice(job.deviceLines.data, bytes);
        if (result != ScanResult::Ok) return result;
        AppendRawDump(job.deviceLines.data, count, deviceLineBytes, job.deviceMode);
        StageTimer order(ScanStage::LineOrder);
        for (int32_t y = 0; y < count; ++y)
            ConvertDeviceLine(job.deviceLines.data + static_cast<size_t>(y) * deviceLineBytes,
                              job.work.data + static_cast<size_t>(done + y) * deviceLineBytes, deviceLineBytes,
                              job.deviceMode, invertBilevel);
        done += count;
    }

    // The device's own zoom entry, when present, is used before the filter library's.
    FgfZoomAndDelBackProc zoom = DeviceZoomEntry() ? DeviceZoomEntry() : FilterEntries().zoomAndDelBack;
    if (!zoom) return ScanResult::Failed;
    FilterZoomRecord record{};
    record.source = job.work.data;
    record.destination = destination;
    record.sourceWidth = job.deviceWidth;
    record.sourceLines = deviceLines;
    record.sourceStride = static_cast<int32_t>(deviceLineBytes);
    record.destinationWidth = job.outputWidth;
    record.destinationLines = lines;
    record.destinationStride = static_cast<int32_t>(lineBytes);
    record.layout = ZoomLayoutOf(job.deviceMode);
    {
        StageTimer resampling(ScanStage::Resampling);
        // A zero return from the zoom entry means it failed.
        if (zoom(&record) == 0) return ScanResult::Failed;
    }

    // Counters move only after a successful resample, so a failed band leaves the job's positions
    // unchanged.
    job.deviceLinesRead += deviceLines;
    job.deviceLinesLeft -= deviceLines;
    job.outputLinesRead += lines;
    job.outputLinesLeft -= lines;
    // All output lines given but device lines still unread means the ratio and counts disagree.
    if (job.outputLinesLeft <= 0 && job.deviceLinesLeft > 0) return ScanResult::Failed;
    return ScanResult::Ok;
}
