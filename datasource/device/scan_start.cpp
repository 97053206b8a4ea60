// Setting up the device for a scan job: the device resolution, the colour
// transform, the lock, the parameter blocks, the tone table, the scan window
// and the start command.
#include <cstring>

#include "device/colour_management.h"
#include "device/device_link.h"
#include "device/registry_switches.h"
#include "device/scan_job_marks.h"
#include "device/scan_job_state.h"
#include "device/tone_table.h"
#include "records/scan_window.h"

namespace {

constexpr int32_t kPreviewDeviceResolution = 75;
constexpr int32_t kWindowUnitsPerInch = 600;

}  // namespace

// Bilevel modes scan at the requested resolution. Grey and colour previews use 75. Grey rounds up
// to 300 or 600, and colour rounds up to 150, 300 or 600, so colour at 200 gives 300 and at 700
// gives 600. Color48 accepts only exactly 150, 300 or 600. A result of 0 makes StartScan fail.
int32_t DeviceResolutionFor(int16_t mode, int32_t requested, bool preview)
{
    switch (mode) {
    case kDeviceModeLineArt:
    case kDeviceModeDiffusion:
        return requested;
    case kDeviceModeGray:
        if (preview) return kPreviewDeviceResolution;
        return requested <= 300 ? 300 : 600;
    case kDeviceModeColor:
        if (preview) return kPreviewDeviceResolution;
        return requested <= 150 ? 150 : requested <= 300 ? 300 : 600;
    case kDeviceModeColor48:
        return requested == 150 || requested == 300 || requested == 600 ? requested : 0;
    default:
        return 0;
    }
}

namespace {

// Sends a write command carrying `size` bytes. The caller compares the result with kDeviceOk.
int SendData(uint8_t opcode, const void* data, uint32_t size)
{
    DeviceCommandBlock block{};
    SetCommandDataLength(block, size);
    block.direction = kDirectionWrite;
    SetCommandWriteData(block, data);
    return SendDeviceCommand(opcode, &block);
}

int SendNoData(uint8_t opcode)
{
    DeviceCommandBlock block{};
    block.direction = kDirectionNone;
    return SendDeviceCommand(opcode, &block);
}

}  // namespace

// The origin is the request's area halved. Width and length are the job's device pixels converted
// back to 600ths of an inch. The width is rounded up to a multiple of 32; for example, 2550 pixels
// at 300 is 5100, which becomes 5120.
ScanWindow BuildScanWindow(const ScanRequest* request, const ScanJobState& job)
{
    ScanWindow window;
    window.resolutionX = static_cast<uint16_t>(job.deviceResolution);
    window.resolutionY = static_cast<uint16_t>(job.deviceResolution);
    int32_t left = request->area.left / 2;
    int32_t top = request->area.top / 2;
    int32_t width = job.deviceWidth * kWindowUnitsPerInch / job.deviceResolution;
    int32_t length = job.deviceLength * kWindowUnitsPerInch / job.deviceResolution;
    int32_t roundedWidth = (width + 31) / 32 * 32;
    // A window that would run past the 5120-unit limit is moved left so that it ends at the limit
    // with its rounded width. For example, width 1000 (rounded to 1024) at left 4500 moves to left
    // 4096.
    if (left + roundedWidth > kScanWindowMaxWidth600) {
        // The device cannot see past 5120/600 inch: the window ends there.
        left = (kScanWindowMaxWidth600 / 32 - (width + 31) / 32) * 32;
        // A window wider than the limit starts at 0 and is cut to the limit.
        if (left < 0) {
            left = 0;
            roundedWidth = kScanWindowMaxWidth600;
        }
    }
    window.left = static_cast<uint32_t>(left);
    window.top = static_cast<uint32_t>(top);
    window.width = static_cast<uint32_t>(roundedWidth);
    window.length = static_cast<uint32_t>(length);
    const bool bilevel = job.deviceMode == kDeviceModeLineArt || job.deviceMode == kDeviceModeDiffusion;
    // Only bilevel scans send a threshold; the other modes send 0.
    window.threshold = bilevel ? static_cast<uint8_t>(request->threshold) : 0;
    window.mode = static_cast<uint8_t>(job.deviceMode & 0xFF);
    window.bitsPerSample = static_cast<uint8_t>(request->bitsPerSample);
    // Sharpness 0 gives 0x32, and each step adds 64, so sharpness 1 gives 0x72. The byte cast
    // keeps only the low eight bits.
    window.sharpnessByte = static_cast<uint8_t>(0x32 + request->sharpness * 64);
    return window;
}

