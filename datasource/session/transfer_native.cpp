// DAT_IMAGENATIVEXFER: the whole image scanned into a DIB in movable global
// memory, handed to the application.
#include <windows.h>

#include <algorithm>

#include "device/device_link.h"
#include "session/acquisition.h"
#include "session/handlers.h"
#include "session/source_state.h"
#include "session/transfer_dib.h"
#include "session/transfer_job.h"

namespace {

// Floor on the strip buffer's lines when the device's band budget divided by the job's line bytes
// gives fewer.
constexpr int32_t kFewestBandLines = 20;

// The DIB being filled: header, colour table, then the pixel rows bottom-up.
struct NativeImage {
    // The movable global block holding the DIB. It is locked while `bytes` is non-null.
    HGLOBAL block = nullptr;
    uint8_t* bytes = nullptr;
    // Offset of the pixel rows in the block: the 40-byte information header plus the colour table.
    // The block holds no file header.
    uint32_t headerAndTable = 0;
    uint32_t pixelBytes = 0;

    ~NativeImage() { Free(); }
    // Clears both pointers, so the destructor's later call does nothing.
    void Free() {
        if (bytes) GlobalUnlock(block);
        if (block) GlobalFree(block);
        block = nullptr;
        bytes = nullptr;
    }
    // Unlocks the block but does not free it. The caller owns the returned handle, and the
    // destructor then frees nothing.
    HGLOBAL Release() {
        if (bytes) GlobalUnlock(block);
        HGLOBAL handed = block;
        block = nullptr;
        bytes = nullptr;
        return handed;
    }
};

// Allocates the block and writes its header and colour table.
TwReturnCode AllocateImage(NativeImage* image) {
    const ScanSession& session = gScanSession;
    const int bits = DibBitCount(session);
    const uint32_t entries = ColourTableEntries(session.pixelType);
    // For example, 8-bit grey gives 40 + 256 × 4 = 1064 bytes and RGB gives 40.
    image->headerAndTable = kInfoHeaderSize + entries * sizeof(RGBQUAD);
    // Never smaller than the rows the image needs, whatever imageSize says.
    const uint64_t rows = uint64_t(PaddedLineBytes(session.imageWidth, int16_t(bits))) *
                          session.imageLength;
    const uint64_t pixels = std::max<uint64_t>(rows, session.imageSize);
    const uint64_t total = image->headerAndTable + pixels;
    // The sizes are kept as uint32_t, so a total beyond 32 bits is answered as low memory.
    if (total > 0xFFFFFFFFull) return Fail(TWCC_LOWMEMORY);
    image->pixelBytes = uint32_t(pixels);
    // Zero-initialised, so row padding and any rows never placed read as zero.
    image->block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(total));
    if (image->block) image->bytes = static_cast<uint8_t*>(GlobalLock(image->block));
    // Covers both a failed allocation and a failed lock. A block that was allocated but not locked
    // is freed by the destructor.
    if (!image->bytes) return Fail(TWCC_LOWMEMORY);

    BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(image->bytes);
    FillInfoHeader(session, header);
    FillColourTable(session.pixelType, reinterpret_cast<RGBQUAD*>(image->bytes + kInfoHeaderSize));
    return TWRC_SUCCESS;
}

// Strips until the last one: TWRC_XFERDONE, TWRC_CANCEL or TWRC_FAILURE.
TwReturnCode ScanIntoImage(NativeImage* image) {
    StripBuffer buffer;
    // The floor of 1 keeps the division below from dividing by zero.
    const uint32_t lineBytes = std::max<uint32_t>(ScanJobLineBytes(), 1);
    // For example, a budget of 262144 with 30000-byte lines gives 8 lines, raised to 20.
    const int32_t bandLines = std::max<int32_t>(int32_t(DeviceBandBudget() / lineBytes),
                                                kFewestBandLines);
    if (!buffer.Reserve(bandLines)) return Fail(TWCC_LOWMEMORY);

    BandDestination destination = DestinationForSession(BandTarget::Dib, DibBitCount(gScanSession));
    destination.pixels = image->bytes + image->headerAndTable;
    // Messages are pumped between strips because the whole image is scanned inside this single
    // call.
    return PlaceAllStrips(&buffer, &destination, true);
}

}  // namespace

TwReturnCode HandleImageNativeXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                                   TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    // The handle is cleared first so that every failing path leaves the application a null handle.
    TW_HANDLE* handle = static_cast<TW_HANDLE*>(pData);
    *handle = nullptr;

    // 48-bit images are refused here; they go only through memory transfers.
    if (DibBitCount(gScanSession) == 48) return Fail(TWCC_OPERATIONERROR);
    ScanRequest request;
    // Each later step runs only while rc is still success, so the first failure is the one
    // returned. Allocation happens before StartJob, so a memory shortage stops the transfer before
    // any job starts.
    TwReturnCode rc = TheAcquisition().BuildRequest(&request) ? TWRC_SUCCESS : TWRC_FAILURE;
    const bool progress = rc == TWRC_SUCCESS && TheAcquisition().OpenProgress(request);
    if (rc == TWRC_SUCCESS && !progress) rc = TWRC_FAILURE;

    NativeImage image;
    if (rc == TWRC_SUCCESS) rc = AllocateImage(&image);
    if (rc == TWRC_SUCCESS) rc = TheAcquisition().StartJob(request);
    const bool rotated = gScanSession.rotation == 1 || gScanSession.rotation == 2;
    if (rc == TWRC_SUCCESS && !JobMatchesSession(rotated)) rc = Fail(TWCC_OPERATIONERROR);
    if (rc == TWRC_SUCCESS) rc = ScanIntoImage(&image);
    // `progress` records whether the window was opened, so it is closed only in that case.
    if (progress) TheAcquisition().CloseProgress(rc == TWRC_XFERDONE);

    // The debug copy is written while the block is still locked, before Release unlocks it.
    if (rc == TWRC_XFERDONE) {
        if (DebugBitmapsWanted()) {
            SaveNativeDebugBitmap(image.bytes, image.headerAndTable, image.pixelBytes);
        }
        *handle = image.Release();
    } else {
        image.Free();
    }
    // Done and cancel move to state 7; a failure leaves the state unchanged.
    if (rc != TWRC_FAILURE) SetTwainState(kState7);
    const ImageEnd end = rc == TWRC_XFERDONE ? ImageEnd::Done
                         : rc == TWRC_CANCEL ? ImageEnd::Cancelled
                                             : ImageEnd::Failed;
    TheAcquisition().FinishImage(end);
    return rc;
}
