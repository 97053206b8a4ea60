// DAT_IMAGEMEMXFER: the image delivered strip by strip into the
// application's buffer, top-down, colour as red, green, blue.
#include "session/transfer_memory.h"

#include <algorithm>

#include "device/device_link.h"
#include "session/acquisition.h"
#include "session/handlers.h"
#include "session/scan_answer.h"
#include "session/source_state.h"
#include "session/transfer_dib.h"
#include "session/transfer_job.h"
#include "session/transfer_setup.h"
#include "ui/progress_window.h"

namespace {

// The image whose strips are being delivered, kept by the acquisition.
MemoryImage& Image() { return TheAcquisition().memoryImage(); }

// The first call of an image starts its job and progress window.
TwReturnCode BeginImage() {
    Acquisition& acquisition = TheAcquisition();
    ScanRequest request;
    if (!acquisition.BuildRequest(&request)) return TWRC_FAILURE;
    TwReturnCode rc = acquisition.StartJob(request);
    if (rc != TWRC_SUCCESS) return rc;
    if (!acquisition.OpenProgress(request)) {
        acquisition.AbortImage();
        return TWRC_FAILURE;
    }
    Image().active = true;
    Image().firstStrip = true;
    return TWRC_SUCCESS;
}

// Bytes of one row in the application's buffer: of the running image, or
// of the one the session announces before it starts.
uint32_t ApplicationRowBytes() {
    const uint32_t width = Image().active ? uint32_t(ScanJobWidth()) : gScanSession.imageWidth;
    return MemoryTransferRowBytes(width, gScanSession);
}

// A buffer that cannot take one row is refused before anything moves, so
// the application can retry with a larger one where the image stands.
bool BufferTakesARow(const TW_MEMORY& memory) {
    const uint32_t rowBytes = ApplicationRowBytes();
    return memory.TheMem && rowBytes > 0 && memory.Length >= rowBytes;
}

void DumpStrip(const TW_IMAGEMEMXFER& xfer, const uint8_t* rows, int bits) {
    if (bits == 48 || !DebugBitmapsWanted()) return;
    if (Image().firstStrip) {
        MemoryTransferSetup setup = TheAcquisition().memorySetup();
        if (setup.width == 0 || setup.height == 0) {
            setup = MemoryTransferSetup{uint32_t(ScanJobWidth()), uint32_t(ScanJobLength())};
        }
        BeginMemoryDebugBitmap(gScanSession, setup.width, setup.height);
    }
    AppendMemoryDebugStrip(rows, xfer.BytesPerRow, xfer.Rows, bits == 24);
}

// Copies the next strip into the application's buffer.
TwReturnCode DeliverStrip(TW_IMAGEMEMXFER* xfer) {
    // Cancel may have been pressed while the application was between two
    // strips, with lines still waiting in the job buffer.
    if (!ProgressWindow()) return TWRC_CANCEL;
    const ScanSession& session = gScanSession;
    const int bits = DibBitCount(session);
    const int32_t width = ScanJobWidth();
    const uint32_t rowBytes = MemoryTransferRowBytes(uint32_t(width), session);
    const bool handle = (xfer->Memory.Flags & TWMF_HANDLE) != 0;
    // Whole rows of the application's buffer; the job's lines may be wider
    // (colour scanned for grey), so the strip is counted in rows.
    const int32_t rows = int32_t(std::min<uint32_t>(xfer->Memory.Length / rowBytes,
                                                    uint32_t(ScanJobLength())));
    StripBuffer& strips = Image().strips;
    if (!strips.Reserve(rows)) return Fail(TWCC_LOWMEMORY);

    TransferStrip strip;
    const ScanResult result = TakeTransferStrip(&strips, &strip);
    if (result != ScanResult::Ok && result != ScanResult::Done) return AnswerScanResult(result);
    const bool redFirst = session.pixelType == TWPT_RGB && (strip.bitsPerPixel == 24 || strip.bitsPerPixel == 48);

    uint8_t* target = static_cast<uint8_t*>(
        handle ? GlobalLock(static_cast<HGLOBAL>(xfer->Memory.TheMem)) : xfer->Memory.TheMem);
    if (!target) return Fail(TWCC_OPERATIONERROR);
    BandDestination destination = DestinationForSession(BandTarget::Memory, bits);
    destination.pixels = target;
    destination.width = width;
    destination.height = ScanJobLength();
    destination.lineBytes = rowBytes;
    destination.firstLine = strip.firstLine;
    destination.lineCount = strip.lineCount;
    destination.rotation = 0;
    destination.flipVertical = 0;
    const BandSource source = SourceForStrip(strip);
    const int placed = redFirst ? PlaceBandSwappingRedAndBlue(&destination, strip.lines, &source)
                                : PlaceBand(&destination, &source);

    xfer->Compression = TWCP_NONE;
    xfer->BytesPerRow = rowBytes;
    xfer->Columns = uint32_t(width);
    xfer->Rows = uint32_t(strip.lineCount);
    xfer->XOffset = 0;  // full-width strips stay in place under a mirror
    xfer->YOffset = uint32_t(strip.firstLine);
    xfer->BytesWritten = rowBytes * xfer->Rows;
    if (placed) DumpStrip(*xfer, target, bits);
    if (handle) GlobalUnlock(static_cast<HGLOBAL>(xfer->Memory.TheMem));
    if (!placed) return Fail(TWCC_OPERATIONERROR);
    Image().firstStrip = false;
    return result == ScanResult::Done ? TWRC_XFERDONE : TWRC_SUCCESS;
}

void EndImage(TwReturnCode rc) {
    MemoryImage& image = Image();
    if (image.active) TheAcquisition().CloseProgress(rc == TWRC_XFERDONE);
    image.active = false;
    image.strips.Release();
    EndMemoryDebugBitmap();
}

}  // namespace

bool MemoryTransferInProgress() { return Image().active; }

void AbandonMemoryTransfer() {
    if (!Image().active) return;
    EndImage(TWRC_CANCEL);
    TheAcquisition().AbortImage();
}

TwReturnCode HandleImageMemXfer(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                                TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    // Memory transfers never rotate or flip vertically.
    gScanSession.rotation = 0;
    gScanSession.flipVertical = 0;

    // An image whose device session has been closed meanwhile (the
    // application disabled the source in the middle of it) is over.
    if (Image().active && !(DeviceLinkFlags() & kLinkLocked)) AbandonMemoryTransfer();
    pTW_IMAGEMEMXFER xfer = static_cast<pTW_IMAGEMEMXFER>(pData);
    if (!BufferTakesARow(xfer->Memory)) return Fail(TWCC_BADVALUE);
    TwReturnCode rc = Image().active ? TWRC_SUCCESS : BeginImage();
    if (rc == TWRC_SUCCESS) rc = DeliverStrip(xfer);
    // The first strip starts the transfer: from here the application is in
    // the middle of an image until it ends the transfer.
    SetTwainState(kState7);
    if (rc == TWRC_SUCCESS) return rc;

    EndImage(rc);
    switch (rc) {
        case TWRC_XFERDONE:
            TheAcquisition().FinishImage(ImageEnd::Done);
            break;
        case TWRC_CANCEL:
            ClearConditionCode();
            TheAcquisition().FinishImage(ImageEnd::Cancelled);
            break;
        default:
            TheAcquisition().FinishImage(ImageEnd::Failed);
            if (CurrentConditionCode() == TWCC_SUCCESS) SetConditionCode(TWCC_OPERATIONERROR);
            break;
    }
    return rc;
}
