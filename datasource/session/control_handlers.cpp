// DAT_STATUS, DAT_PENDINGXFERS and DAT_XFERGROUP.
#include "session/acquisition.h"
#include "session/handlers.h"
#include "session/source_state.h"
#include "session/transfer_memory.h"
#include "settings/scan_session.h"

namespace {

// The count as TWAIN carries it: -1 (every original) travels as 0xFFFF.
TW_UINT16 CountField(int16_t count) { return TW_UINT16(count); }

// A query changes nothing and asks the device nothing: before a batch it
// reports the application's count, during one the images still to come.
TwReturnCode GetPendingTransfers(pTW_PENDINGXFERS pending) {
    const int32_t state = TwainState();
    if (state == kState6 || state == kState7) {
        pending->Count = CountField(gScanSession.pendingTransfers);
    } else {
        pending->Count = CountField(gScanSession.xferCount);
    }
    return TWRC_SUCCESS;
}

void LeaveBatch(pTW_PENDINGXFERS pending) {
    gScanSession.pendingTransfers = 0;
    pending->Count = 0;
    TheAcquisition().End(AcquisitionEnd::Stopped);
    SetTwainState(kState5);
}

TwReturnCode EndTransfer(pTW_PENDINGXFERS pending) {
    if (TwainState() == kState6) {
        LeaveBatch(pending);
        return TWRC_SUCCESS;
    }
    // Ended in the middle of a memory image: that image is over and counts
    // as taken; the batch goes on with the next one.
    if (MemoryTransferInProgress()) {
        AbandonMemoryTransfer();
        TheAcquisition().FinishImage(ImageEnd::Abandoned);
    }
    pending->Count = CountField(gScanSession.pendingTransfers);
    if (gScanSession.pendingTransfers == 0) {
        TheAcquisition().End(AcquisitionEnd::BatchDone);
        SetTwainState(kState5);
    } else {
        SetTwainState(kState6);
    }
    return TWRC_SUCCESS;
}

}  // namespace

TwReturnCode HandleStatus(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                          TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    pTW_STATUS status = static_cast<pTW_STATUS>(pData);
    status->ConditionCode = CurrentConditionCode();
    status->Reserved = 0;
    ClearConditionCode();
    return TWRC_SUCCESS;
}

TwReturnCode HandlePendingXfers(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                                TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    pTW_PENDINGXFERS pending = static_cast<pTW_PENDINGXFERS>(pData);
    switch (msg) {
        case MSG_GET:
            return GetPendingTransfers(pending);
        case MSG_ENDXFER:
            return EndTransfer(pending);
        case MSG_RESET:
            LeaveBatch(pending);
            return TWRC_SUCCESS;
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}

TwReturnCode HandleXferGroup(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                             TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    // Only the current group can be asked for; there is nothing to reset.
    if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    *static_cast<TW_UINT32*>(pData) = DG_IMAGE;
    return TWRC_SUCCESS;
}
