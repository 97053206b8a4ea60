// The device link against the scanner simulator: open and close, command
// retries and give-ups with their message boxes, the feeder tests, the start
// of a scan's device session and its abort. The link's code is linked in;
// the simulator is the real DevPortLib.dll beside the test.
#include <gtest/gtest.h>

#include <windows.h>

#include "device/device_link.h"
#include "device/filter_binding.h"
#include "device/scan_job_marks.h"
#include "device_simulator.h"
#include "expected_messages.h"
#include "settings/source_module.h"
#include "support/message_box_answerer.h"

namespace {

using Trace = std::vector<std::string>;

// One message box a test expects: its text, and whether it offers OK and Cancel rather than OK
// alone.
struct ExpectedBox {
    const char* text;
    bool okCancel;
};

// Matches the boxes in the order they were shown. The count is asserted first, so a wrong count
// returns from this helper before any box is indexed; the failure is still recorded on the test,
// which goes on running.
void ExpectBoxes(const std::vector<SeenMessageBox>& seen, const std::vector<ExpectedBox>& expected)
{
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        // Labels any failure below with the index of the box, since several boxes in one case
        // often carry the same text.
        SCOPED_TRACE("message box " + std::to_string(i));
        EXPECT_EQ(seen[i].caption, kCaption);
        EXPECT_EQ(seen[i].text, expected[i].text);
        // The button order matters: an OK/Cancel box must list OK before Cancel.
        std::vector<int> buttons = expected[i].okCancel ? std::vector<int>{IDOK, IDCANCEL} : std::vector<int>{IDOK};
        EXPECT_EQ(seen[i].buttons, buttons);
        EXPECT_FALSE(seen[i].owned);
        EXPECT_TRUE(seen[i].exclamationIcon);
    }
}

// Each test gets its own simulator folder and box answerer. SetUp and TearDown bracket the link's
// process-wide state, so one test's open link, loaded library or cancelled mark cannot leak into
// the next.
class DeviceLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test program stands in for the data source module: its folder
        // holds the companions and it carries the source's string table.
        SetSourceModule(GetModuleHandleA(nullptr));
        // The open depends on the filter library: without it, OpenDeviceLink returns 0 and sends
        // nothing (see WithoutTheFilterLibraryTheOpenFailsSilently).
        ASSERT_TRUE(LoadFilterLibrary());
        // The cancelled mark outlives a test, and CancelAtTheDeviceMarksTheScanCancelled sets it,
        // so it is cleared before each test.
        ClearDeviceCancelledScan();
    }

    void TearDown() override
    {
        // Tests that leave the link open or locked, such as the feeder cases, are closed here so
        // the next test starts with flags 0.
        CloseDeviceLink();
        ReleaseFilterLibrary();
        // Take drains the recorded boxes, so every test must take the boxes it provoked; any left
        // over fail here.
        EXPECT_TRUE(boxes.Take().empty()) << "unexpected message box";
    }

    DeviceSimulator sim;
    MessageBoxAnswerer boxes;
};

TEST_F(DeviceLinkTest, OpensAndClosesTheDevice)
{
    sim.Configure({});
    // 1 is the link's success value for open and close; 0 means the open failed.
    ASSERT_EQ(OpenDeviceLink(), 1);
    EXPECT_EQ(DeviceLinkFlags(), kLinkOpened);
    EXPECT_EQ(DeviceBandBudget(), 262144u);
    // The link keeps the filter library's zoomAndDelBack entry, so the device and filter bindings
    // must come from the same loaded library.
    EXPECT_EQ(DeviceZoomEntry(), FilterEntries().zoomAndDelBack);
    EXPECT_EQ(OpenDeviceLink(), 1);  // already open: no second operation 1
    EXPECT_EQ(CloseDeviceLink(), 1);
    EXPECT_EQ(DeviceLinkFlags(), 0);
    EXPECT_EQ(CloseDeviceLink(), 1);  // already closed: nothing sent
    // Only one op1 and one op2 reach the simulator across the two opens and the two closes, so
    // repeated calls are ignored by state.
    EXPECT_EQ(sim.Trace(), (Trace{"op1", "op2"}));
}

