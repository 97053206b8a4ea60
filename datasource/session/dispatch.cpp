// DS_Entry and the routing of every triplet: the application check, event
// routing, the two dispatch tables and the state admission before a handler.
#include "session/dispatch.h"

#include <windows.h>

#include "session/capabilities.h"
#include "session/dsm_notify.h"
#include "session/handlers.h"
#include "session/source_state.h"
#include "session/trace_hooks.h"
#include "session/triplet_admission.h"
#include "ui/progress_window.h"

namespace {

struct DispatchEntry {
    TW_UINT16 dat;
    TripletHandler handler;
    const char* traceName;
};

const DispatchEntry kControlTable[] = {
    {DAT_IDENTITY, HandleIdentity, "DAT_IDENTITY\r\n"},
    {DAT_USERINTERFACE, HandleUserInterface, "DAT_USERINTERFACE\r\n"},
    {DAT_CAPABILITY, HandleCapability, "DAT_CAPABILITY\r\n"},
    {DAT_STATUS, HandleStatus, "DAT_STATUS\r\n"},
    {DAT_PENDINGXFERS, HandlePendingXfers, "DAT_PENDINGXFERS\r\n"},
    {DAT_SETUPMEMXFER, HandleSetupMemXfer, "DAT_SETUPMEMXFER\r\n"},
    {DAT_SETUPFILEXFER, HandleSetupFileXfer, "DAT_SETUPFILEXFER\r\n"},
    {DAT_XFERGROUP, HandleXferGroup, "DAT_XFERGROUP\r\n"},
    {0, nullptr, nullptr},
};

const DispatchEntry kImageTable[] = {
    {DAT_IMAGEINFO, HandleImageInfo, "DAT_IMAGEINFO\r\n"},
    {DAT_IMAGELAYOUT, HandleImageLayout, "DAT_IMAGELAYOUT\r\n"},
    {DAT_IMAGEMEMXFER, HandleImageMemXfer, "DAT_IMAGEMEMXFER\r\n"},
    {DAT_IMAGENATIVEXFER, HandleImageNativeXfer, "DAT_IMAGENATIVEXFER\r\n"},
    {DAT_IMAGEFILEXFER, HandleImageFileXfer, "DAT_IMAGEFILEXFER\r\n"},
    {DAT_PALETTE8, HandlePalette8, "DAT_PALETTE8\r\n"},
    {0, nullptr, nullptr},
};

const DispatchEntry* FindEntry(const DispatchEntry* table, TW_UINT16 dat) {
    for (; table->handler; ++table) {
        if (table->dat == dat) return table;
    }
    return nullptr;
}

const char* MessageTraceName(TW_UINT16 msg) {
    switch (msg) {
        case MSG_GET: return "    MSG_GET\r\n";
        case MSG_GETCURRENT: return "    MSG_GETCURRENT\r\n";
        case MSG_GETDEFAULT: return "    MSG_GETDEFAULT\r\n";
        case MSG_SET: return "    MSG_SET\r\n";
        case MSG_RESET: return "    MSG_RESET\r\n";
        case MSG_QUERYSUPPORT: return "    MSG_QUERYSUPPORT\r\n";
        case MSG_OPENDS: return "    MSG_OPENDS\r\n";
        case MSG_CLOSEDS: return "    MSG_CLOSEDS\r\n";
        case MSG_ENABLEDS: return "    MSG_ENABLEDS\r\n";
        case MSG_DISABLEDS: return "    MSG_DISABLEDS\r\n";
        case MSG_ENDXFER: return "    MSG_ENDXFER\r\n";
        default: return "    MSG_UNKNOWN\r\n";
    }
}

const char* FailureText(TW_UINT16 dat, TW_UINT16 msg) {
    switch (dat) {
        case DAT_IDENTITY:
            if (msg == MSG_OPENDS) return "General failure in response to MSG_OPENDS.";
            if (msg == MSG_CLOSEDS) return "General failure in response to MSG_CLOSEDS.";
            return "General failure in response to DAT_IDENTITY.";
        case DAT_USERINTERFACE:
            if (msg == MSG_ENABLEDS) return "General failure in response to MSG_ENABLEDS.";
            if (msg == MSG_DISABLEDS) return "General failure in response to MSG_DISABLEDS.";
            return "General failure in response to DAT_USERINTERFACE.";
        case DAT_CAPABILITY: return "General failure in response to DAT_CAPS.";
        case DAT_STATUS: return "General failure in response to DAT_STATUS.";
        case DAT_PENDINGXFERS: return "General failure in response to DAT_PENDINGXFER.";
        case DAT_SETUPMEMXFER:
            return "General failure in response to DAT_SETUPMEMXFER, not supported.";
        case DAT_SETUPFILEXFER:
            return "General failure in response to DAT_SETUPFILEXFER, not supported.";
        case DAT_XFERGROUP: return "General failure in response to DAT_XFERGROUP, not supported.";
        case DAT_PALETTE8: return "General failure in response to DAT_PALETTE8.";
        case DAT_IMAGEINFO: return "General failure in response to DAT_IMAGEINFO.";
        case DAT_IMAGEMEMXFER: return "General failure in response to DAT_IMAGEMEMXFER.";
        case DAT_IMAGENATIVEXFER: return "General failure in response to DAT_IMAGENATIVEXFER.";
        default: return "General failure in transfer.";
    }
}

// Offers an application event to the source's dialogs; the wake-up posted
// for a notice the source manager could not take carries that notice.
TwReturnCode ProcessEvent(TW_MEMREF pData) {
    if (!pData) return Fail(TWCC_BADVALUE);
    pTW_EVENT event = static_cast<pTW_EVENT>(pData);
    MSG* message = static_cast<MSG*>(event->pEvent);
    // The message field is cleared so a stale value is never read as a notice.
    event->TWMessage = MSG_NULL;
    const TW_UINT16 notice = TakePendingNotice(message);
    if (notice != MSG_NULL) {
        event->TWMessage = notice;
        return TWRC_DSEVENT;
    }
    if (!message) return TWRC_NOTDSEVENT;
    HWND dialogs[] = {gSource.scanDialog, ProgressWindow()};
    for (HWND dialog : dialogs) {
        if (dialog && IsDialogMessageA(dialog, message)) return TWRC_DSEVENT;
    }
    return TWRC_NOTDSEVENT;
}

// Whether the caller is the connected application. A null origin is taken
// only for the identity query, which some source managers send without one.
bool FromConnectedApplication(pTW_IDENTITY pOrigin, TW_UINT16 dat, TW_UINT16 msg) {
    if (!ApplicationConnected()) return true;
    if (!pOrigin) return dat == DAT_IDENTITY && msg == MSG_GET;
    return pOrigin->Id == gSource.appIdentity.Id;
}

// Set while a triplet is being handled. A handler that shows a message box
// or pumps the progress window's messages lets the application's window
// procedures run inside DS_Entry; what they send then must not pull the
// acquisition away under the handler.
int gHandling = 0;

class HandlingMark {
public:
    HandlingMark() { ++gHandling; }
    ~HandlingMark() { --gHandling; }
    HandlingMark(const HandlingMark&) = delete;
    HandlingMark& operator=(const HandlingMark&) = delete;
};

// What may be asked while another triplet is still being handled: events,
// the status and the identity, none of which touches the acquisition.
bool AllowedWhileHandling(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) {
    if (dg != DG_CONTROL) return false;
    if (dat == DAT_EVENT || dat == DAT_STATUS) return true;
    return dat == DAT_IDENTITY && msg == MSG_GET;
}

TwReturnCode Dispatch(pTW_IDENTITY pOrigin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                      TW_MEMREF pData) {
    if (!FromConnectedApplication(pOrigin, dat, msg)) return Fail(TWCC_BADPROTOCOL);
    if (gHandling > 0 && !AllowedWhileHandling(dg, dat, msg)) return Fail(TWCC_SEQERROR);
    HandlingMark mark;
    // Only DG_CONTROL / DAT_EVENT carries an event: any other record sent
    // with that message is not one and is left untouched.
    if (msg == MSG_PROCESSEVENT) {
        if (dg != DG_CONTROL || dat != DAT_EVENT) return Fail(TWCC_BADPROTOCOL);
        return ProcessEvent(pData);
    }
    // Every call but the status query starts with a cleared condition code.
    if (!(dg == DG_CONTROL && dat == DAT_STATUS)) ClearConditionCode();

    const DispatchEntry* entry = nullptr;
    if (dg == DG_CONTROL) entry = FindEntry(kControlTable, dat);
    if (dg == DG_IMAGE) entry = FindEntry(kImageTable, dat);
    if (!entry) return Fail(TWCC_BADPROTOCOL);

    TraceTriplet(entry->traceName);
    TraceTriplet(MessageTraceName(msg));
    AdmissionVerdict verdict = AdmitTriplet(dat, msg, TwainState());
    TwReturnCode rc;
    if (verdict.refusal != TWCC_SUCCESS) {
        rc = Fail(verdict.refusal);
    } else if (verdict.needsData && !pData) {
        rc = Fail(TWCC_BADVALUE);
    } else {
        rc = entry->handler(pOrigin, TW_UINT16(dg), dat, msg, pData);
    }
    if (rc == TWRC_FAILURE) TraceFailure(FailureText(dat, msg), CurrentConditionCode());
    return rc;
}

}  // namespace

TwReturnCode DispatchTriplet(pTW_IDENTITY pOrigin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                             TW_MEMREF pData) {
    // Nothing may unwind into the application: a shortage the standard
    // library reports by an exception is answered as a shortage.
    try {
        return Dispatch(pOrigin, dg, dat, msg, pData);
    } catch (...) {
        return Fail(TWCC_LOWMEMORY);
    }
}

extern "C" TW_UINT16 WINAPI DS_Entry(pTW_IDENTITY pOrigin, TW_UINT32 DG, TW_UINT16 DAT,
                                     TW_UINT16 MSG, TW_MEMREF pData) {
    return DispatchTriplet(pOrigin, DG, DAT, MSG, pData);
}
