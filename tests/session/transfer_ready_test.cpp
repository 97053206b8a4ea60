// How the application learns that an image is ready: the source's call of
// DSM_Entry seen by the recording source manager, and the notice handed
// over through the application's event loop when the manager refuses it.
#include <windows.h>

#include <cstring>

#include "session/source_fixture.h"

namespace {

bool gInsideEnable = false;

int WINAPI NoteWhetherInsideEnable(const RecordedDsmCall*) { return gInsideEnable ? 1 : 2; }

// Takes every message waiting in this thread's queue.
std::vector<MSG> DrainQueue() {
    std::vector<MSG> taken;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) taken.push_back(message);
    return taken;
}

class TransferReadyTest : public SourceTest {
protected:
    void SetUp() override {
        SourceTest::SetUp();
        DrainQueue();
    }
    void TearDown() override {
        dsm.SetHook(nullptr);
        SourceTest::TearDown();
    }
};

TEST_F(TransferReadyTest, TransferReadyReachesTheManagerBeforeEnableReturns) {
    OpenSource();
    dsm.SetHook(NoteWhetherInsideEnable);
    gInsideEnable = true;
    Outcome enabled = app->EnableWithoutUi();
    gInsideEnable = false;
    ASSERT_EQ(enabled, kSuccess);

    std::vector<RecordedDsmCall> calls = dsm.Calls();
    ASSERT_EQ(calls.size(), 1u);
    const RecordedDsmCall& call = calls[0];
    EXPECT_EQ(call.hookResult, 1) << "MSG_XFERREADY arrived after MSG_ENABLEDS returned";
    EXPECT_EQ(call.dg, TW_UINT32(DG_CONTROL));
    EXPECT_EQ(call.dat, DAT_NULL);
    EXPECT_EQ(call.msg, MSG_XFERREADY);
    EXPECT_TRUE(call.dataWasNull);
    EXPECT_EQ(call.origin.Id, kSourceId);
    EXPECT_STREQ(call.origin.ProductName, "Veltrac Orvane K240 Scanner");
    EXPECT_EQ(call.dest.Id, app->identity().Id);
    EXPECT_STREQ(call.dest.ProductName, app->identity().ProductName);

    // The manager took the notice: the event loop has nothing to collect.
    MSG message = {};
    message.message = WM_TIMER;
    TW_UINT16 twMessage = 0x7777;
    EXPECT_EQ(app->ProcessEvent(&message, &twMessage), TWRC_NOTDSEVENT);
    EXPECT_EQ(twMessage, MSG_NULL);
    // State 6: the transfer may end.
    EXPECT_EQ(app->PendingTransfers(MSG_ENDXFER), kSuccess);
}

// A manager that does not know the source (another one loaded it) refuses
// the call; the application then collects the notice from its event loop.
TEST_F(TransferReadyTest, RefusedNoticeIsHandedOverAtTheNextEvent) {
    dsm.Reset(TWRC_FAILURE);
    OpenSource();
    ASSERT_EQ(app->EnableWithoutUi(), kSuccess);
    ASSERT_EQ(dsm.Calls().size(), 1u) << "the manager is still asked first";

    std::vector<MSG> queued = DrainQueue();
    ASSERT_EQ(queued.size(), 1u) << "the application's loop was not woken";
    MSG woken = queued[0];
    EXPECT_EQ(woken.message, UINT(WM_NULL));
    TW_UINT16 twMessage = 0;
    EXPECT_EQ(app->ProcessEvent(&woken, &twMessage), TWRC_DSEVENT);
    EXPECT_EQ(twMessage, MSG_XFERREADY);
    EXPECT_EQ(app->Status(), TWCC_SUCCESS);
    // Handed over once.
    EXPECT_EQ(app->ProcessEvent(&woken, &twMessage), TWRC_NOTDSEVENT);
    EXPECT_EQ(twMessage, MSG_NULL);
    EXPECT_EQ(app->PendingTransfers(MSG_RESET), kSuccess);
}

TEST_F(TransferReadyTest, WakeUpGoesToTheApplicationsWindowWhenItGaveOne) {
    HWND window = CreateWindowA("STATIC", "application", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    dsm.Reset(TWRC_FAILURE);
    OpenSource();
    TW_USERINTERFACE ui = {FALSE, FALSE, window};
    ASSERT_EQ(app->Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), kSuccess);

    MSG woken = {};
    ASSERT_TRUE(PeekMessageA(&woken, window, WM_NULL, WM_NULL, PM_REMOVE));
    TW_UINT16 twMessage = 0;
    EXPECT_EQ(app->ProcessEvent(&woken, &twMessage), TWRC_DSEVENT);
    EXPECT_EQ(twMessage, MSG_XFERREADY);
    DestroyWindow(window);
}

// The application's own messages already queued before the wake-up (and a
// WM_NULL of its own) are its own: the notice comes with the wake-up only.
TEST_F(TransferReadyTest, PendingNoticeComesOnlyWithItsWakeUp) {
    dsm.Reset(TWRC_FAILURE);
    OpenSource();
    PostThreadMessageA(GetCurrentThreadId(), WM_APP + 5, 11, 22);
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    ASSERT_EQ(app->EnableWithoutUi(), kSuccess);

    std::vector<MSG> queued = DrainQueue();
    ASSERT_EQ(queued.size(), 3u);
    TW_UINT16 twMessage = 0x7777;
    EXPECT_EQ(app->ProcessEvent(&queued[0], &twMessage), TWRC_NOTDSEVENT);
    EXPECT_EQ(twMessage, MSG_NULL);
    EXPECT_EQ(queued[0].message, UINT(WM_APP + 5)) << "the application's message is its own";
    EXPECT_EQ(app->ProcessEvent(&queued[1], &twMessage), TWRC_NOTDSEVENT);
    EXPECT_EQ(twMessage, MSG_NULL);
    MSG paint = {};
    paint.message = WM_PAINT;
    EXPECT_EQ(app->ProcessEvent(&paint, &twMessage), TWRC_NOTDSEVENT);
    EXPECT_EQ(twMessage, MSG_NULL);
    EXPECT_EQ(app->ProcessEvent(&queued[2], &twMessage), TWRC_DSEVENT);
    EXPECT_EQ(twMessage, MSG_XFERREADY);
}

TEST_F(TransferReadyTest, DisablingDropsANoticeNotYetCollected) {
    dsm.Reset(TWRC_FAILURE);
    OpenSource();
    ASSERT_EQ(app->EnableWithoutUi(), kSuccess);
    ASSERT_EQ(app->PendingTransfers(MSG_RESET), kSuccess);
    ASSERT_EQ(app->Disable(), kSuccess);
    MSG other = {};
    other.message = WM_PAINT;
    TW_UINT16 twMessage = 0;
    EXPECT_EQ(app->ProcessEvent(&other, &twMessage), TWRC_NOTDSEVENT);
    EXPECT_EQ(twMessage, MSG_NULL);
}

TEST_F(TransferReadyTest, EveryEnableAnnouncesAgain) {
    OpenSource();
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(app->EnableWithoutUi(), kSuccess) << round;
        ASSERT_EQ(app->PendingTransfers(MSG_ENDXFER), kSuccess) << round;
        ASSERT_EQ(app->Disable(), kSuccess) << round;
    }
    EXPECT_EQ(dsm.Calls().size(), 3u);
}

}  // namespace
