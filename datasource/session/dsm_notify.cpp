// Notifications to the application through DSM_Entry of TWAIN_32.DLL, with a
// fallback through the application's own event loop.
#include "session/dsm_notify.h"

#include "device/auto_correction_binding.h"
#include "session/source_state.h"
#include "settings/scan_dialog_settings.h"
#include "settings/scan_session.h"
#include "settings/settings_store.h"
#include "ui/progress_window.h"

namespace {

TW_UINT16 gPendingNotice = MSG_NULL;

// Marks the wake-up message (WM_NULL, wParam) as the source's own.
constexpr WPARAM kNoticeWakeUp = 0x4B32;

// Calls DSM_Entry of TWAIN_32.DLL with the notice; true when it took it.
bool CallSourceManager(TW_UINT16 notice) {
    HMODULE library = LoadLibraryA("TWAIN_32.DLL");
    if (!library) return false;
    DSMENTRYPROC entry = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(library, "DSM_Entry"));
    TW_UINT16 rc = TWRC_FAILURE;
    if (entry) {
        rc = entry(&gSource.ownIdentity, &gSource.appIdentity, DG_CONTROL, DAT_NULL, notice,
                   nullptr);
    }
    FreeLibrary(library);
    return rc == TWRC_SUCCESS;
}

// Wakes the application's event loop so its next MSG_PROCESSEVENT collects
// the notice: through its window when it is one of this thread, else through
// the thread's queue.
void WakeApplication(TW_UINT16 notice) {
    HWND parent = gSource.parentWindow;
    if (parent && IsWindow(parent) &&
        GetWindowThreadProcessId(parent, nullptr) == GetCurrentThreadId() &&
        PostMessageA(parent, WM_NULL, kNoticeWakeUp, notice)) {
        return;
    }
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, kNoticeWakeUp, notice);
}

// A source manager that does not know this source (another manager loaded
// it, or TWAIN_32.DLL is missing) would lose the notice and leave the
// application waiting: keep it for the application's next event instead.
void NotifyApplication(TW_UINT16 notice) {
    if (CallSourceManager(notice)) return;
    gPendingNotice = notice;
    WakeApplication(notice);
}

}  // namespace

void AnnounceTransferReady(const ScanDialogSettings* settings, HGLOBAL preview,
                           int showProgress) {
    SetProgressVisible(showProgress);
    if (gScanSession.autoCorrectionHandle) {
        ReleaseAutoCorrection(gScanSession.autoCorrectionHandle);
        gScanSession.autoCorrectionHandle = 0;
    }
    if (settings) {
        SaveDefaultScanMode(settings);
        ApplyDialogSettings(settings, &gScanSession);
        if (settings->autoCorrection && preview) {
            // The preview shows the correction alone; levels left from before
            // the choice are hidden on the page and must not reach the scan.
            ResetTone(&gScanSession);
            gScanSession.autoCorrectionHandle = CreateAutoCorrection(preview);
        }
    }
    // Every batch starts from the application's count; the dialog's choice
    // of originals stands where the application left the count open.
    if (!settings || gScanSession.xferCount > 0) {
        gScanSession.pendingTransfers = gScanSession.xferCount;
    }
    if (gScanSession.pendingTransfers == 0) gScanSession.pendingTransfers = -1;
    SetTwainState(kState6);
    NotifyApplication(MSG_XFERREADY);
}

void RequestClose() { NotifyApplication(MSG_CLOSEDSREQ); }

TW_UINT16 TakePendingNotice(const MSG* message) {
    if (!message || message->message != WM_NULL || message->wParam != kNoticeWakeUp) {
        return MSG_NULL;
    }
    TW_UINT16 notice = gPendingNotice;
    gPendingNotice = MSG_NULL;
    return notice;
}

void DropPendingNotice() { gPendingNotice = MSG_NULL; }
