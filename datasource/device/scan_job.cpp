// The scan job: its start with the job buffer's allocation rule, the filling
// of the job buffer band by band, the copying out of finished lines and the
// end of the job.
#include <cstdlib>
#include <cstring>

#include "device/band_processing.h"
#include "device/colour_management.h"
#include "device/device_link.h"
#include "device/library_paths.h"
#include "device/raw_dump.h"
#include "device/scan_job_state.h"
#include "device/stage_times.h"
#include "resources/resource.h"

namespace {

ScanJobState gJob;
int gComingScanIsPreview;
int gPreviewRunning;
void (*gBringForward)() = nullptr;

// Job buffer sizes from here on are not tried.
constexpr uint64_t kLargestJobBuffer = 0x70000000;
constexpr int32_t kFewestLinesPerRead = 20;

// Allocates the job buffer for up to `lines` lines of `lineBytes`: one line
// less after each failure; once one has failed, the first size that succeeds
// is given back for half as many lines, so memory is left for the rest of
// the work. Returns the block and its line count, or null.
HGLOBAL AllocateJobBuffer(int32_t lines, uint32_t lineBytes, int32_t* allocatedLines)
{
    if (lineBytes == 0) return nullptr;
    int64_t largest = static_cast<int64_t>((kLargestJobBuffer - 1) / lineBytes);
    if (lines > largest) lines = static_cast<int32_t>(largest);
    bool failedOnce = false;
    for (; lines >= 1; --lines) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(lines) * lineBytes);
        if (!block) {
            failedOnce = true;
            continue;
        }
        if (!failedOnce) {
            *allocatedLines = lines;
            return block;
        }
        GlobalFree(block);
        // One line cannot be halved.
        int32_t half = lines / 2 > 0 ? lines / 2 : 1;
        block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(half) * lineBytes);
        if (!block) return nullptr;
        *allocatedLines = half;
        return block;
    }
    return nullptr;
}

// Keeps the job buffer of an earlier job when it holds the whole new image:
// under Wine a new block's pages cost far more to touch first than the
// page's own processing.
bool ReuseJobBuffer(int32_t lines, uint32_t lineBytes, int32_t* reusedLines)
{
    if (!gJob.jobBuffer) return false;
    const uint64_t needed = static_cast<uint64_t>(lines) * lineBytes;
    if (needed == 0 || needed >= kLargestJobBuffer || GlobalSize(gJob.jobBuffer) < needed) return false;
    *reusedLines = lines;
    return true;
}

void FreeJobBuffer()
{
    if (gJob.jobBuffer) GlobalFree(gJob.jobBuffer);
    gJob.jobBuffer = nullptr;
}

int SendAbortCommand()
{
    uint8_t abortData[kResetDataSize] = {kAbortByte, 0, 0, 0};
    DeviceCommandBlock block{};
    SetCommandDataLength(block, kResetDataSize);
    block.direction = kDirectionWrite;
    SetCommandWriteData(block, abortData);
    return SendDeviceCommand(kOpReset, &block);
}

// Returns false when the user has cancelled through the progress window.
bool ReportProgress(int32_t lines)
{
    if (!gJob.progressInstalled) return true;
    StageTimer timer(ScanStage::Progress);
    if (gJob.progress.advance) gJob.progress.advance(static_cast<double>(lines) * gJob.width);
    if (gJob.progress.windowExists && !gJob.progress.windowExists()) return false;
    if (gJob.progress.pump) gJob.progress.pump();
    return true;
}

}  // namespace

bool GrowWorkBuffer(WorkBuffer* buffer, size_t size)
{
    if (buffer->size >= size) return true;
    void* grown = std::realloc(buffer->data, size);
    if (!grown) return false;
    buffer->data = static_cast<uint8_t*>(grown);
    buffer->size = size;
    return true;
}

