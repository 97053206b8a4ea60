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

// The dialog's codes: 0 more to come, 6 the last band, 3 cancelled, 1 failed.
int DialogCode(ScanResult result) {
    switch (result) {
        case ScanResult::Ok: return 0;
        case ScanResult::Done: return 6;
        case ScanResult::Cancelled: return 3;
        default: return 1;
    }
}

int StartPrescan(ScanSession* session) { return DialogCode(TheAcquisition().StartPrescan(session)); }

void EndPrescan(int abort) { TheAcquisition().EndPrescan(abort != 0); }

int CopyPrescanLines(uint8_t* destination, uint32_t capacity, SIZE* size, ScanSession* session) {
    POINT origin = {0, 0};
    return DialogCode(CopyOutLines(destination, &origin, size, capacity, session));
}

int32_t PrescanWidth() { return ScanJobWidth(); }
uint32_t PrescanLineBytes() { return ScanJobLineBytes(); }

ScanDialogHost gHost = {
    nullptr,         AnnounceTransferReady, RequestClose,     SetComingScanIsPreview, SetPreviewRunning,
    StartPrescan,    CopyPrescanLines,      PrescanWidth,     PrescanLineBytes,       EndPrescan,
};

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
