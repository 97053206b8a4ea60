// Load and unload of the data source module.
#include "session/source_lifecycle.h"

#include <cstring>

#include "device/device_link.h"
#include "device/filter_binding.h"
#include "device/scan_engine.h"
#include "session/acquisition.h"
#include "session/dsm_notify.h"
#include "session/source_state.h"
#include "settings/localized_text.h"
#include "ui/progress_window.h"

namespace {

void FillOwnIdentity(HINSTANCE module) {
    TW_IDENTITY& id = gSource.ownIdentity;
    id = TW_IDENTITY{};
    id.Version.MajorNum = 1;
    id.Version.MinorNum = 0;
    id.Version.Language = 68;
    id.Version.Country = 81;
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 8;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    LoadLocalizedString(module, 3, id.Version.Info, sizeof(id.Version.Info));
    LoadLocalizedString(module, 0, id.Manufacturer, sizeof(id.Manufacturer));
    LoadLocalizedString(module, 1, id.ProductFamily, sizeof(id.ProductFamily));
    LoadLocalizedString(module, 2, id.ProductName, sizeof(id.ProductName));
}

// Windows whose procedures live in this module must not outlive it.
void DestroySourceWindows() {
    if (HWND progress = ProgressWindow()) DestroyWindow(progress);
    HWND* windows[] = {&gSource.logoWindow, &gSource.scanDialog};
    for (HWND* window : windows) {
        if (*window && IsWindow(*window)) DestroyWindow(*window);
        *window = nullptr;
    }
}

// A scan short of memory puts the scan dialog in front of the user.
void BringScanDialogForward() {
    if (gSource.scanDialog) SetForegroundWindow(gSource.scanDialog);
}

}  // namespace

bool AttachSource(HINSTANCE module) {
    gSource = SourceState{};
    SetSourceModule(module);
    gSource.state = kState3;
    gSource.conditionCode = TWCC_SUCCESS;
    if (!SetupLocalisation(module)) return false;
    FillOwnIdentity(module);
    // Without the filter library the source still loads; opening it then
    // answers TWCC_NODS.
    LoadFilterLibrary();
    SetScanAttention(BringScanDialogForward);
    return true;
}

void DetachSource(bool processEnding) {
    if (processEnding) return;
    // An application may unload the source without closing it.
    TheAcquisition().End(AcquisitionEnd::Stopped);
    ReleaseDeviceLibrary();
    DestroySourceWindows();
    DropPendingNotice();
    ReleaseFilterLibrary();
    SetScanAttention(nullptr);
    ReleaseScanEngine();
    ReleaseLocalisation();
}
