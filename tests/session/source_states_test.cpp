// The state machine seen from an application: which triplets each state
// accepts, the codes of refused and unknown triplets, the condition code's
// life, bad input, and event routing without dialogs.
#include <windows.h>

#include <cstring>

#include "session/source_fixture.h"

namespace {

using StatesTest = SourceTest;

// A zeroed buffer large enough for any record a triplet reads or writes.
struct AnyRecord {
    // The buffer is 8-byte aligned so that records holding doubles or pointers can be written into
    // it in place.
    alignas(8) unsigned char bytes[2048];
    AnyRecord() { memset(bytes, 0, sizeof(bytes)); }
};

// One row per refusal: the state to reach, the triplet, and the condition code it must fail with.
struct TripletCase {
    int state;  // 3, 4 or 6: where the source is brought before the call
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
    TW_UINT16 cc;  // expected condition code of the refusal
};

// Lets gtest print a failing row readably, with dat and msg in hex.
std::ostream& operator<<(std::ostream& out, const TripletCase& c) {
    return out << "S" << c.state << " dg " << c.dg << " dat 0x" << std::hex << c.dat << " msg 0x"
               << c.msg << std::dec;
}

// Runs every row of each instantiated table on the ordinary source fixture.
class RefusalTest : public SourceTest, public ::testing::WithParamInterface<TripletCase> {};

TEST_P(RefusalTest, IsRefusedWithItsCodeAndLeavesTheStateAlone) {
    const TripletCase& c = GetParam();
    // States are reached step by step. The freshly loaded source is state 3, an open gives 4, and
    // an enable without UI then gives 6.
    if (c.state >= 4) {
        OpenSource();
    }
    if (c.state >= 6) {
        ASSERT_EQ(app->EnableWithoutUi(), kSuccess);
    }
    AnyRecord record;
    // Failure(c.cc) expects a failed return together with exactly this condition code.
    EXPECT_EQ(app->Call(c.dg, c.dat, c.msg, record.bytes), Failure(c.cc));
    // The state did not move: a triplet of that state still works.
    TW_UINT16 count = 0;
    // Each branch probes the state with a pending-transfers call. In state 3, GET is out of
    // sequence because no application is connected. In state 4, ENDXFER is refused but GET is
    // served. In state 6, RESET is served.
    if (c.state == 3) {
        EXPECT_EQ(app->PendingTransfers(MSG_GET, &count), Failure(TWCC_SEQERROR));
    } else if (c.state == 4) {
        EXPECT_EQ(app->PendingTransfers(MSG_ENDXFER, &count), Failure(TWCC_SEQERROR));
        EXPECT_EQ(app->PendingTransfers(MSG_GET, &count), kSuccess);
    } else {
        EXPECT_EQ(app->PendingTransfers(MSG_RESET, &count), kSuccess);
    }
}

// These triplets are known to the source but sent in the wrong state. Most are refused with
// TWCC_SEQERROR, but the image layout, memory and file transfer rows expect TWCC_BADPROTOCOL.
const TripletCase kWrongState[] = {
    {3, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWCC_SEQERROR},
    {3, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, TWCC_SEQERROR},
    {3, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, TWCC_SEQERROR},
    {3, DG_CONTROL, DAT_CAPABILITY, MSG_GET, TWCC_SEQERROR},
    {3, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, TWCC_SEQERROR},
    {3, DG_CONTROL, DAT_XFERGROUP, MSG_GET, TWCC_SEQERROR},
    {3, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, TWCC_SEQERROR},
    {3, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, TWCC_SEQERROR},
    {3, DG_IMAGE, DAT_PALETTE8, MSG_GET, TWCC_SEQERROR},
    {3, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, TWCC_BADPROTOCOL},
    {4, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, TWCC_SEQERROR},
    {4, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, TWCC_SEQERROR},
    {4, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, TWCC_SEQERROR},
    {4, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, TWCC_SEQERROR},
    {4, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, TWCC_SEQERROR},
    {4, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, TWCC_BADPROTOCOL},
    {4, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, TWCC_BADPROTOCOL},
    {6, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWCC_SEQERROR},
    {6, DG_CONTROL, DAT_CAPABILITY, MSG_SET, TWCC_SEQERROR},
    {6, DG_CONTROL, DAT_CAPABILITY, MSG_RESET, TWCC_SEQERROR},
    {6, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, TWCC_BADPROTOCOL},
    {6, DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET, TWCC_SEQERROR},
};
INSTANTIATE_TEST_SUITE_P(WrongState, RefusalTest, ::testing::ValuesIn(kWrongState));

// All of these are sent in state 4 and refused with TWCC_BADPROTOCOL. They include unknown numbers
// (group 0x20, dat 0x7777 and 0x1FF) and messages not served for a known dat or group.
const TripletCase kNotServed[] = {
    {4, DG_AUDIO, DAT_IDENTITY, MSG_GET, TWCC_BADPROTOCOL},
    {4, 0x20, DAT_STATUS, MSG_GET, TWCC_BADPROTOCOL},
    {4, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, TWCC_BADPROTOCOL},
    {4, DG_CONTROL, DAT_EVENT, MSG_GET, TWCC_BADPROTOCOL},
    {4, DG_CONTROL, 0x7777, MSG_GET, TWCC_BADPROTOCOL},
    {4, DG_CONTROL, DAT_IMAGEINFO, MSG_GET, TWCC_BADPROTOCOL},
    {4, DG_IMAGE, DAT_IDENTITY, MSG_GET, TWCC_BADPROTOCOL},
    {4, DG_CONTROL, DAT_IDENTITY, MSG_SET, TWCC_BADPROTOCOL},
    {4, DG_CONTROL, DAT_STATUS, MSG_SET, TWCC_BADPROTOCOL},
    {4, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, TWCC_BADPROTOCOL},
    {4, DG_CONTROL, DAT_CAPABILITY, MSG_GETFIRST, TWCC_BADPROTOCOL},
    {4, DG_CONTROL, DAT_PENDINGXFERS, MSG_STOPFEEDER, TWCC_BADPROTOCOL},
    {4, DG_CONTROL, DAT_XFERGROUP, MSG_SET, TWCC_BADPROTOCOL},
    {4, DG_CONTROL, DAT_SETUPMEMXFER, MSG_SET, TWCC_BADPROTOCOL},
    {4, DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, TWCC_BADPROTOCOL},
    {4, DG_IMAGE, DAT_PALETTE8, MSG_SET, TWCC_BADPROTOCOL},
    {4, DG_IMAGE, 0x1FF, MSG_GET, TWCC_BADPROTOCOL},
};
INSTANTIATE_TEST_SUITE_P(NotServed, RefusalTest, ::testing::ValuesIn(kNotServed));

struct NullDataCase {
    int state;
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
};

class NullDataTest : public SourceTest, public ::testing::WithParamInterface<NullDataCase> {};

// A null data pointer makes every listed handler fail with TWCC_BADVALUE. This includes the status
// query itself.
TEST_P(NullDataTest, IsABadValueNotACrash) {
    const NullDataCase& c = GetParam();
    if (c.state >= 4) {
        OpenSource();
    }
    if (c.state >= 6) {
        ASSERT_EQ(app->EnableWithoutUi(), kSuccess);
    }
    EXPECT_EQ(app->Call(c.dg, c.dat, c.msg, nullptr), Failure(TWCC_BADVALUE));
}

const NullDataCase kNullData[] = {
    {3, DG_CONTROL, DAT_IDENTITY, MSG_GET},
    {3, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS},
    {4, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS},
    {4, DG_CONTROL, DAT_CAPABILITY, MSG_GET},
    {4, DG_CONTROL, DAT_CAPABILITY, MSG_SET},
    {4, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET},
    {4, DG_CONTROL, DAT_XFERGROUP, MSG_GET},
    {6, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER},
    {6, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET},
    {4, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT},
    {4, DG_CONTROL, DAT_STATUS, MSG_GET},
};
INSTANTIATE_TEST_SUITE_P(Handlers, NullDataTest, ::testing::ValuesIn(kNullData));

// The failed image-info call leaves TWCC_SEQERROR behind. Reading the status returns it and resets
// it, so a second read gives TWCC_SUCCESS.
TEST_F(StatesTest, ConditionCodeIsReportedOnceAndClearedByTheNextCall) {
    OpenSource();
    AnyRecord record;
    ASSERT_EQ(app->Raw(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, record.bytes), TWRC_FAILURE);
    // Both fields are preset to 0xEEEE, which shows that the status query writes the reserved
    // field as 0 too.
    TW_STATUS status = {0xEEEE, 0xEEEE};
    ASSERT_EQ(app->Raw(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
    EXPECT_EQ(status.ConditionCode, TWCC_SEQERROR);
    EXPECT_EQ(status.Reserved, 0);
    EXPECT_EQ(app->Status(), TWCC_SUCCESS) << "read once";

    // Any other call starts with a cleared code.
    ASSERT_EQ(app->Raw(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, record.bytes), TWRC_FAILURE);
    TW_UINT32 group = 0;
    // A successful unrelated call also clears the code left by the failed call before it.
    ASSERT_EQ(app->Raw(DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_SUCCESS);
    EXPECT_EQ(app->Status(), TWCC_SUCCESS);
}

TEST_F(StatesTest, TransferGroupIsTheImageGroup) {
    OpenSource();
    // The 0xDEADBEEF preset shows the record being written on success and left unchanged on each
    // refusal.
    TW_UINT32 group = 0xDEADBEEF;
    EXPECT_EQ(app->Call(DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), kSuccess);
    EXPECT_EQ(group, TW_UINT32(DG_IMAGE));
    // Only the current group can be asked for; the messages TWAIN does not
    // define for it are refused and write nothing.
    for (TW_UINT16 msg : {MSG_GETCURRENT, MSG_GETDEFAULT, MSG_RESET}) {
        group = 0xDEADBEEF;
        EXPECT_EQ(app->Call(DG_CONTROL, DAT_XFERGROUP, msg, &group), Failure(TWCC_BADPROTOCOL)) << msg;
        EXPECT_EQ(group, 0xDEADBEEFu) << msg;
    }
}

// ModalUI is written back as 0 even though TRUE was asked for. The manager sees no call at this
// point.
TEST_F(StatesTest, EnableWithUserInterfaceOpensTheDialogInState5) {
    OpenSource();
    TW_USERINTERFACE ui = {TRUE, TRUE, nullptr};
    EXPECT_EQ(app->Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), kSuccess);
    EXPECT_EQ(ui.ModalUI, 0) << "the dialog is always modeless";
    EXPECT_TRUE(dsm.Calls().empty()) << "nothing is announced before Scan";
    // State 5: enabling again is out of sequence; disabling returns to 4.
    EXPECT_EQ(app->EnableWithoutUi(), Failure(TWCC_SEQERROR));
    EXPECT_EQ(app->Disable(), kSuccess);
    EXPECT_EQ(app->EnableWithoutUi(), kSuccess);
}

// The count is 0xFFFF in states 4 and 6. ENDXFER returns 0 and drops the state to 5, so a second
// ENDXFER is out of sequence and a second Disable fails in state 4.
TEST_F(StatesTest, PendingTransfersBeforeAndDuringTheTransferReadyState) {
    OpenSource();
    TW_UINT16 count = 0;
    EXPECT_EQ(app->PendingTransfers(MSG_GET, &count), kSuccess);
    EXPECT_EQ(count, 0xFFFF) << "state 4 does not know yet";

    ASSERT_EQ(app->EnableWithoutUi(), kSuccess);
    EXPECT_EQ(app->PendingTransfers(MSG_GET, &count), kSuccess);
    EXPECT_EQ(count, 0xFFFF) << "a transfer is pending in state 6, whatever the feeder holds";
    EXPECT_EQ(app->PendingTransfers(MSG_ENDXFER, &count), kSuccess);
    EXPECT_EQ(count, 0);
    // State 5 now: disabling returns to state 4.
    EXPECT_EQ(app->PendingTransfers(MSG_ENDXFER, &count), Failure(TWCC_SEQERROR));
    EXPECT_EQ(app->Disable(), kSuccess);
    EXPECT_EQ(app->Disable(), Failure(TWCC_SEQERROR));
    EXPECT_EQ(app->Close(), kSuccess);
}

// Two originals in the feeder. GET still reports 0xFFFF, and RESET brings the count to 0 before
// disabling.
TEST_F(StatesTest, FeederWithOriginalsReportsMoreToCome) {
    SimulatorConfig feeder({"feeder=chart;chart"});
    EnableSource();
    TW_UINT16 count = 0;
    EXPECT_EQ(app->PendingTransfers(MSG_GET, &count), kSuccess);
    EXPECT_EQ(count, 0xFFFF);
    EXPECT_EQ(app->PendingTransfers(MSG_RESET, &count), kSuccess);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(app->Disable(), kSuccess);
    EXPECT_EQ(app->Close(), kSuccess);
}

// A close straight from state 6 is accepted, and the reopen that follows shows the source reached
// state 3.
TEST_F(StatesTest, CloseIsAcceptedInTheEnabledStates) {
    EnableSource();
    EXPECT_EQ(app->Close(), kSuccess);
    EXPECT_EQ(app->Open(), kSuccess);
}

// With no dialog open, an event is not the source's. twMessage is overwritten with MSG_NULL, and
// the TWCC_SEQERROR from the earlier failure survives the routing call.
TEST_F(StatesTest, EventsWithoutDialogsAreNotTheSourcesAndKeepTheCode) {
    OpenSource();
    AnyRecord record;
    ASSERT_EQ(app->Raw(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, record.bytes), TWRC_FAILURE);
    MSG message = {};
    message.message = WM_MOUSEMOVE;
    TW_UINT16 twMessage = 0x7777;
    EXPECT_EQ(app->ProcessEvent(&message, &twMessage), TWRC_NOTDSEVENT);
    EXPECT_EQ(twMessage, MSG_NULL);
    EXPECT_EQ(app->Status(), TWCC_SEQERROR) << "event routing leaves the code alone";
    // Only DG_CONTROL / DAT_EVENT carries an event: another triplet with the
    // message is refused and its record left alone.
    TW_EVENT event = {&message, 0x7777};
    EXPECT_EQ(app->Raw(DG_IMAGE, DAT_PALETTE8, MSG_PROCESSEVENT, &event), TWRC_FAILURE);
    EXPECT_EQ(app->Status(), TWCC_BADPROTOCOL);
    EXPECT_EQ(event.TWMessage, 0x7777);
}

}  // namespace