void FreeWorkBuffer(WorkBuffer* buffer)
{
    std::free(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
}

ScanJobState& Job()
{
    return gJob;
}

uint32_t EngineBandBudget()
{
    uint32_t budget = DeviceBandBudget();
    if (budget != 0) return budget;
    long text = std::strtol(LocalizedText(IDS_BAND_BUDGET).c_str(), nullptr, 10);
    return text > 0 ? static_cast<uint32_t>(text) : 0xFFFE;
}

ScanResult StartScanJob(const ScanRequest* request, int rotation)
{
    BeginStageTimes(request->deviceMode, request->imageWidth, request->imageLength);
    StageTimer timer(ScanStage::JobStart);
    // A job of an earlier page that was complete but not ended; its
    // buffer may serve this one.
    gJob.active = false;
    ClearDeviceCancelledScan();
    if (request->imageWidth > kMaxScanPixels || request->imageLength > kMaxScanPixels || request->imageWidth <= 0 ||
        request->imageLength <= 0 ||
        DeviceResolutionFor(request->deviceMode, request->xResolution, gComingScanIsPreview != 0) <= 0) {
        // Refused before the device is touched: a size or a mode and
        // resolution the device cannot scan.
        return request->imageWidth > 0 && request->imageLength > 0 &&
                       request->imageWidth <= kMaxScanPixels && request->imageLength <= kMaxScanPixels
                   ? ScanResult::DeviceFailure
                   : ScanResult::Failed;
    }
    gJob.preview = gComingScanIsPreview != 0;
    gJob.deviceMode = request->deviceMode;
    gJob.width = request->imageWidth;
    gJob.length = request->imageLength;
    gJob.rotation = static_cast<int16_t>(rotation);
    gJob.lineBytes = static_cast<uint32_t>(((static_cast<int64_t>(gJob.width) *
                                             DeviceModeBitsPerPixel(gJob.deviceMode) + 31) / 32) * 4);
    gJob.threshold = request->threshold;
    gJob.sharpness = request->sharpness;
    gJob.toneTable = request->toneTable;
    gJob.paperSource = request->paperSource;

    if (!ReuseJobBuffer(gJob.length, gJob.lineBytes, &gJob.bufferLines)) {
        FreeJobBuffer();
        gJob.jobBuffer = AllocateJobBuffer(gJob.length, gJob.lineBytes, &gJob.bufferLines);
    }
    if (!gJob.jobBuffer) return ScanResult::LowMemory;
    int32_t perRead = static_cast<int32_t>(EngineBandBudget() / static_cast<uint32_t>(gJob.width));
    if (perRead < kFewestLinesPerRead) perRead = kFewestLinesPerRead;
    if (gJob.deviceMode == kDeviceModeLineArt || gJob.deviceMode == kDeviceModeDiffusion) perRead *= 8;
    gJob.linesPerRead = perRead;
    gJob.linesDelivered = 0;
    gJob.linesBuffered = 0;
    gJob.bufferFilled = 0;
    gJob.bufferCopied = 0;
    gJob.active = true;

    ScanResult result = ScanResult::Ok;
    {
        StageTimer setup(ScanStage::DeviceSetup);
        // A link left open by a status query is not prepared for a scan: only
        // a lock taken by the previous page of the batch is.
        if (!(DeviceLinkFlags() & kLinkLocked) && PrepareDevice(request->paperSource != kPaperGlass) != kDeviceOk)
            result = ScanResult::DeviceFailure;
        if (result == ScanResult::Ok) result = StartScan(request);
    }
    if (result != ScanResult::Ok) EndScanJob(1);
    return result;
}

ScanResult FillJobBuffer(ScanSession* session)
{
    if (gJob.linesBuffered >= gJob.length) return ScanResult::Done;
    uint8_t* buffer = static_cast<uint8_t*>(GlobalLock(gJob.jobBuffer));
    if (!buffer) {
        if (gBringForward) gBringForward();
        return ScanResult::LowMemory;
    }
    gJob.bufferFilled = 0;
    gJob.bufferCopied = 0;
    ScanResult result = ScanResult::Ok;
    while (gJob.bufferFilled < gJob.bufferLines && gJob.linesBuffered < gJob.length) {
        int32_t lines = gJob.linesPerRead;
        if (lines > gJob.bufferLines - gJob.bufferFilled) lines = gJob.bufferLines - gJob.bufferFilled;
        if (lines > gJob.length - gJob.linesBuffered) lines = gJob.length - gJob.linesBuffered;
        uint8_t* band = buffer + static_cast<size_t>(gJob.bufferFilled) * gJob.lineBytes;
        result = ReadDeviceBand(band, gJob.lineBytes, lines);
        if (result != ScanResult::Ok) break;
        if (!ProcessBand(band, gJob.width, lines, session)) {
            result = ScanResult::Failed;
            break;
        }
        if (!ReportProgress(lines)) {
            SendAbortCommand();
            result = ScanResult::Cancelled;
            break;
        }
        gJob.bufferFilled += lines;
        gJob.linesBuffered += lines;
    }
    GlobalUnlock(gJob.jobBuffer);
    return result;
}

ScanResult CopyOutLines(uint8_t* destination, POINT* origin, SIZE* size, uint32_t capacity, ScanSession* session)
{
    origin->x = 0;
    origin->y = gJob.linesDelivered;
    size->cx = gJob.width;
    size->cy = 0;
    if (!gJob.active || gJob.lineBytes == 0 || capacity / gJob.lineBytes < 1) return ScanResult::Failed;
    if (gJob.bufferCopied >= gJob.bufferFilled) {
        ScanResult filled = FillJobBuffer(session);
        if (filled == ScanResult::Done) return ScanResult::Done;
        if (filled != ScanResult::Ok) return filled;
    }
    int32_t lines = static_cast<int32_t>(capacity / gJob.lineBytes);
    if (lines > gJob.bufferFilled - gJob.bufferCopied) lines = gJob.bufferFilled - gJob.bufferCopied;
    StageTimer copy(ScanStage::CopyOut);
    const uint8_t* buffer = static_cast<const uint8_t*>(GlobalLock(gJob.jobBuffer));
    if (!buffer) return ScanResult::LowMemory;
    std::memcpy(destination, buffer + static_cast<size_t>(gJob.bufferCopied) * gJob.lineBytes,
                static_cast<size_t>(lines) * gJob.lineBytes);
    GlobalUnlock(gJob.jobBuffer);
    gJob.bufferCopied += lines;
    size->cy = lines;
    gJob.linesDelivered += lines;
    return gJob.linesDelivered >= gJob.length ? ScanResult::Done : ScanResult::Ok;
}

void EndScanJob(int abort)
{
    {
        StageTimer timer(ScanStage::JobEnd);
        // The job buffer and the work buffers stay for the next job (the
        // next page, the next session); ReleaseScanEngine frees them.
        AbortScan(abort);
        gJob.active = false;
    }
    FinishStageTimes();
}

bool ScanJobActive()
{
    return gJob.active;
}

int16_t ScanJobDeviceMode()
{
    return gJob.deviceMode;
}

int32_t ScanJobWidth()
{
    return gJob.width;
}

int32_t ScanJobLength()
{
    return gJob.length;
}

uint32_t ScanJobLineBytes()
{
    return gJob.lineBytes;
}

int32_t ScanJobLinesDelivered()
{
    return gJob.linesDelivered;
}

int32_t ScanJobLinesBuffered()
{
    return gJob.linesBuffered;
}

bool ScanJobConvertsToGray(const ScanSession* session)
{
    return session->pixelType == TWPT_GRAY && gJob.deviceMode == kDeviceModeColor;
}

void SetScanProgress(const ScanProgress* progress)
{
    gJob.progressInstalled = progress != nullptr;
    gJob.progress = progress ? *progress : ScanProgress{};
}

void SetScanAttention(void (*bringForward)())
{
    gBringForward = bringForward;
}

void SetComingScanIsPreview(int preview)
{
    gComingScanIsPreview = preview;
}

int ComingScanIsPreview()
{
    return gComingScanIsPreview;
}

void SetPreviewRunning(int running)
{
    gPreviewRunning = running;
}

int PreviewRunning()
{
    return gPreviewRunning;
}

void ReleaseScanEngine()
{
    FreeJobBuffer();
    FreeWorkBuffer(&gJob.deviceLines);
    FreeWorkBuffer(&gJob.work);
    gJob.active = false;
    ReleaseColourTransform();
    ReleaseRawDumpBuffer();
    ReleasePlacementBuffer();
}