// The steps run in this order: resolution, device size, colour transform, lock, feeder check,
// reset and parameter blocks, tone table, window, start, buffer and counters. It reads
// job.deviceMode as already set. Any failure returns DeviceFailure, and the steps already done,
// such as the lock, are left as they are.
ScanResult StartScan(const ScanRequest* request)
{
    ScanJobState& job = Job();
    // Preview is decided by ComingScanIsPreview, not by the request.
    const bool preview = ComingScanIsPreview() != 0;
    job.deviceResolution = DeviceResolutionFor(job.deviceMode, request->xResolution, preview);
    if (job.deviceResolution <= 0) return ScanResult::DeviceFailure;
    job.deviceWidth = (request->area.right - request->area.left) * job.deviceResolution / kAreaUnitsPerInch;
    job.deviceLength = (request->area.bottom - request->area.top) * job.deviceResolution / kAreaUnitsPerInch;
    // An area the device sees as empty cannot give the requested lines.
    if (job.deviceWidth <= 0 || job.deviceLength <= 0) return ScanResult::DeviceFailure;

    const bool colour = job.deviceMode == kDeviceModeColor || job.deviceMode == kDeviceModeColor48;
    if (colour && CurrentScanSwitches().convertToSrgb && !PrepareColourTransform()) return ScanResult::DeviceFailure;

    // The lock is taken once. SetDeviceLocked records it so that later jobs skip this block.
    if (!(DeviceLinkFlags() & kLinkLocked)) {
        DeviceCommandBlock lockBlock{};
        if (CallDevice(kStiLock, reinterpret_cast<intptr_t>(&lockBlock)) < 0) {
            // A failed lock reports its status together with the sense result.
            ShowDeviceError(lockBlock.status, CallDevice(kStiSense, 0));
            return ScanResult::DeviceFailure;
        }
        SetDeviceLocked();
    }
    const bool fromFeeder = request->paperSource != kPaperGlass;
    // A feeder job with nothing loaded aborts before any command is sent.
    if (fromFeeder && !CheckFeederLoaded(1)) {
        AbortScan(1);
        return ScanResult::DeviceFailure;
    }

    uint8_t reset[kResetDataSize] = {0, 0, 0, 0};
    uint8_t secondBlock[kSecondParameterBlockSize] = {kSecondParameterByte0, kSecondParameterByte1,
                                                      fromFeeder ? kSecondParameterFeeder : uint8_t(0)};
    // The sends stop at the first one that fails: reset, then the two parameter blocks, in this
    // order.
    if (SendData(kOpReset, reset, sizeof reset) != kDeviceOk ||
        SendData(kOpParameters, kFirstParameterBlock, kFirstParameterBlockSize) != kDeviceOk ||
        SendData(kOpParameters, secondBlock, sizeof secondBlock) != kDeviceOk)
        return ScanResult::DeviceFailure;

    // Only diffusion mode sends a tone table, and only one that is not the identity. The same 256
    // entries are copied three times into one command.
    if (job.deviceMode == kDeviceModeDiffusion) {
        if (!request->toneTable) return ScanResult::DeviceFailure;
        if (!ToneTableIsIdentity(request->toneTable)) {
            uint8_t tables[kToneTableCommandSize];
            for (int copy = 0; copy < 3; ++copy)
                std::memcpy(tables + copy * kToneTableSize, request->toneTable, kToneTableSize);
            if (SendData(kOpToneTable, tables, sizeof tables) != kDeviceOk) return ScanResult::DeviceFailure;
        }
    }

    ScanWindow window = BuildScanWindow(request, job);
    // This records the width after rounding and clamping, in 600ths.
    job.windowWidth600 = static_cast<int32_t>(window.width);
    uint8_t descriptor[kScanWindowSize];
    EncodeScanWindow(window, descriptor);
    // Start is sent only after the window has been accepted.
    if (SendData(kOpSetWindow, descriptor, sizeof descriptor) != kDeviceOk || SendNoData(kOpStartScan) != kDeviceOk)
        return ScanResult::DeviceFailure;

    uint32_t deviceBuffer = EngineBandBudget();
    // The buffer always holds at least one device line.
    if (deviceBuffer < DeviceLineBytes()) deviceBuffer = DeviceLineBytes();
    // Kept from job to job; the reads are cut to its size, so it is exactly
    // the device buffer's.
    if (job.deviceLines.size != deviceBuffer) FreeWorkBuffer(&job.deviceLines);
    if (!GrowWorkBuffer(&job.deviceLines, deviceBuffer)) return ScanResult::DeviceFailure;

    job.outputWidth = job.width;
    job.deviceLinesLeft = job.deviceLength;
    job.outputLinesLeft = job.length;
    job.deviceLinesRead = 0;
    job.outputLinesRead = 0;
    CurrentScanJob().firstBand = 1;
    // This is output lines per device line; for example, 3507 from 1169 gives 3.0. The earlier
    // check keeps deviceLength above zero.
    job.ratio = static_cast<double>(job.length) / job.deviceLength;
    return ScanResult::Ok;
}