// A device that is already open when the link tries its operation 1 is treated as opened. The log
// then shows the test's own successful op1 followed by the link's failed one.
TEST_F(DeviceLinkTest, ADeviceAlreadyOpenCountsAsOpened)
{
    sim.Configure({});
    // Holding the library open in this process makes the link's operation 1
    // answer 0x800704DF.
    HMODULE library = LoadLibraryA("DevPortLib.dll");
    ASSERT_NE(library, nullptr);
    auto sti = reinterpret_cast<StiCommandProc>(GetProcAddress(library, "StiCommand"));
    ASSERT_NE(sti, nullptr);
    // Opens the device through the simulator directly from this process; this is the first op1 in
    // the trace.
    ASSERT_EQ(sti(kStiOpen, reinterpret_cast<intptr_t>("Veltrac Orvane K240 Scanner")), 0);

    EXPECT_EQ(OpenDeviceLink(), 1);
    EXPECT_EQ(DeviceLinkFlags(), kLinkOpened);
    // The link is closed before the test's library handle is released, so op2 comes from the
    // link's close.
    CloseDeviceLink();
    FreeLibrary(library);
    EXPECT_EQ(sim.Trace(), (Trace{"op1", "op1!", "op2"}));
}

// A failed open shows the power-off box, leaves the flags at 0 and blocks nothing. Configure
// starts a fresh log, so the retry's trace holds only its own op1.
TEST_F(DeviceLinkTest, AnAbsentDeviceFailsTheOpenWithTheDeviceMessage)
{
    sim.Configure({"present=0"});
    EXPECT_EQ(OpenDeviceLink(), 0);
    ExpectBoxes(boxes.Take(), {{kPowerOff, false}});
    EXPECT_EQ(DeviceLinkFlags(), 0);
    EXPECT_EQ(sim.Trace(), (Trace{"op1!"}));

    sim.Configure({"present=1"});
    EXPECT_EQ(OpenDeviceLink(), 1);
    EXPECT_EQ(sim.Trace(), (Trace{"op1"}));
}

TEST_F(DeviceLinkTest, WithoutTheFilterLibraryTheOpenFailsSilently)
{
    sim.Configure({});
    ReleaseFilterLibrary();
    // Releasing the library nulls the bound entries, and the open checks them before it talks to
    // the device.
    EXPECT_EQ(FilterEntries().zoomAndDelBack, nullptr);
    EXPECT_EQ(OpenDeviceLink(), 0);
    EXPECT_TRUE(sim.Trace().empty());
    ASSERT_TRUE(LoadFilterLibrary());
    EXPECT_EQ(OpenDeviceLink(), 1);
}

// Every entry must resolve from the loaded library. Release clears them, and a second release with
// nothing loaded must not fail.
TEST_F(DeviceLinkTest, TheFilterLibraryEntriesAreBound)
{
    const FilterBinding& entries = FilterEntries();
    EXPECT_NE(entries.create, nullptr);
    EXPECT_NE(entries.run, nullptr);
    EXPECT_NE(entries.release, nullptr);
    EXPECT_NE(entries.zoomAndDelBack, nullptr);
    EXPECT_NE(entries.fullToGray, nullptr);
    EXPECT_NE(entries.noiseReduction, nullptr);
    EXPECT_NE(entries.processNie, nullptr);
    ReleaseFilterLibrary();
    EXPECT_EQ(FilterEntries().run, nullptr);
    ReleaseFilterLibrary();  // twice is harmless
}

// ShowDeviceError, one row per status and sense.
struct DeviceErrorCase {
    const char* name;
    int status;
    int32_t sense;
    // A nonzero value is queued with boxes.Answer before the call.
    int press;  // 0: the box is left to its default
    // -1 gives up, 1 retries after the user's OK, 0 means the status was good.
    int result;
    std::vector<ExpectedBox> boxes;
    // Whether ShowDeviceError set the mark that DeviceCancelledScan reads.
    bool cancelled;
};

class ShowDeviceErrorTest : public DeviceLinkTest, public ::testing::WithParamInterface<DeviceErrorCase> {};

TEST_P(ShowDeviceErrorTest, ShowsTheMessageAndAnswers)
{
    const DeviceErrorCase& c = GetParam();
    if (c.press) boxes.Answer(c.press);
    EXPECT_EQ(ShowDeviceError(c.status, c.sense), c.result);
    ExpectBoxes(boxes.Take(), c.boxes);
    EXPECT_EQ(DeviceCancelledScan(), c.cancelled);
}

