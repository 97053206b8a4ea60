// TwainClient: opening, calling and event handling of one TWAIN source.
#include "twain_client.h"

#include <cstdio>
#include <cstring>

namespace {

// What the source announced through MSG_PROCESSEVENT: MSG_XFERREADY or MSG_CLOSEDSREQ.
TW_UINT16 g_announced = MSG_NULL;

} // namespace

// Uses the code as an index into the name table; any code past the table's end gives "TWRC_?".
const char* ReturnCodeName(TW_UINT16 rc)
{
    static const char* names[] = {"TWRC_SUCCESS", "TWRC_FAILURE", "TWRC_CHECKSTATUS", "TWRC_CANCEL",
                                  "TWRC_DSEVENT", "TWRC_NOTDSEVENT", "TWRC_XFERDONE", "TWRC_ENDOFLIST",
                                  "TWRC_INFONOTSUPPORTED", "TWRC_DATANOTAVAILABLE"};
    return rc < sizeof names / sizeof names[0] ? names[rc] : "TWRC_?";
}

const char* ConditionName(TW_UINT16 cc)
{
    static const char* names[] = {"TWCC_SUCCESS", "TWCC_BUMMER", "TWCC_LOWMEMORY", "TWCC_NODS",
                                  "TWCC_MAXCONNECTIONS", "TWCC_OPERATIONERROR", "TWCC_BADCAP", "TWCC_7",
                                  "TWCC_8", "TWCC_BADPROTOCOL", "TWCC_BADVALUE", "TWCC_SEQERROR",
                                  "TWCC_BADDEST", "TWCC_CAPUNSUPPORTED", "TWCC_CAPBADOPERATION",
                                  "TWCC_CAPSEQERROR", "TWCC_DENIED", "TWCC_FILEEXISTS", "TWCC_FILENOTFOUND",
                                  "TWCC_NOTEMPTY", "TWCC_PAPERJAM", "TWCC_PAPERDOUBLEFEED",
                                  "TWCC_FILEWRITEERROR", "TWCC_CHECKDEVICEONLINE"};
    // Entries 7 and 8 carry their numbers as names, and codes past the table give "TWCC_?".
    return cc < sizeof names / sizeof names[0] ? names[cc] : "TWCC_?";
}

TwainClient::TwainClient()
{
    // In direct mode Start sets Id to 1 itself; through a manager this structure goes by pointer
    // with every call.
    app_.Version.MajorNum = 1;
    app_.Version.Language = 13; // TWLG_ENGLISH
    app_.Version.Country = 1;   // TWCY_USA
    std::strcpy(app_.Version.Info, "1.0");
    app_.ProtocolMajor = 1;
    app_.ProtocolMinor = 9;
    app_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    std::strcpy(app_.Manufacturer, "Veltrac");
    std::strcpy(app_.ProductFamily, "Tools");
    std::strcpy(app_.ProductName, "twscan");
    // A hidden 1x1 popup window whose handle is the parent for MSG_OPENDSM/MSG_CLOSEDSM and for
    // MSG_ENABLEDS.
    window_ = CreateWindowExA(0, "STATIC", "twscan", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

TwainClient::~TwainClient()
{
    // The teardown runs in reverse order of setup: the source is disabled and closed while the
    // manager is still open, the manager is closed before its library is unloaded, and the window
    // goes last.
    DisableAndClose();
    if (dsmOpen_)
        dsmEntry_(&app_, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window_);
    if (library_)
        FreeLibrary(library_);
    if (window_)
        DestroyWindow(window_);
}

bool TwainClient::Start(const std::string& dsPath, const std::string& dsmName)
{
    // Direct mode: the .ds library's own DS_Entry receives every triplet, and no manager is
    // opened, so dsmOpen_ stays false.
    if (!dsPath.empty()) {
        library_ = LoadLibraryA(dsPath.c_str());
        if (!library_) {
            lastError_ = "cannot load the data source " + dsPath + " (error " + std::to_string(GetLastError()) + ")";
            return false;
        }
        dsEntry_ = reinterpret_cast<DSENTRYPROC>(GetProcAddress(library_, "DS_Entry"));
        if (!dsEntry_) {
            lastError_ = dsPath + " has no DS_Entry";
            return false;
        }
        app_.Id = 1;
        return true;
    }
    library_ = LoadLibraryA(dsmName.c_str());
    if (!library_) {
        lastError_ = "cannot load the source manager " + dsmName;
        return false;
    }
    dsmEntry_ = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(library_, "DSM_Entry"));
    if (!dsmEntry_) {
        lastError_ = dsmName + " has no DSM_Entry";
        return false;
    }
    // dsmOpen_ becomes true only after the manager accepts MSG_OPENDSM, so the destructor sends
    // MSG_CLOSEDSM only to an opened manager. On an earlier failure the library stays loaded until
    // the destructor frees it.
    if (dsmEntry_(&app_, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window_) != TWRC_SUCCESS) {
        lastError_ = "the source manager refused MSG_OPENDSM";
        return false;
    }
    dsmOpen_ = true;
    return true;
}

std::vector<TW_IDENTITY> TwainClient::ListSources()
{
    std::vector<TW_IDENTITY> found;
    // In direct mode the only source there is, the loaded one, is asked once for its identity.
    if (dsEntry_) {
        TW_IDENTITY id{};
        if (dsEntry_(&app_, DG_CONTROL, DAT_IDENTITY, MSG_GET, &id) == TWRC_SUCCESS)
            found.push_back(id);
        return found;
    }
    TW_IDENTITY id{};
    // Walks MSG_GETFIRST and then MSG_GETNEXT until the manager returns anything other than
    // success; id is cleared between calls so no fields are left over from the previous source.
    for (TW_UINT16 msg = MSG_GETFIRST; dsmEntry_(&app_, nullptr, DG_CONTROL, DAT_IDENTITY, msg, &id) == TWRC_SUCCESS;
         msg = MSG_GETNEXT) {
        found.push_back(id);
        id = TW_IDENTITY{};
    }
    return found;
}

bool TwainClient::OpenSource(const std::string& productName)
{
    std::vector<TW_IDENTITY> sources = ListSources();
    const TW_IDENTITY* chosen = nullptr;
    // Takes the first source whose ProductName matches exactly, or the first of all when no name
    // is given. The copy in source_ becomes the destination of every Call.
    for (const TW_IDENTITY& s : sources)
        if (productName.empty() || productName == s.ProductName) {
            chosen = &s;
            break;
        }
    if (!chosen) {
        lastError_ = productName.empty() ? "no TWAIN source found" : "no TWAIN source named " + productName;
        return false;
    }
    source_ = *chosen;
    TW_UINT16 rc;
    if (dsEntry_) {
        rc = dsEntry_(&app_, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_);
    } else {
        rc = dsmEntry_(&app_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_);
    }
    if (rc != TWRC_SUCCESS) {
        // Condition answers TWCC_BUMMER without asking while sourceOpen_ is false; the flag is set
        // briefly to fetch the real reason and cleared again, so DisableAndClose sends no
        // MSG_CLOSEDS to a source that was never opened.
        sourceOpen_ = true; // lets Condition() ask the source
        TW_UINT16 cc = Condition();
        sourceOpen_ = false;
        lastError_ = std::string("MSG_OPENDS failed: ") + ReturnCodeName(rc) + ", condition " + ConditionName(cc) +
                     " (" + std::to_string(cc) + ")";
        return false;
    }
    sourceOpen_ = true;
    return true;
}

TW_UINT16 TwainClient::Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    // A directly loaded source takes no destination identity; through the manager, source_ names
    // the destination.
    if (dsEntry_)
        return dsEntry_(&app_, dg, dat, msg, data);
    return dsmEntry_(&app_, &source_, dg, dat, msg, data);
}

