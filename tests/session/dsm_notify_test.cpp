// The close request and the transfer announcement, called as the scan dialog
// calls them, with the recording source manager answering.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <new>
#include <stdexcept>

#include "session/dispatch.h"
#include "session/dsm_notify.h"
#include "session/source_state.h"
#include "session/trace_hooks.h"
#include "settings/scan_dialog_settings.h"
#include "settings/scan_session.h"
#include "support/recording_dsm.h"
#include "ui/progress_window.h"

namespace {

// Every test starts from a source in state 5 whose own identity has Id 41 and whose connected
// application has Id 9. The recorded manager calls can therefore be checked for origin 41 and
// destination 9.
class DsmNotifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dsm.loaded()) << dsm.loadError();
        // Called without an argument at the start of each test, so the call counts below cover
        // only the test's own calls.
        dsm.Reset();
        // The global source is rebuilt from a default value, so no state or identity from an
        // earlier test survives.
        gSource = SourceState{};
        gSource.state = kState5;
        gSource.ownIdentity.Id = 41;
        strcpy(gSource.ownIdentity.ProductName, "source");
        gSource.appIdentity.Id = 9;
        strcpy(gSource.appIdentity.ProductName, "application");
        ResetSessionDefaults(&gScanSession);
        // The thread's queue is emptied last, so a WM_NULL found later by PeekMessageA can only
        // have been posted by the call under test.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // A notice the manager refused stays pending until the event loop collects it. Dropping it
    // here keeps it from answering the next test's first event.
    void TearDown() override { DropPendingNotice(); }

    // MSG_PROCESSEVENT from the connected application with `message` (a
    // plain WM_NULL when none): return code and TWMessage.
    TW_UINT16 ProcessEvent(TW_UINT16* twMessage, const MSG* given = nullptr) {
        MSG message = {};
        message.message = WM_NULL;
        if (given) message = *given;
        // TWMessage starts at 0x7777. Whatever the handler leaves there is passed back through
        // twMessage.
        TW_EVENT event = {&message, 0x7777};
        // The event is dispatched with the application's identity as origin, as the manager would
        // forward it.
        TW_UINT16 rc = DispatchTriplet(&gSource.appIdentity, DG_CONTROL, DAT_EVENT,
                                       MSG_PROCESSEVENT, &event);
        *twMessage = event.TWMessage;
        return rc;
    }

    RecordingDsm dsm;
};

// The manager accepts the request by default. So the request is recorded once and nothing is left
// for the event loop.
TEST_F(DsmNotifyTest, CloseRequestGoesToTheManagerAndKeepsTheState) {
    RequestClose();
    std::vector<RecordedDsmCall> calls = dsm.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].msg, MSG_CLOSEDSREQ);
    EXPECT_EQ(calls[0].dat, DAT_NULL);
    EXPECT_EQ(calls[0].origin.Id, 41u);
    EXPECT_EQ(calls[0].dest.Id, 9u);
    // The request alone does not close anything; the state stays at 5.
    EXPECT_EQ(TwainState(), kState5);
    TW_UINT16 twMessage = 0;
    EXPECT_EQ(ProcessEvent(&twMessage), TWRC_NOTDSEVENT);
}

// When the manager answers TWRC_FAILURE, the source posts a WM_NULL to this thread. It hands
// MSG_CLOSEDSREQ over only when that same posted message comes back through MSG_PROCESSEVENT.
TEST_F(DsmNotifyTest, RefusedCloseRequestIsCollectedFromTheEventLoop) {
    dsm.Reset(TWRC_FAILURE);
    RequestClose();
    MSG woken;
    ASSERT_TRUE(PeekMessageA(&woken, nullptr, WM_NULL, WM_NULL, PM_REMOVE));
    TW_UINT16 twMessage = 0;
    // A WM_NULL built here is not the posted one, so it is treated as the application's own
    // message.
    EXPECT_EQ(ProcessEvent(&twMessage), TWRC_NOTDSEVENT) << "a WM_NULL of the application's";
    EXPECT_EQ(ProcessEvent(&twMessage, &woken), TWRC_DSEVENT);
    EXPECT_EQ(twMessage, MSG_CLOSEDSREQ);
    EXPECT_EQ(TwainState(), kState5);
}

