// DAT_IDENTITY: the source's identity, and the open and close of the
// application's connection.
#include <cstring>

#include "device/device_link.h"
#include "session/acquisition.h"
#include "session/dsm_notify.h"
#include "session/handlers.h"
#include "session/source_state.h"
#include "settings/localized_text.h"
#include "settings/scan_session.h"

namespace {

// Refuses a second connection before touching any state. On success both identities are stored,
// the session defaults are reset and the state becomes 4. If the device does not answer, the
// application's Id is set back to 0 so ApplicationConnected() stays false, and the state is left
// unchanged.
TwReturnCode OpenSource(pTW_IDENTITY pOrigin, pTW_IDENTITY ownIdentity) {
    if (ApplicationConnected()) return Fail(TWCC_MAXCONNECTIONS);
    if (!pOrigin) return Fail(TWCC_BADVALUE);
    gSource.appIdentity = *pOrigin;
    gSource.ownIdentity = *ownIdentity;
    SetupLocalisation(SourceModule());
    // The open is only a presence test: every scan opens the link again.
    if (!OpenDeviceLink()) {
        // The link is closed on both paths, so no link is held open between the open and the first
        // scan.
        CloseDeviceLink();
        gSource.appIdentity.Id = 0;
        gScanSession.deviceOnline = 0;
        return Fail(TWCC_NODS);
    }
    CloseDeviceLink();
    ResetSessionDefaults(&gScanSession);
    gScanSession.deviceOnline = 1;
    SetTwainState(kState4);
    return TWRC_SUCCESS;
}

// Always succeeds. It ends any running acquisition as Stopped and forgets the application. It also
// drops a notice kept for the event loop, so a later connection is never handed it. Finally it
// returns to state 3.
TwReturnCode CloseSource() {
    TheAcquisition().End(AcquisitionEnd::Stopped);
    gSource.appIdentity.Id = 0;
    gScanSession.deviceOnline = 0;
    DropPendingNotice();
    SetTwainState(kState3);
    return TWRC_SUCCESS;
}

}  // namespace

TwReturnCode HandleIdentity(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                            TW_MEMREF pData) {
    (void)dg;
    (void)dat;
    switch (msg) {
        case MSG_GET:
            // The dispatch has already checked that pData is present. The whole TW_IDENTITY is
            // copied into the application's buffer.
            memcpy(pData, &gSource.ownIdentity, sizeof(TW_IDENTITY));
            return TWRC_SUCCESS;
        case MSG_OPENDS:
            // For MSG_OPENDS, pData carries the source's own identity as the source manager passes
            // it, and it replaces the stored one.
            return OpenSource(pOrigin, static_cast<pTW_IDENTITY>(pData));
        case MSG_CLOSEDS:
            return CloseSource();
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}
