// The prescan of the scan dialog through the session's acquisition.
#include "ui/preview_scan.h"

#include <cstring>
#include <memory>

#include "device/device_link.h"
#include "device/scan_engine.h"
#include "settings/channel_statistics.h"
#include "settings/settings_store.h"
#include "ui/dialog_messages.h"
#include "ui/preview_window.h"

namespace {

constexpr int32_t kPreviewDpi = 50;

// The scratch session of the prescan: the reset settings over the preview
// region at 50 dpi in 24-bit colour.
bool PrescanSession(const ScanDialogSettings* settings, const ScanSession* session, ScanSession* scratch) {
    std::unique_ptr<ScanDialogSettings> prescan(new ScanDialogSettings());
    ResetDialogRecord(prescan.get());
    prescan->area = settings->previewArea;
    prescan->resolution = kPreviewDpi;
    prescan->resolutionY = kPreviewDpi;
    for (LevelRecord& level : prescan->levels) level.midtone = 100;
    prescan->paperSource = settings->paperSource;
    prescan->transferMechanism = settings->transferMechanism;
    *scratch = *session;
    return ApplyDialogSettings(prescan.get(), scratch) == 1;
}

HGLOBAL NewPreviewBlock(const ScanSession& scratch) {
    SIZE_T pixels = SIZE_T(scratch.bytesPerLine) * scratch.imageLength;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + pixels);
    if (!block) return nullptr;
    uint8_t* bytes = static_cast<uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = LONG(scratch.imageWidth);
    header.biHeight = -LONG(scratch.imageLength);  // top-down rows
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(pixels);
    memcpy(bytes, &header, sizeof header);
    memset(bytes + sizeof header, 0xFF, pixels);
    GlobalUnlock(block);
    return block;
}

// What the acquisition's band calls and the engine's progress calls work on.
struct PrescanRun {
    HWND preview;
    PreviewImage image;      // the block, the prescanned region and its size
    bool handedOver;         // the preview window took the block
    PrescanPump pump;
    void* context;
    bool cancelled;
};
PrescanRun* gRun = nullptr;  // the one prescan running, for the progress calls

// Every band goes to the preview window as soon as it is in the block; the
// window paints it at once unless the engine holds the next band already
// (a read of the device gives many bands): those are painted together, one
// paint a read instead of one a band.
void OnBand(void* ctx, int32_t firstLine, int32_t count) {
    PrescanRun* run = static_cast<PrescanRun*>(ctx);
    run->image.lines = firstLine + count;
    const WPARAM moreAtHand = ScanJobLinesBuffered() > firstLine + count ? 1 : 0;
    if (run->preview && IsWindow(run->preview) &&
        SendMessageA(run->preview, UM_PREVIEWBAND, moreAtHand, reinterpret_cast<LPARAM>(&run->image))) {
        run->handedOver = true;
    }
}

// Between the device's reads the dialog handles its messages; a close
// request there cancels the prescan, which the engine takes as the user's
// Cancel of a progress window.
int PumpBetweenReads() {
    if (gRun && !gRun->cancelled && gRun->pump && !gRun->pump(gRun->context)) gRun->cancelled = true;
    return 0;
}

bool PrescanGoesOn() { return !gRun || !gRun->cancelled; }

// While the device settles after its lock the dialog paints what is pending
// (the focus gone from the tabs to Preview, the emptied view) instead of
// after the first read: painting starts nothing and touches no device.
void PaintWhileSettling() {
    HWND dialog = gRun && gRun->preview && IsWindow(gRun->preview) ? GetParent(gRun->preview) : nullptr;
    if (dialog) RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

}  // namespace

bool PrescanPossible() { return !ScanJobActive(); }

int RunPreviewScan(ScanDialogSettings* settings, const ScanSession* session, const ScanDialogHost* host,
                   HWND qualityPage, PrescanPump pump, void* context) {
    // A transfer's job owns the engine, its progress reports and the device
    // until its batch ends: nothing is touched, not even the preview shown.
    if (!PrescanPossible()) return 0;
    HWND preview = settings->previewWindow;
    if (preview) SendMessageA(preview, UM_PREVIEWRESET, 0, 0);
    std::unique_ptr<ScanSession> scratch(new ScanSession());
    if (!PrescanSession(settings, session, scratch.get())) return 0;
    HGLOBAL block = NewPreviewBlock(*scratch);
    if (!block) return 0;
    const uint32_t lineBytes = scratch->bytesPerLine;
    const int32_t lines = int32_t(scratch->imageLength);
    PrescanRun run = {preview, {block, scratch->area, lineBytes * uint32_t(lines), 0}, false, pump, context, false};

    host->markPreviewRunning(1);
    if (preview) SendMessageA(preview, UM_PREVIEWBEGIN, 0, 0);
    const ScanProgress progress = {nullptr, PrescanGoesOn, PumpBetweenReads};
    gRun = &run;
    SetScanProgress(&progress);
    SetSettleWork(PaintWhileSettling);
    uint8_t* pixels = static_cast<uint8_t*>(GlobalLock(block)) + sizeof(BITMAPINFOHEADER);
    // The engine delivers blue, green, red: the DIB's order.
    const ScanResult result = host->acquirePreview(scratch.get(), pixels, lineBytes, lines, OnBand, &run);
    GlobalUnlock(block);
    SetSettleWork(nullptr);
    SetScanProgress(nullptr);
    gRun = nullptr;
    host->markPreviewRunning(0);
    if (preview && IsWindow(preview)) SendMessageA(preview, UM_PREVIEWEND, 0, 0);

    // A close handled after the last read leaves the image whole: it counts.
    const bool complete = result == ScanResult::Ok;
    if (complete) {
        ComputeChannelStatistics(settings, block);
        settings->previewAvailable = 1;
        if (qualityPage) SendMessageA(qualityPage, UM_REFRESH, 0, 0);
    }
    // Once a band reached it the preview window owns the image.
    if (!run.handedOver) GlobalFree(block);
    return complete ? 1 : 0;
}