// Worked numbers: a resolution of 150 at 200 percent scale becomes an xResolution of 300. The
// feeder paper source makes pendingTransfers -1.
TEST_F(DsmNotifyTest, AnnouncementCopiesTheDialogsSettingsAndSetsStateSix) {
    ScanDialogSettings settings = {};
    settings.imageType = kImageGray;
    settings.resolution = 150;
    settings.scalePercent = 200;
    settings.area = {0, 0, 1200, 2400};
    settings.paperSource = kPaperFeeder;
    settings.threshold = 99;
    // All tone channels are neutral, so the tone settings add nothing to what is checked.
    for (int c = 0; c < kToneChannels; ++c) {
        SetNeutralLevel(&settings.levels[c]);
        SetIdentityCurve(settings.toneCurves[c].table);
    }
    // Both fields are zeroed first, so the -1 afterwards can only come from the announcement.
    gScanSession.pendingTransfers = 0;
    gScanSession.autoCorrectionHandle = 0;
    // A last argument of 0 leaves the progress window hidden; the next test passes 1 and expects
    // it shown.
    AnnounceTransferReady(&settings, nullptr, 0);
    EXPECT_EQ(TwainState(), kState6);
    EXPECT_EQ(gScanSession.pixelType, TWPT_GRAY);
    EXPECT_EQ(gScanSession.xResolution, 300);
    EXPECT_EQ(gScanSession.imageWidth, 300u);
    EXPECT_EQ(gScanSession.pendingTransfers, -1) << "feeder: as long as originals remain";
    EXPECT_EQ(ProgressVisible(), 0);
    ASSERT_EQ(dsm.Calls().size(), 1u);
    EXPECT_EQ(dsm.Calls()[0].msg, MSG_XFERREADY);
}

// With no dialog settings the negotiated xResolution of 600 is kept. pendingTransfers is still set
// to -1 and the state still moves to 6.
TEST_F(DsmNotifyTest, AnnouncementWithoutSettingsKeepsTheNegotiatedSession) {
    gScanSession.pendingTransfers = 0;
    gScanSession.xResolution = 600;
    AnnounceTransferReady(nullptr, nullptr, 1);
    EXPECT_EQ(gScanSession.xResolution, 600);
    EXPECT_EQ(gScanSession.pendingTransfers, -1);
    EXPECT_EQ(ProgressVisible(), 1);
    EXPECT_EQ(TwainState(), kState6);
}

// Nothing a handler throws unwinds into the application: the call fails
// with TWCC_LOWMEMORY and the next one is served as usual.
void ThrowBadAlloc(const char*) { throw std::bad_alloc(); }
// Both throwers ignore their text. One throws an allocation failure and the other a general
// runtime error.
void ThrowRuntimeError(const char*) { throw std::runtime_error("inside a handler"); }

TEST_F(DsmNotifyTest, AnExceptionInsideAHandlerComesBackAsAFailure) {
    // Each thrower is installed as the trace sink in turn. Both exception kinds must map to the
    // same failure and condition code.
    for (TraceSink sink : {ThrowBadAlloc, ThrowRuntimeError}) {
        SetTraceSink(sink);
        TW_IDENTITY identity = {};
        EXPECT_EQ(DispatchTriplet(&gSource.appIdentity, DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity),
                  TWRC_FAILURE);
        // The sink is removed before the status query, so that query is not failed by the same
        // throw.
        SetTraceSink(nullptr);
        TW_STATUS status = {};
        EXPECT_EQ(DispatchTriplet(&gSource.appIdentity, DG_CONTROL, DAT_STATUS, MSG_GET, &status),
                  TWRC_SUCCESS);
        EXPECT_EQ(status.ConditionCode, TWCC_LOWMEMORY);
        EXPECT_EQ(DispatchTriplet(&gSource.appIdentity, DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity),
                  TWRC_SUCCESS) << "the source serves the next call";
        EXPECT_EQ(identity.Id, 41u);
    }
}

}  // namespace
