// Device faults in the middle of a scan: the user's answers to the device
// messages, the device's own cancel, and a device left unlocked and closed
// after every ending.
#include "scan_engine_fixture.h"

#include <algorithm>

#include "../device/expected_messages.h"

namespace {

// The whole original at 300 dpi: several reads a page.
const AreaRect kPage = {0, 0, 3600, 2400};

struct FaultCase {
    const char* name;
    const char* fault;
    std::vector<int> answers;
    ScanResult result;                 // of the scan
    std::vector<const char*> messages; // texts shown, in order
};

TEST_F(ScanEngineTest, FaultsDuringReadsEndOrResumeTheScan)
{
    // The fault-free scan of the same session is the reference that each resumed scan's lines must
    // match.
    Glass("colour");
    ScanSession session;
    SetUpSession(&session, TWPT_RGB, kScanModeColor24, 300, kPage);
    EngineScan clean = RunEngineScan(&session);
    ASSERT_EQ(clean.endResult, ScanResult::Done);

    // Every fault here is reached only after the start has succeeded, so each case must show an Ok
    // start. fault_count is sent only when more than one message is expected, so only the twice
    // case sends it, as 2.
    const FaultCase cases[] = {
        {"cover open, OK", "cover_open@1:2", {IDOK}, ScanResult::Done, {kCoverOpen}},
        {"cover open twice, OK", "cover_open@1:3", {IDOK, IDOK}, ScanResult::Done, {kCoverOpen, kCoverOpen}},
        {"cover open, Cancel", "cover_open@1:2", {IDCANCEL}, ScanResult::Cancelled, {kCoverOpen}},
        {"no original, Cancel", "no_original@1:2", {IDCANCEL}, ScanResult::Cancelled, {kNoOriginal}},
        {"jam", "jam@1:2", {IDOK}, ScanResult::DeviceFailure, {kJam}},
        {"busy", "busy@1:2", {IDOK}, ScanResult::DeviceFailure, {kInUse}},
        {"power off", "power_off@1:2", {IDOK}, ScanResult::DeviceFailure, {kPowerOff}},
        {"cancelled at the device", "cancel@1:2", {}, ScanResult::Cancelled, {}},
    };
    // Every case reuses the one session; only the simulator's configuration changes between runs.
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> config = {std::string("fault=") + c.fault};
        if (c.messages.size() > 1) config.push_back("fault_count=" + std::to_string(c.messages.size()));
        Glass("colour", config);
        // The answers are queued before the scan, so each box it shows takes the next one in
        // order; the device-cancel case queues none and expects no box.
        for (int answer : c.answers) boxes.Answer(answer);
        // Called before every run, so each case starts without a device-side cancel left over from
        // an earlier run.
        ClearDeviceCancelledScan();
        EngineScan scan = RunEngineScan(&session);
        EXPECT_EQ(scan.startResult, ScanResult::Ok);
        EXPECT_EQ(scan.endResult, c.result);
        std::vector<SeenMessageBox> seen = boxes.Take();
        // A count mismatch stops the case here, before the loop below indexes the expected texts.
        ASSERT_EQ(seen.size(), c.messages.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].caption, kCaption);
            EXPECT_EQ(seen[i].text, c.messages[i]);
        }
        // Only a scan that reaches Done can be compared. After OK on a cover-open box, the scan
        // must resume with no line lost or repeated.
        if (c.result == ScanResult::Done) {
            EXPECT_TRUE(scan.lines == clean.lines) << "the resumed scan has every line";
        }
        std::vector<std::string> trace = sim.Trace();
        // This guards the back() call below, which an empty trace would make undefined. The checks
        // after it hold for every ending, whether success, cancel or device failure.
        ASSERT_GE(trace.size(), 3u);
        EXPECT_EQ(trace.back(), "op2");
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "op5"), 2) << "unlocked twice";
        EXPECT_EQ(DeviceLinkFlags(), 0);
        EXPECT_FALSE(ScanJobActive());
    }
}

TEST_F(ScanEngineTest, CoverOpenWhenTheScanStartsIsRetriedOnOk)
{
    // The first command block of the page: the session command.
    Glass("colour", {"fault=cover_open@1"});
    boxes.Answer(IDOK);
    ScanSession session;
    // At 150 dpi this area is 1800 * 150 / 1200 = 225 pixels wide and 150 lines long.
    SetUpSession(&session, TWPT_GRAY, kScanModeGray, 150, {600, 600, 2400, 1800});
    EngineScan scan = RunEngineScan(&session);
    EXPECT_EQ(scan.endResult, ScanResult::Done);
    std::vector<SeenMessageBox> seen = boxes.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, kCoverOpen);
}

// Unlike the cover-open case, a jam at the first command block leaves no retry. The start itself
// fails, and the link and job must still be released.
TEST_F(ScanEngineTest, JamWhenTheScanStartsFailsTheStart)
{
    Glass("colour", {"fault=jam@1"});
    ScanSession session;
    SetUpSession(&session, TWPT_GRAY, kScanModeGray, 150, {600, 600, 2400, 1800});
    EngineScan scan = RunEngineScan(&session);
    EXPECT_EQ(scan.startResult, ScanResult::DeviceFailure);
    // The engine's DeviceFailure reaches the TWAIN caller as TWRC_FAILURE with
    // TWCC_OPERATIONERROR.
    EXPECT_EQ(TwainAnswerFor(scan.startResult).returnCode, TWRC_FAILURE);
    EXPECT_EQ(TwainAnswerFor(scan.startResult).conditionCode, TWCC_OPERATIONERROR);
    std::vector<SeenMessageBox> seen = boxes.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, kJam);
    EXPECT_EQ(DeviceLinkFlags(), 0);
    EXPECT_FALSE(ScanJobActive());
}

}  // namespace
