// The prescan of the scan dialog through the host's scan engine.
#include "ui/preview_scan.h"

#include <cstring>
#include <memory>

#include "settings/channel_statistics.h"
#include "settings/settings_store.h"
#include "ui/dialog_messages.h"
#include "ui/preview_window.h"

namespace {

constexpr int32_t kPreviewDpi = 50;
// Bytes asked of the engine per band: a band is never longer than this, so
// the dialog stays responsive between bands.
constexpr uint32_t kBandBytes = 262144;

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

}  // namespace

int RunPreviewScan(ScanDialogSettings* settings, const ScanSession* session, const ScanDialogHost* host,
                   HWND qualityPage, PrescanPump pump, void* context) {
    HWND preview = settings->previewWindow;
    if (preview) SendMessageA(preview, UM_PREVIEWRESET, 0, 0);
    std::unique_ptr<ScanSession> scratch(new ScanSession());
    if (!PrescanSession(settings, session, scratch.get())) return 0;
    HGLOBAL block = NewPreviewBlock(*scratch);
    if (!block) return 0;

    host->markPreviewRunning(1);
    if (preview) SendMessageA(preview, UM_PREVIEWBEGIN, 0, 0);
    int result = host->startPrescan(scratch.get());
    bool handedOver = false;
    if (result == 0 && (host->prescanWidth() != int32_t(scratch->imageWidth) ||
                        host->prescanLineBytes() != scratch->bytesPerLine)) {
        result = 1;  // the job would not fit the block's lines
    }
    if (result == 0) {
        uint8_t* pixels = static_cast<uint8_t*>(GlobalLock(block)) + sizeof(BITMAPINFOHEADER);
        uint32_t lineBytes = scratch->bytesPerLine;
        uint32_t total = scratch->imageLength;
        uint32_t done = 0;
        while (result == 0) {
            if (done >= total) {
                result = 6;  // every line arrived
                break;
            }
            uint32_t room = (total - done) * lineBytes;
            uint32_t capacity = room < kBandBytes ? room : kBandBytes;
            if (capacity < lineBytes) capacity = lineBytes;
            SIZE size = {0, 0};
            result = host->copyPrescanLines(pixels + SIZE_T(done) * lineBytes, capacity, &size, scratch.get());
            if (result != 0 && result != 6) break;
            if (size.cx != LONG(scratch->imageWidth) || size.cy < 0 || uint32_t(size.cy) > total - done) {
                result = 1;
                break;
            }
            // The engine already delivers blue, green, red: the DIB's order.
            done += uint32_t(size.cy);
            GlobalUnlock(block);
            if (preview) {
                PreviewImage band = {block, scratch->area, lineBytes * total, int32_t(done)};
                if (SendMessageA(preview, UM_PREVIEWBAND, 0, reinterpret_cast<LPARAM>(&band)))
                    handedOver = true;
            }
            if (result == 0 && pump && !pump(context)) result = 3;
            pixels = static_cast<uint8_t*>(GlobalLock(block)) + sizeof(BITMAPINFOHEADER);
        }
        GlobalUnlock(block);
    }
    host->markPreviewRunning(0);
    if (preview && IsWindow(preview)) SendMessageA(preview, UM_PREVIEWEND, 0, 0);
    host->endPrescan(result == 6 ? 0 : 1);
    if (result == 6) {
        ComputeChannelStatistics(settings, block);
        settings->previewAvailable = 1;
        if (qualityPage) SendMessageA(qualityPage, UM_REFRESH, 0, 0);
    }
    // Once a band reached it the preview window owns the image.
    if (!handedOver) GlobalFree(block);
    return result == 6 ? 1 : 0;
}
