// The scan job behind the transfers: start, strips, progress and the
// decision whether another image follows.
#include "session/transfer_job.h"

#include <cstdlib>
#include <utility>

#include "device/auto_correction_binding.h"
#include "device/device_link.h"
#include "session/scan_answer.h"
#include "session/source_state.h"
#include "ui/progress_window.h"
#include "ui/scan_dialog.h"

namespace {

bool ProgressWindowOpen() { return ProgressWindow() != nullptr; }

const ScanProgress kTransferProgress = {AdvanceProgress, ProgressWindowOpen,
                                        PumpProgressMessages};

int StripBitsPerPixel(int16_t deviceMode) {
    switch (deviceMode) {
        case kDeviceModeLineArt:
        case kDeviceModeDiffusion: return 1;
        case kDeviceModeGray: return 8;
        case kDeviceModeGray16: return 16;
        case kDeviceModeColor48: return 48;
        default: return 24;
    }
}

// Set when the feeder test after an image met a device error: the batch
// stops there, and the next transfer reports the failure instead of the
// application taking the stop for an empty feeder.
bool gBatchFault = false;

// A count of images goes down by one; an unknown count (-1) lasts as long as
// the feeder holds originals. The glass holds one: asking the feeder there
// would repeat the glass scan for as long as paper lay in the feeder.
void CountDeliveredImage() {
    int16_t& pending = gScanSession.pendingTransfers;
    if (pending > 0) {
        --pending;
    } else if (pending == -1) {
        if (gScanSession.paperSource == kPaperGlass) {
            pending = 0;
            return;
        }
        const int feeder = ProbeFeeder();
        if (feeder == kFeederEmpty) pending = 0;
        if (feeder == kFeederFault) gBatchFault = true;
    }
}

}  // namespace

bool BuildTransferRequest(ScanRequest* request) {
    if (gBatchFault) {
        gBatchFault = false;
        SetConditionCode(TWCC_OPERATIONERROR);
        return false;
    }
    if (BuildScanRequest(&gScanSession, 0, request)) return true;
    SetConditionCode(TWCC_OPERATIONERROR);
    return false;
}

bool OpenTransferProgress(const ScanRequest& request) {
    SetProgressOwners(gSource.scanDialog, gSource.parentWindow);
    // The engine reports lines times width, so the total counts pixels.
    if (!ShowProgressWindow(request.imageLength)) {
        SetConditionCode(TWCC_OPERATIONERROR);
        return false;
    }
    ScaleProgressTotal(request.imageWidth);
    SetScanProgress(&kTransferProgress);
    // The preview's selection animation rests while the transfer runs.
    PauseSelectionAnimation(1);
    return true;
}

void CloseTransferProgress(bool finished) {
    SetScanProgress(nullptr);
    CloseProgressWindow(finished ? 0 : 1);
    PauseSelectionAnimation(0);
}

TwReturnCode StartTransferJob(const ScanRequest& request) {
    const ScanResult result = StartScanJob(&request, gScanSession.rotation);
    if (result == ScanResult::Ok) return TWRC_SUCCESS;
    // A device that could not be prepared is a failure the application
    // must see, never a cancel.
    if (result == ScanResult::Cancelled) return Fail(TWCC_OPERATIONERROR);
    return AnswerScanResult(result);
}

bool JobMatchesSession(bool rotated) {
    uint32_t width = uint32_t(ScanJobWidth());
    uint32_t length = uint32_t(ScanJobLength());
    if (rotated) std::swap(width, length);
    return width == gScanSession.imageWidth && length == gScanSession.imageLength;
}

bool StripBuffer::Reserve(int32_t lines) {
    const uint64_t size = uint64_t(ScanJobLineBytes()) * uint64_t(lines > 0 ? lines : 0);
    if (size == 0 || size > 0x7FFFFFFF) return false;
    if (size > capacity_) {
        void* grown = realloc(data_, size_t(size));
        if (!grown) return false;
        data_ = static_cast<uint8_t*>(grown);
        capacity_ = uint32_t(size);
    }
    stripBytes_ = uint32_t(size);
    return true;
}

