// DAT_STATUS, DAT_PENDINGXFERS and DAT_XFERGROUP.
#include "device/device_link.h"
#include "session/handlers.h"
#include "session/source_state.h"
#include "session/transfer_memory.h"
#include "settings/scan_session.h"

namespace {

constexpr TW_UINT16 kCountUnknown = 0xFFFF;  // -1: as long as originals remain

TW_UINT16 FeederCount() { return CheckFeederLoaded(0) ? kCountUnknown : 0; }

TW_UINT16 GetPendingTransfers(pTW_PENDINGXFERS pending) {
    switch (TwainState()) {
        case kState6:
            gScanSession.pendingTransfers = 0;
            pending->Count = FeederCount();
            break;
        case kState7:
            pending->Count = FeederCount();
            break;
        default:
            gScanSession.pendingTransfers = -1;
            pending->Count = kCountUnknown;
            break;
    }
    return TWRC_SUCCESS;
}

TW_UINT16 EndTransfer(pTW_PENDINGXFERS pending) {
    if (TwainState() == kState6) {
        gScanSession.pendingTransfers = 0;
        pending->Count = 0;
        SetTwainState(kState5);
        return TWRC_SUCCESS;
    }
    pending->Count = TW_UINT16(gScanSession.pendingTransfers);
    if (gScanSession.pendingTransfers == 0) {
        CloseDeviceLink();
        SetTwainState(kState5);
    } else {
        SetTwainState(kState6);
    }
    return TWRC_SUCCESS;
}

}  // namespace

TW_UINT16 HandleStatus(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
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

TW_UINT16 HandlePendingXfers(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                             TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    pTW_PENDINGXFERS pending = static_cast<pTW_PENDINGXFERS>(pData);
    // Ending or resetting in the middle of a memory image gives that image up.
    if (msg == MSG_ENDXFER || msg == MSG_RESET) AbandonMemoryTransfer();
    switch (msg) {
        case MSG_GET:
            return GetPendingTransfers(pending);
        case MSG_ENDXFER:
            return EndTransfer(pending);
        case MSG_RESET:
            gScanSession.pendingTransfers = 0;
            pending->Count = 0;
            SetTwainState(kState5);
            return TWRC_SUCCESS;
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 HandleXferGroup(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                          TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    (void)msg;
    *static_cast<TW_UINT32*>(pData) = DG_IMAGE;
    return TWRC_SUCCESS;
}
