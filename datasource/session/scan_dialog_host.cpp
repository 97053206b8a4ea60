// The session's side of the scan dialog: what the dialog may ask of the
// session and the scan engine, and opening and closing it for
// DAT_USERINTERFACE.
#include "session/scan_dialog_host.h"

#include "device/scan_engine.h"
#include "session/acquisition.h"
#include "session/dsm_notify.h"
#include "session/source_state.h"
#include "ui/scan_dialog.h"

namespace {

ScanDialogHost gHost = {nullptr,           AnnounceTransferReady, RequestClose, SetComingScanIsPreview,
                        SetPreviewRunning, AcquirePreview};

}  // namespace

bool OpenSourceDialog(HWND parent) {
    gHost.module = SourceModule();
    int opened = OpenScanDialog(&gScanSession, parent, &gHost);
    gSource.scanDialog = ScanDialogWindow();
    return opened != 0;
}

void CloseSourceDialog() {
    CloseScanDialog();
    // Gone now, or as soon as a running prescan has ended: either way no
    // longer one to route the application's events to.
    gSource.scanDialog = nullptr;
}
