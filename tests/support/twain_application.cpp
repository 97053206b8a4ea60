// A TWAIN application for tests.
#include "support/twain_application.h"

#include <cstring>

#include "support/test_paths.h"

// Prints as "{rc N, cc M}", so a failed EXPECT_EQ on an Outcome shows both codes.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    return out << "{rc " << outcome.rc << ", cc " << outcome.cc << "}";
}

TwainApplication::TwainApplication(const std::string& path, TW_UINT32 appId) {
    // An empty path loads the built source beside the test program. On a load failure the
    // constructor returns early, so the identity stays zeroed and loaded() is false.
    std::string modulePath = path.empty() ? BuiltSourcePath() : path;
    module_ = LoadLibraryA(modulePath.c_str());
    if (!module_) {
        error_ = "cannot load " + modulePath + " (error " + std::to_string(GetLastError()) + ")";
        return;
    }
    // A module without DS_Entry still gets its identity filled in, but loaded() reports false.
    entry_ = reinterpret_cast<DSENTRYPROC>(GetProcAddress(module_, "DS_Entry"));
    if (!entry_) error_ = modulePath + " has no DS_Entry";
    app_.Id = appId;
    app_.Version.MajorNum = 1;
    app_.ProtocolMajor = 1;
    app_.ProtocolMinor = 9;
    app_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    strcpy(app_.Manufacturer, "Test Maker");
    strcpy(app_.ProductFamily, "Tests");
    strcpy(app_.ProductName, "TWAIN test application");
}

TwainApplication::~TwainApplication() { Unload(); }

// Clearing both members makes a second Unload, such as the one in the destructor, do nothing.
void TwainApplication::Unload() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    entry_ = nullptr;
}

TW_UINT16 TwainApplication::Raw(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return entry_(&app_, dg, dat, msg, data);
}

TW_UINT16 TwainApplication::RawFrom(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat,
                                    TW_UINT16 msg, TW_MEMREF data) {
    return entry_(origin, dg, dat, msg, data);
}

TW_UINT16 TwainApplication::Status() {
    // Both fields are preset so untouched values stand out. 0xFFFF is returned when the status
    // request itself fails.
    TW_STATUS status = {0xEEEE, 0xEEEE};
    if (entry_(&app_, DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS) return 0xFFFF;
    return status.ConditionCode;
}

// Status runs right after the call, so the condition code belongs to this triplet.
Outcome TwainApplication::Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    TW_UINT16 rc = Raw(dg, dat, msg, data);
    return Outcome{rc, Status()};
}

TW_IDENTITY TwainApplication::QueryIdentity() {
    // The return code is ignored, so a refused request yields an all-zero identity.
    TW_IDENTITY source = {};
    Raw(DG_CONTROL, DAT_IDENTITY, MSG_GET, &source);
    return source;
}

Outcome TwainApplication::Open() {
    TW_IDENTITY source = QueryIdentity();
    // Stands in for the Id a source manager would assign before MSG_OPENDS.
    source.Id = kSourceId;
    return Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
}

Outcome TwainApplication::Close() {
    TW_IDENTITY source = QueryIdentity();
    return Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
}

Outcome TwainApplication::EnableWithoutUi() {
    TW_USERINTERFACE ui = {FALSE, FALSE, nullptr};
    return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
}

Outcome TwainApplication::Disable() {
    TW_USERINTERFACE ui = {FALSE, FALSE, nullptr};
    return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

Outcome TwainApplication::PendingTransfers(TW_UINT16 msg, TW_UINT16* count) {
    // Count is preset to 0x1234 so a test can tell whether the source wrote it. It is copied out
    // even when the call fails.
    TW_PENDINGXFERS pending = {0x1234, {0}};
    Outcome outcome = Call(DG_CONTROL, DAT_PENDINGXFERS, msg, &pending);
    if (count) *count = pending.Count;
    return outcome;
}

TW_UINT16 TwainApplication::ProcessEvent(MSG* message, TW_UINT16* twMessage) {
    // TWMessage is preset to 0x7777 so an unwritten reply is visible to the caller.
    TW_EVENT event = {message, 0x7777};
    TW_UINT16 rc = Raw(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (twMessage) *twMessage = event.TWMessage;
    return rc;
}