void StripBuffer::Release() {
    free(data_);
    data_ = nullptr;
    capacity_ = 0;
    stripBytes_ = 0;
}

ScanResult TakeTransferStrip(StripBuffer* buffer, TransferStrip* strip) {
    POINT origin = {0, 0};
    SIZE size = {0, 0};
    const ScanResult result =
        CopyOutLines(buffer->data(), &origin, &size, buffer->stripBytes(), &gScanSession);
    if (result != ScanResult::Ok && result != ScanResult::Done) return result;
    strip->lines = buffer->data();
    strip->bitsPerPixel = StripBitsPerPixel(ScanJobDeviceMode());
    strip->lineBytes = ScanJobLineBytes();
    strip->firstLine = origin.y;
    strip->lineCount = size.cy;
    strip->width = size.cx;
    if (ScanJobConvertsToGray(&gScanSession)) {
        if (!ConvertBandToGray(strip->lines, strip->width, strip->lineCount, &gScanSession)) {
            return ScanResult::Failed;
        }
        strip->bitsPerPixel = 8;
        strip->lineBytes = PaddedLineBytes(uint32_t(strip->width), 8);
    }
    return result;
}

BandDestination DestinationForSession(BandTarget target, int bitsPerPixel) {
    const ScanSession& session = gScanSession;
    BandDestination destination = {};
    destination.target = target;
    destination.file = INVALID_HANDLE_VALUE;
    destination.width = int32_t(session.imageWidth);
    destination.height = int32_t(session.imageLength);
    destination.lineBytes = PaddedLineBytes(session.imageWidth, int16_t(bitsPerPixel));
    destination.lineCount = destination.height;
    destination.bitsPerPixel = bitsPerPixel;
    destination.paletteOutput = session.pixelType == TWPT_PALETTE ? 1 : 0;
    destination.rotation = session.rotation;
    destination.mirror = session.mirror;
    destination.flipVertical = session.flipVertical;
    return destination;
}

BandSource SourceForStrip(const TransferStrip& strip) {
    BandSource source = {};
    source.lines = strip.lines;
    source.lineBytes = strip.lineBytes;
    source.bitsPerPixel = strip.bitsPerPixel;
    source.width = ScanJobWidth();
    source.imageLength = ScanJobLength();
    source.firstLine = strip.firstLine;
    source.lineCount = strip.lineCount;
    return source;
}

TwReturnCode PlaceAllStrips(StripBuffer* buffer, BandDestination* destination, bool pumpMessages) {
    for (;;) {
        if (pumpMessages) PumpProgressMessages();
        TransferStrip strip;
        const ScanResult result = TakeTransferStrip(buffer, &strip);
        if (result != ScanResult::Ok && result != ScanResult::Done) return AnswerScanResult(result);
        const BandSource source = SourceForStrip(strip);
        if (!PlaceBand(destination, &source)) return Fail(TWCC_OPERATIONERROR);
        if (result == ScanResult::Done) return TWRC_XFERDONE;
    }
}

void FinishTransferImage(ImageEnd end) {
    if (end == ImageEnd::Cancelled) {
        gScanSession.pendingTransfers = 0;
    } else if (end == ImageEnd::Failed) {
        // A failed job has already released the device; it ends here so
        // that the next image starts afresh. A batch of every original
        // stops on it rather than asking a failing device for the next.
        EndScanJob(1);
        if (gScanSession.pendingTransfers > 0) {
            --gScanSession.pendingTransfers;
        } else {
            gScanSession.pendingTransfers = 0;
        }
    } else {
        CountDeliveredImage();
    }
    if (gScanSession.pendingTransfers == 0) EndTransferScanning(end != ImageEnd::Done);
}

void EndTransferScanning(bool abort) {
    gBatchFault = false;
    if (gScanSession.autoCorrectionHandle != 0) {
        ReleaseAutoCorrection(gScanSession.autoCorrectionHandle);
        gScanSession.autoCorrectionHandle = 0;
    }
    EndScanJob(abort ? 1 : 0);
    CloseDeviceLink();
}
