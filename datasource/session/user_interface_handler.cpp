// DAT_USERINTERFACE: enabling the source (with or without its dialog) and
// disabling it again.
#include "device/device_link.h"
#include "session/dsm_notify.h"
#include "session/handlers.h"
#include "session/scan_dialog_host.h"
#include "session/source_state.h"
#include "session/transfer_memory.h"
#include "settings/scan_session.h"

namespace {

void DestroyIfShown(HWND* window) {
    if (*window && IsWindow(*window)) DestroyWindow(*window);
    *window = nullptr;
}

TW_UINT16 EnableSource(pTW_USERINTERFACE ui) {
    gSource.parentWindow = static_cast<HWND>(ui->hParent);
    if (ui->ShowUI) {
        // The dialog is always modeless.
        ui->ModalUI = 0;
        if (!OpenSourceDialog(gSource.parentWindow)) return Fail(TWCC_LOWMEMORY);
        SetTwainState(kState5);
        return TWRC_SUCCESS;
    }
    AnnounceTransferReady(nullptr, nullptr, gScanSession.showIndicators);
    SetTwainState(kState6);
    return TWRC_SUCCESS;
}

TW_UINT16 DisableSource() {
    DestroyIfShown(&gSource.logoWindow);
    CloseSourceDialog();
    CloseDeviceLink();
    DropPendingNotice();
    SetTwainState(kState4);
    return TWRC_SUCCESS;
}

}  // namespace

TW_UINT16 HandleUserInterface(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                              TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    switch (msg) {
        case MSG_ENABLEDS:
            return EnableSource(static_cast<pTW_USERINTERFACE>(pData));
        case MSG_DISABLEDS:
            AbandonMemoryTransfer();
            return DisableSource();
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}
