// The end of an acquisition, whatever state it is left from, and the
// dialog's prescan through the same scan engine.
#include "session/acquisition.h"

#include <cstring>

#include "device/scan_engine.h"
#include "session/transfer_job.h"
#include "session/transfer_memory.h"

void EndAcquisition(AcquisitionEnd reason) {
    AbandonMemoryTransfer();
    EndTransferScanning(reason != AcquisitionEnd::BatchDone);
}

namespace {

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

}  // namespace

ScanResult AcquirePreview(ScanSession* scratch, uint8_t* pixels, uint32_t lineBytes, int32_t lines,
                          void (*onBand)(void* ctx, int32_t firstLine, int32_t count), void* ctx) {
    // A transfer's job owns the device until its batch ends.
    if (!scratch || !pixels || lines <= 0 || ScanJobActive()) return ScanResult::Failed;
    ScanRequest request;
    if (!BuildScanRequest(scratch, 1, &request)) return ScanResult::Failed;
    const int wasPreview = ComingScanIsPreview();
    SetComingScanIsPreview(1);
    ScanResult result = StartScanJob(&request, 0);
    if (result == ScanResult::Ok) result = CopyPreviewLines(scratch, pixels, lineBytes, lines, onBand, ctx);
    EndScanJob(result == ScanResult::Ok ? 0 : 1);
    SetComingScanIsPreview(wasPreview);
    return result;
}
