// The acquisition: the scan job of each image with its progress window, the
// decision whether another image follows, its end whatever state it is left
// from, and the dialog's prescan through the same scan engine.
#include "session/acquisition.h"

#include <cstring>

#include "device/auto_correction_binding.h"
#include "device/device_link.h"
#include "session/scan_answer.h"
#include "session/source_state.h"
#include "session/transfer_memory.h"
#include "ui/progress_window.h"
#include "ui/scan_dialog.h"

namespace {

Acquisition gAcquisition;

bool ProgressWindowOpen() { return ProgressWindow() != nullptr; }

const ScanProgress kTransferProgress = {AdvanceProgress, ProgressWindowOpen,
                                        PumpProgressMessages};

constexpr int32_t kPreviewBandLines = 64;

// Strips of the running preview job copied into the caller's lines.
ScanResult CopyPreviewLines(ScanSession* scratch, uint8_t* pixels, uint32_t lineBytes, int32_t lines,
                            void (*onBand)(void* ctx, int32_t firstLine, int32_t count), void* ctx) {
    const uint32_t jobLineBytes = ScanJobLineBytes();
    if (jobLineBytes == 0 || lineBytes < jobLineBytes || ScanJobLength() > lines) return ScanResult::Failed;
    StripBuffer buffer;
    if (!buffer.Reserve(kPreviewBandLines)) return ScanResult::Failed;
    for (;;) {
        POINT origin = {0, 0};
        SIZE size = {0, 0};
        const ScanResult result =
            CopyOutLines(buffer.data(), &origin, &size, buffer.stripBytes(), scratch);
        if (result != ScanResult::Ok && result != ScanResult::Done) return result;
        for (int32_t line = 0; line < size.cy; ++line) {
            std::memcpy(pixels + size_t(origin.y + line) * lineBytes,
                        buffer.data() + size_t(line) * jobLineBytes, jobLineBytes);
        }
        if (onBand && size.cy > 0) onBand(ctx, origin.y, size.cy);
        if (result == ScanResult::Done) return ScanResult::Ok;
    }
}

// The request of a prescan; false when a transfer's job holds the device
// until its batch ends, or there is nothing to scan.
bool PrescanRequest(ScanSession* scratch, ScanRequest* request) {
    return scratch && !ScanJobActive() && BuildScanRequest(scratch, 1, request);
}

// The scanner given back: correction released, job ended (`abort`: with the
// abort command), link unlocked and closed.
void ReleaseScanner(bool abort) {
    if (gScanSession.autoCorrectionHandle != 0) {
        ReleaseAutoCorrection(gScanSession.autoCorrectionHandle);
        gScanSession.autoCorrectionHandle = 0;
    }
    EndScanJob(abort ? 1 : 0);
    CloseDeviceLink();
}

}  // namespace

Acquisition& TheAcquisition() { return gAcquisition; }

bool Acquisition::BuildRequest(ScanRequest* request) {
    if (batchFault_) {
        batchFault_ = false;
        SetConditionCode(TWCC_OPERATIONERROR);
        return false;
    }
    if (BuildScanRequest(&gScanSession, 0, request)) return true;
    SetConditionCode(TWCC_OPERATIONERROR);
    return false;
}

TwReturnCode Acquisition::StartJob(const ScanRequest& request) {
    const ScanResult result = StartScanJob(&request, gScanSession.rotation);
    if (result == ScanResult::Ok) return TWRC_SUCCESS;
    // A device that could not be prepared is a failure the application
    // must see, never a cancel.
    if (result == ScanResult::Cancelled) return Fail(TWCC_OPERATIONERROR);
    return AnswerScanResult(result);
}

bool Acquisition::OpenProgress(const ScanRequest& request) {
    SetProgressOwners(gSource.scanDialog, gSource.parentWindow);
    // The engine reports lines times width, so the total counts pixels.
    if (!ShowProgressWindow(request.imageLength)) {
        SetConditionCode(TWCC_OPERATIONERROR);
        return false;
    }
    progressOpen_ = true;
    ScaleProgressTotal(request.imageWidth);
    SetScanProgress(&kTransferProgress);
    // The preview's selection animation rests while the transfer runs.
    PauseSelectionAnimation(1);
    return true;
}

void Acquisition::CloseProgress(bool finished) {
    if (!progressOpen_) return;
    progressOpen_ = false;
    SetScanProgress(nullptr);
    CloseProgressWindow(finished ? 0 : 1);
    PauseSelectionAnimation(0);
}

// A count of images goes down by one; an unknown count (-1) lasts as long as
// the feeder holds originals. The glass holds one: asking the feeder there
// would repeat the glass scan for as long as paper lay in the feeder.
void Acquisition::CountDeliveredImage() {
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
        if (feeder == kFeederFault) batchFault_ = true;
    }
}

void Acquisition::FinishImage(ImageEnd end) {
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
    if (gScanSession.pendingTransfers == 0) {
        batchFault_ = false;
        ReleaseScanner(end != ImageEnd::Done);
    }
}

void Acquisition::AbortImage() { EndScanJob(1); }

void Acquisition::End(AcquisitionEnd reason) {
    AbandonMemoryTransfer();
    CloseProgress(false);
    batchFault_ = false;
    // The dialog marks the coming scan as a preview when Preview is pressed;
    // a mark left by a preview must not lower the next scan's resolution.
    SetComingScanIsPreview(0);
    ReleaseScanner(reason != AcquisitionEnd::BatchDone);
}

ScanResult Acquisition::StartPrescan(ScanSession* scratch) {
    ScanRequest request;
    if (!PrescanRequest(scratch, &request)) return ScanResult::Failed;
    return StartScanJob(&request, 0);
}

void Acquisition::EndPrescan(bool abort) { EndScanJob(abort ? 1 : 0); }

ScanResult Acquisition::Preview(ScanSession* scratch, uint8_t* pixels, uint32_t lineBytes, int32_t lines,
                                void (*onBand)(void* ctx, int32_t firstLine, int32_t count), void* ctx) {
    ScanRequest request;
    if (!pixels || lines <= 0 || !PrescanRequest(scratch, &request)) return ScanResult::Failed;
    const int wasPreview = ComingScanIsPreview();
    SetComingScanIsPreview(1);
    ScanResult result = StartScanJob(&request, 0);
    if (result == ScanResult::Ok) result = CopyPreviewLines(scratch, pixels, lineBytes, lines, onBand, ctx);
    EndPrescan(result != ScanResult::Ok);
    SetComingScanIsPreview(wasPreview);
    return result;
}

ScanResult AcquirePreview(ScanSession* scratch, uint8_t* pixels, uint32_t lineBytes, int32_t lines,
                          void (*onBand)(void* ctx, int32_t firstLine, int32_t count), void* ctx) {
    return gAcquisition.Preview(scratch, pixels, lineBytes, lines, onBand, ctx);
}