TW_UINT16 TwainClient::Condition()
{
    TW_STATUS status{};
    // Also returns TWCC_BUMMER when the status itself cannot be fetched, so that value may mean
    // either case.
    if (!sourceOpen_ || Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS)
        return TWCC_BUMMER;
    return status.ConditionCode;
}

bool TwainClient::EnableAndWaitForTransfer(bool showProgress, int timeoutSeconds)
{
    TW_USERINTERFACE ui{};
    ui.ShowUI = FALSE;
    ui.ModalUI = FALSE;
    ui.hParent = window_;
    (void)showProgress;
    // Cleared before enabling, so an announcement left from an earlier enable cannot end this wait
    // at once.
    g_announced = MSG_NULL;
    TW_UINT16 rc = Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    if (rc != TWRC_SUCCESS) {
        TW_UINT16 cc = Condition();
        lastError_ = std::string("MSG_ENABLEDS failed: ") + ReturnCodeName(rc) + ", condition " + ConditionName(cc) +
                     " (" + std::to_string(cc) + ")";
        return false;
    }
    // Set only after a successful enable, so DisableAndClose sends MSG_DISABLEDS only to an
    // enabled source.
    enabled_ = true;
    return PumpUntilAnnounced(timeoutSeconds);
}

bool TwainClient::PumpUntilAnnounced(int timeoutSeconds)
{
    // The deadline is in milliseconds: 120 s gives now + 120000. The signed difference below stays
    // correct when GetTickCount wraps around.
    DWORD deadline = GetTickCount() + static_cast<DWORD>(timeoutSeconds) * 1000;
    // Ask once even without a message: a source may have announced already.
    PostMessageA(window_, WM_NULL, 0, 0);
    // Each message in this thread's queue goes to the source first. TWRC_DSEVENT means the source
    // took the message, and it is not dispatched; a non-null TWMessage records the announcement.
    // All other messages are translated and dispatched normally.
    while (g_announced == MSG_NULL) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (static_cast<LONG>(GetTickCount() - deadline) > 0) {
                lastError_ = "the source announced no image within the timeout";
                return false;
            }
            // Sleeps until new input arrives or 100 ms pass instead of spinning, so the timeout is
            // checked at least about every 100 ms.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            continue;
        }
        TW_EVENT ev{};
        ev.pEvent = &m;
        ev.TWMessage = MSG_NULL;
        TW_UINT16 rc = Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev);
        if (rc == TWRC_DSEVENT && ev.TWMessage != MSG_NULL)
            g_announced = ev.TWMessage;
        if (rc != TWRC_DSEVENT) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // Any announced message other than these two also returns false, and leaves lastError_ as it
    // was.
    if (g_announced == MSG_CLOSEDSREQ) {
        lastError_ = "the source asked to close before announcing an image";
        return false;
    }
    return g_announced == MSG_XFERREADY;
}

void TwainClient::DisableAndClose()
{
    // Disabling comes before closing, and each flag is cleared, so a second call, such as the one
    // from the destructor, sends nothing.
    if (enabled_) {
        TW_USERINTERFACE ui{};
        ui.hParent = window_;
        Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        enabled_ = false;
    }
    if (sourceOpen_) {
        if (dsEntry_)
            dsEntry_(&app_, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
        else
            dsmEntry_(&app_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
        sourceOpen_ = false;
    }
}