// Going by the rows, a sense of -1 gives the power-off box whatever the status. The 0x60000 sense
// cancels silently. Status 0 returns 0 without a box even with the Jam row's sense. Statuses 0x18
// and 8 give the in-use box. OK on an OK/Cancel box returns 1, and Cancel returns -1. The jam box
// offers only OK and still returns -1. Any other sense or status falls back to the power-off box.
const DeviceErrorCase kDeviceErrorCases[] = {
    {"LibraryFailure", kNoDeviceStatus, -1, 0, -1, {{kPowerOff, false}}, false},
    {"LibraryFailureWithStatus", 2, -1, 0, -1, {{kPowerOff, false}}, false},
    {"CancelledAtDevice", kNoDeviceStatus, 0x60000, 0, -1, {}, true},
    {"CancelledAtDeviceWithStatus", 2, 0x60000, 0, -1, {}, true},
    {"GoodStatus", 0, 0x25300, 0, 0, {}, false},
    {"Busy", 0x18, 0, 0, -1, {{kInUse, false}}, false},
    {"ConditionMetMeansInUse", 8, 0x18000, 0, -1, {{kInUse, false}}, false},
    {"CoverOpenOk", 2, 0x18000, IDOK, 1, {{kCoverOpen, true}}, false},
    {"CoverOpenCancel", 2, 0x18000, IDCANCEL, -1, {{kCoverOpen, true}}, false},
    {"CoverOpen1Ok", 2, 0x18001, IDOK, 1, {{kCoverOpen, true}}, false},
    {"CoverOpen2Ok", kNoDeviceStatus, 0x18002, IDOK, 1, {{kCoverOpen, true}}, false},
    {"NoOriginalOk", kNoDeviceStatus, 0x23A00, IDOK, 1, {{kNoOriginal, true}}, false},
    {"NoOriginalCancel", 2, 0x23A00, IDCANCEL, -1, {{kNoOriginal, true}}, false},
    {"Jam", 2, 0x25300, IDOK, -1, {{kJam, false}}, false},
    {"OtherSense", 2, 0x44400, 0, -1, {{kPowerOff, false}}, false},
    {"NoSense", 2, 0, 0, -1, {{kPowerOff, false}}, false},
    {"OtherStatus", 4, 0x52000, 0, -1, {{kPowerOff, false}}, false},
};

// The generator names each instance by its name field, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Table, ShowDeviceErrorTest, ::testing::ValuesIn(kDeviceErrorCases),
                         [](const ::testing::TestParamInfo<DeviceErrorCase>& info) { return info.param.name; });

TEST_F(DeviceLinkTest, CheckReadStatusAcceptsWhatTheScanCanLiveWith)
{
    struct Row {
        int status;
        int32_t sense;
        int result;
    };
    // Status 0 and 8 pass with any sense shown. Status 4 and 0x18 fail without a box. Status 2
    // passes only with the senses listed here.
    const Row rows[] = {
        {0, 0x44400, 1}, {8, 0, 1},       {4, 0, 0},       {0x18, 0, 0},       {2, 0, 1},
        {2, 0x18000, 1}, {2, 0x18001, 1}, {2, 0x18002, 1}, {2, 0x23A00, 1},    {2, 0x25300, 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CheckReadStatus(row.status, row.sense), row.result)
            << "status " << row.status << " sense " << std::hex << row.sense;
    }

    // Any other sense ends the scan: the device is released.
    sim.Configure({});
    // The device is locked first so that the release path has something to undo.
    ASSERT_EQ(PrepareDevice(0), kDeviceOk);
    // Discards the log so far, so the next Trace holds only what CheckReadStatus sent.
    sim.Trace();
    EXPECT_EQ(CheckReadStatus(2, 0x44400), 0);
    EXPECT_EQ(DeviceLinkFlags(), 0);
    // Refusing the sense releases the device with the same sequence PrepareDevice uses when it
    // gives up (kGiveUp).
    EXPECT_EQ(sim.Trace(), (Trace{"4C80", "op5", "op5", "op2"}));
}

// A fault on the session command (0x4F), the first command block of a glass
// scan, met by PrepareDevice through SendDeviceCommand.
struct CommandFaultCase {
    const char* name;
    // Simulator configuration lines; fault=kind@n with fault_count sets which command fails and
    // how often.
    std::vector<std::string> config;
    // Answers queued in order, one per box expected.
    std::vector<int> presses;
    int result;
    std::vector<ExpectedBox> boxes;
    Trace trace;  // after the lock and ready test
};

