// DAT_USERINTERFACE: enabling the source (with or without its dialog) and
// disabling it again.
#include "device/device_link.h"
#include "session/acquisition.h"
#include "session/dsm_notify.h"
#include "session/handlers.h"
#include "session/scan_dialog_host.h"
#include "session/source_state.h"
#include "settings/scan_session.h"

namespace {

// Destroys the window only while the handle still names one. The handle is cleared in every case,
// so a second call does nothing.
void DestroyIfShown(HWND* window) {
    if (*window && IsWindow(*window)) DestroyWindow(*window);
    *window = nullptr;
}

// Device messages go to the caller's parent window. With ShowUI the modeless dialog opens and the
// source enters state 5. Without it, transfer-ready is announced at once and the source goes
// straight to state 6. If the dialog cannot open, the state stays as it was and TWCC_LOWMEMORY is
// returned.
TwReturnCode EnableSource(pTW_USERINTERFACE ui) {
    gSource.parentWindow = static_cast<HWND>(ui->hParent);
    SetDeviceMessageOwner(gSource.parentWindow);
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

// Teardown order: logo window, dialog, the acquisition (ended as Stopped), then any pending
// notice. Only after that does the state drop to 4.
TwReturnCode DisableSource() {
    DestroyIfShown(&gSource.logoWindow);
    CloseSourceDialog();
    TheAcquisition().End(AcquisitionEnd::Stopped);
    DropPendingNotice();
    SetTwainState(kState4);
    return TWRC_SUCCESS;
}

}  // namespace

TwReturnCode HandleUserInterface(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                                 TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    // Only the two messages are handled here; any other fails with TWCC_BADPROTOCOL.
    switch (msg) {
        case MSG_ENABLEDS:
            return EnableSource(static_cast<pTW_USERINTERFACE>(pData));
        case MSG_DISABLEDS:
            return DisableSource();
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}