// The release PrepareDevice sends after giving up: command 4C with first data byte 80, op5 twice,
// then op2 to close the link.
const Trace kGiveUp = {"4C80", "op5", "op5", "op2"};

// Takes a by value so it can append to the copy and return it.
Trace Concat(Trace a, const Trace& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CommandFaultTest : public DeviceLinkTest, public ::testing::WithParamInterface<CommandFaultCase> {};

TEST_P(CommandFaultTest, RetriesOrGivesUp)
{
    const CommandFaultCase& c = GetParam();
    sim.Configure(c.config);
    for (int press : c.presses) boxes.Answer(press);
    EXPECT_EQ(PrepareDevice(0), c.result);
    ExpectBoxes(boxes.Take(), c.boxes);
    // Every case starts with the open, the lock and the ready test before the session command.
    EXPECT_EQ(sim.Trace(), Concat({"op1", "op4", "op3"}, c.trace));
    // Success leaves the device held (opened and locked). Any failure leaves flags 0, because the
    // give-up path closes the link.
    EXPECT_EQ(DeviceLinkFlags(), c.result == kDeviceOk ? kLinkOpened | kLinkLocked : 0);
}

// Each failed 4F is followed by two op7 calls and then, after OK, by a resent 4F. With
// fault_count=2 it fails twice, so two boxes and two presses are needed. The power-off case reads
// op7 only once before giving up. A cancel at the device gives up with no box.
const CommandFaultCase kCommandFaultCases[] = {
    {"CoverOpenThenOkRetries", {"fault=cover_open@1"}, {IDOK}, kDeviceOk, {{kCoverOpen, true}},
     {"4F!", "op7", "op7", "4F", "op7"}},
    {"CoverOpenTwiceThenOk", {"fault=cover_open@1", "fault_count=2"}, {IDOK, IDOK}, kDeviceOk,
     {{kCoverOpen, true}, {kCoverOpen, true}}, {"4F!", "op7", "op7", "4F!", "op7", "op7", "4F", "op7"}},
    {"CoverOpenThenCancelGivesUp", {"fault=cover_open@1"}, {IDCANCEL}, kDeviceFailure, {{kCoverOpen, true}},
     Concat({"4F!", "op7", "op7"}, kGiveUp)},
    {"NoOriginalThenOkRetries", {"fault=no_original@1"}, {IDOK}, kDeviceOk, {{kNoOriginal, true}},
     {"4F!", "op7", "op7", "4F", "op7"}},
    {"JamGivesUp", {"fault=jam@1"}, {IDOK}, kDeviceFailure, {{kJam, false}}, Concat({"4F!", "op7", "op7"}, kGiveUp)},
    {"BusyGivesUp", {"fault=busy@1"}, {IDOK}, kDeviceFailure, {{kInUse, false}},
     Concat({"4F!", "op7", "op7"}, kGiveUp)},
    // Status 0: one message, no retry; PrepareDevice then releases the device.
    {"LibraryFailureGivesUpOnce", {"fault=power_off@1"}, {IDOK}, kDeviceFailure, {{kPowerOff, false}},
     Concat({"4F!", "op7"}, kGiveUp)},
    {"CancelAtDeviceGivesUpSilently", {"fault=cancel@1"}, {}, kDeviceFailure, {},
     Concat({"4F!", "op7", "op7"}, kGiveUp)},
};

INSTANTIATE_TEST_SUITE_P(Table, CommandFaultTest, ::testing::ValuesIn(kCommandFaultCases),
                         [](const ::testing::TestParamInfo<CommandFaultCase>& info) { return info.param.name; });

TEST_F(DeviceLinkTest, CancelAtTheDeviceMarksTheScanCancelled)
{
    sim.Configure({"fault=cancel@1"});
    EXPECT_EQ(PrepareDevice(0), kDeviceFailure);
    // The mark survives the failed PrepareDevice; SetUp clears it for the next test.
    EXPECT_TRUE(DeviceCancelledScan());
}

TEST_F(DeviceLinkTest, SendDeviceCommandFillsTheBlockHeader)
{
    sim.Configure({"feeder=chart"});
    ASSERT_EQ(OpenDeviceLink(), 1);
    DeviceCommandBlock block{};
    // Fill values that differ from every expected result, so the checks below prove
    // SendDeviceCommand wrote each header field.
    block.zero = 0xAA;
    block.status = 0xFF;
    block.status2 = 0xFF;
    memset(block.returned, 0xEE, sizeof block.returned);
    block.direction = kDirectionNone;
    EXPECT_EQ(SendDeviceCommand(kOpStatusQuery, &block), kDeviceOk);
    EXPECT_EQ(block.zero, 0);
    EXPECT_EQ(block.opcode, kOpStatusQuery);
    EXPECT_EQ(block.status, 0);
    // With feeder=chart the status query reports the feeder loaded in status2.
    EXPECT_EQ(block.status2, kStatus2FeederLoaded);
    EXPECT_EQ(sim.Trace(), (Trace{"op1", "42", "op7"}));
}

TEST_F(DeviceLinkTest, ALibraryFailureWithoutStatusIsShownOnceAndNotRetried)
{
    // The fault stays armed for five calls, but the trace shows one failed 42, so no retry
    // happens. The link stays open, because SendDeviceCommand alone does not run the give-up
    // release.
    sim.Configure({"fault=power_off@1", "fault_count=5"});
    ASSERT_EQ(OpenDeviceLink(), 1);
    DeviceCommandBlock block{};
    block.direction = kDirectionNone;
    EXPECT_EQ(SendDeviceCommand(kOpStatusQuery, &block), kDeviceFailure);
    ExpectBoxes(boxes.Take(), {{kPowerOff, false}});
    EXPECT_EQ(sim.Trace(), (Trace{"op1", "42!", "op7"}));
    EXPECT_EQ(DeviceLinkFlags(), kLinkOpened);
}

TEST_F(DeviceLinkTest, PrepareDeviceFromTheFeeder)
{
    sim.Configure({"feeder=chart"});
    EXPECT_EQ(PrepareDevice(1), kDeviceOk);
    EXPECT_EQ(DeviceLinkFlags(), kLinkOpened | kLinkLocked);
    // With the argument 1, a status query (42, op7) runs between the ready test and the session
    // command.
    EXPECT_EQ(sim.Trace(), (Trace{"op1", "op4", "op3", "42", "op7", "4F", "op7"}));

    // A second job step on the held device neither reopens nor relocks.
    EXPECT_EQ(PrepareDevice(0), kDeviceOk);
    // The held device goes straight to the ready test: no op1 and no op4.
    EXPECT_EQ(sim.Trace(), (Trace{"op3", "4F", "op7"}));
}

// The caller's work during the settle wait runs once the lock is taken and
// before the next command; a device already locked is not waited for, and a
// failed lock waits for nothing either.
Trace* gSettleTrace = nullptr;
// RecordSettle takes no arguments, so the trace slot and the simulator reach it through these
// globals.
DeviceSimulator* gSettleSim = nullptr;
int gSettleCalls = 0;

// Takes a snapshot of the log at the moment the settle work runs, to show where it falls among the
// device calls.
void RecordSettle()
{
    ++gSettleCalls;
    *gSettleTrace = gSettleSim->Trace();
}

TEST_F(DeviceLinkTest, SettleWorkRunsBetweenTheLockAndTheNextCommand)
{
    Trace seen;
    gSettleTrace = &seen;
    gSettleSim = &sim;
    gSettleCalls = 0;
    SetSettleWork(RecordSettle);
    sim.Configure({});
    EXPECT_EQ(PrepareDevice(0), kDeviceOk);
    EXPECT_EQ(gSettleCalls, 1);
    // At that moment only the open and the lock had been logged, so the work runs after op4 and
    // before op3.
    EXPECT_EQ(seen, (Trace{"op1", "op4"}));
    EXPECT_EQ(sim.Trace(), (Trace{"op3", "4F", "op7"}));
    EXPECT_EQ(PrepareDevice(0), kDeviceOk);
    // The second PrepareDevice finds the device locked and does not wait again.
    EXPECT_EQ(gSettleCalls, 1);
    CloseDeviceLink();
    sim.Trace();

    sim.Configure({"fault=op4_fail@1"});
    EXPECT_EQ(PrepareDevice(0), kDeviceFailure);
    ExpectBoxes(boxes.Take(), {{kPowerOff, false}});
    // A failed lock does not run the settle work.
    EXPECT_EQ(gSettleCalls, 1);
    // seen is a local, so the hook is cleared before later tests could call through a dangling
    // pointer.
    SetSettleWork(nullptr);
}

TEST_F(DeviceLinkTest, PrepareDeviceWithAnEmptyFeederAsksThenGivesUp)
{
    sim.Configure({});
    // OK asks for a second query and Cancel ends the attempt; the trace shows two status queries,
    // then the give-up release.
    boxes.Answer({IDOK, IDCANCEL});
    EXPECT_EQ(PrepareDevice(1), kDeviceFailure);
    ExpectBoxes(boxes.Take(), {{kNoOriginal, true}, {kNoOriginal, true}});
    EXPECT_EQ(sim.Trace(), Concat({"op1", "op4", "op3", "42", "op7", "42", "op7"}, kGiveUp));
    EXPECT_EQ(DeviceLinkFlags(), 0);
}

TEST_F(DeviceLinkTest, PrepareDeviceWhenTheLockFails)
{
    sim.Configure({"fault=op4_fail@1"});
    EXPECT_EQ(PrepareDevice(0), kDeviceFailure);
    ExpectBoxes(boxes.Take(), {{kPowerOff, false}});
    // A failed lock shows the power-off box and reads op7 once. No release follows, so the link
    // stays opened but not locked.
    EXPECT_EQ(sim.Trace(), (Trace{"op1", "op4!", "op7"}));
    EXPECT_EQ(DeviceLinkFlags(), kLinkOpened);
}

TEST_F(DeviceLinkTest, PrepareDeviceWithoutADevice)
{
    sim.Configure({"present=0"});
    EXPECT_EQ(PrepareDevice(0), kDeviceFailure);
    ExpectBoxes(boxes.Take(), {{kPowerOff, false}});
    EXPECT_EQ(sim.Trace(), (Trace{"op1!"}));
}

// CheckFeederLoaded on a closed link (it opens the link and leaves it open).
struct FeederCase {
    const char* name;
    std::vector<std::string> config;
    // Passed to CheckFeederLoaded; 0 keeps it from showing the retry boxes.
    int interactive;
    std::vector<int> presses;
    int result;
    std::vector<ExpectedBox> boxes;
    Trace trace;  // after the open
};

class CheckFeederTest : public DeviceLinkTest, public ::testing::WithParamInterface<FeederCase> {};

TEST_P(CheckFeederTest, Answers)
{
    const FeederCase& c = GetParam();
    sim.Configure(c.config);
    for (int press : c.presses) boxes.Answer(press);
    EXPECT_EQ(CheckFeederLoaded(c.interactive), c.result);
    ExpectBoxes(boxes.Take(), c.boxes);
    EXPECT_EQ(sim.Trace(), Concat({"op1"}, c.trace));
    // Every case ends with the link opened and not locked, whatever the answer.
    EXPECT_EQ(DeviceLinkFlags(), kLinkOpened);
}

// Quiet calls show no box and answer 0 on any fault. A quiet no_original stops after the failed 42
// without reading op7. Busy is reported on a 42 that the simulator logs as succeeding, with no op7
// after it. Jam and power-off give up after one op7.
const FeederCase kFeederCases[] = {
    {"LoadedQuiet", {"feeder=chart"}, 0, {}, 1, {}, {"42", "op7"}},
    {"EmptyQuiet", {}, 0, {}, 0, {}, {"42", "op7"}},
    {"EmptyAsksUntilCancel", {}, 1, {IDOK, IDCANCEL}, 0, {{kNoOriginal, true}, {kNoOriginal, true}},
     {"42", "op7", "42", "op7"}},
    {"NoOriginalThenOkFindsOriginals", {"feeder=chart", "fault=no_original@1"}, 1, {IDOK}, 1,
     {{kNoOriginal, true}}, {"42!", "op7", "42", "op7"}},
    {"NoOriginalQuiet", {"feeder=chart", "fault=no_original@1"}, 0, {}, 0, {}, {"42!"}},
    {"CoverOpenThenOk", {"feeder=chart", "fault=cover_open@1"}, 1, {IDOK}, 1, {{kCoverOpen, true}},
     {"42!", "op7", "42", "op7"}},
    {"BusyShowsInUse", {"feeder=chart", "fault=busy@1"}, 1, {}, 0, {{kInUse, false}}, {"42"}},
    {"BusyQuiet", {"feeder=chart", "fault=busy@1"}, 0, {}, 0, {}, {"42"}},
    {"JamGivesUp", {"feeder=chart", "fault=jam@1"}, 1, {}, 0, {{kJam, false}}, {"42!", "op7"}},
    {"LibraryFailure", {"feeder=chart", "fault=power_off@1"}, 1, {}, 0, {{kPowerOff, false}}, {"42!", "op7"}},
};

INSTANTIATE_TEST_SUITE_P(Table, CheckFeederTest, ::testing::ValuesIn(kFeederCases),
                         [](const ::testing::TestParamInfo<FeederCase>& info) { return info.param.name; });

TEST_F(DeviceLinkTest, CheckFeederLoadedWithoutADevice)
{
    sim.Configure({"present=0", "feeder=chart"});
    EXPECT_EQ(CheckFeederLoaded(0), 0);
    // Without a device the power-off box appears even on a quiet call, because it comes from the
    // open.
    ExpectBoxes(boxes.Take(), {{kPowerOff, false}});
}

// On a closed link the query opens, brackets the status query with op8 and op9, then closes,
// leaving flags 0. An empty feeder answers 0 with the same calls, and an absent device fails at
// op1 with the power-off box.
TEST_F(DeviceLinkTest, QueryFeederLoadedTakesTheStatusLockAndCloses)
{
    sim.Configure({"feeder=chart"});
    EXPECT_EQ(QueryFeederLoaded(), 1);
    EXPECT_EQ(sim.Trace(), (Trace{"op1", "op8", "42", "op7", "op9", "op2"}));
    EXPECT_EQ(DeviceLinkFlags(), 0);

    sim.Configure({});
    EXPECT_EQ(QueryFeederLoaded(), 0);
    EXPECT_EQ(sim.Trace(), (Trace{"op1", "op8", "42", "op7", "op9", "op2"}));

    sim.Configure({"present=0"});
    EXPECT_EQ(QueryFeederLoaded(), 0);
    ExpectBoxes(boxes.Take(), {{kPowerOff, false}});
    EXPECT_EQ(sim.Trace(), (Trace{"op1!"}));
}

// With a scan holding the device, only the status query is sent, and the open and lock are left to
// the scan.
TEST_F(DeviceLinkTest, QueryFeederLoadedLeavesAScanItsDevice)
{
    sim.Configure({"feeder=chart"});
    ASSERT_EQ(PrepareDevice(1), kDeviceOk);
    sim.Trace();
    EXPECT_EQ(QueryFeederLoaded(), 1);
    EXPECT_EQ(sim.Trace(), (Trace{"42", "op7"}));
    EXPECT_EQ(DeviceLinkFlags(), kLinkOpened | kLinkLocked);
}

// AbortScan returns 1 in every state shown. A closed link sends nothing, an open link is only
// closed, and a locked one is reset and released. With the argument 0 the reset's first data byte
// is 00, where the give-up path sends 80.
TEST_F(DeviceLinkTest, AbortScanReleasesTheDevice)
{
    sim.Configure({});
    EXPECT_EQ(AbortScan(1), 1);  // closed link: nothing to do
    EXPECT_TRUE(sim.Trace().empty());

    ASSERT_EQ(OpenDeviceLink(), 1);
    EXPECT_EQ(AbortScan(1), 1);  // open, not locked: only closed
    EXPECT_EQ(sim.Trace(), (Trace{"op1", "op2"}));

    ASSERT_EQ(PrepareDevice(0), kDeviceOk);
    sim.Trace();
    EXPECT_EQ(AbortScan(0), 1);
    EXPECT_EQ(sim.Trace(), (Trace{"4C00", "op5", "op5", "op2"}));
    EXPECT_EQ(DeviceLinkFlags(), 0);
}

TEST_F(DeviceLinkTest, AbortScanEndsTheScanJob)
{
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%sraw.ppm", sim.Folder().c_str());
    ScanJobMarks& job = CurrentScanJob();
    job.firstBand = 1;
    // FILE_FLAG_DELETE_ON_CLOSE makes the file vanish once its handle is closed, so its absence
    // below proves AbortScan closed the handle.
    job.rawDumpFile = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(job.rawDumpFile, INVALID_HANDLE_VALUE);
    AbortScan(1);
    EXPECT_EQ(job.rawDumpFile, INVALID_HANDLE_VALUE);
    // firstBand is set before the abort, so reading 0 shows AbortScan reset it.
    EXPECT_EQ(job.firstBand, 0);
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);  // closed, so deleted
}

}  // namespace
