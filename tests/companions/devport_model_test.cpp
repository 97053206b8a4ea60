// The simulated scanner's protocol: operations, command-block checks,
// feeder, faults and the state that outlives a load of the library.
#include <gtest/gtest.h>

#include <cstdio>

#include "devport_test_support.h"

namespace {

// The sense value these tests expect for a command that arrives out of sequence, such as starting
// without a window or reading before a start.
constexpr int32_t kSenseSequence = 0x52C00;

class DevportModelTest : public ::testing::Test {
protected:
    MemoryHost host;
    SimulatedDevice device{host};

    // Opens, locks and begins a session; the commands of every scan job.
    void Prepare()
    {
        ASSERT_EQ(device.Open(), 0);
        DeviceCommandBlock lock{};
        ASSERT_EQ(device.Op(kStiLock, reinterpret_cast<intptr_t>(&lock)), 0);
        ASSERT_EQ(device.Op(kStiReadyTest), 0);
        ASSERT_EQ(device.Execute(kOpBeginSession, kDirectionNone).result, 0);
    }
};

// Before Open, close, ready test and status query all fail. A second Open gives kStiAlreadyOpen.
// The ready test needs the lock. A second unlock still succeeds, and op 99 is refused. After
// close, unlock fails. An execute with a null block is refused.
TEST_F(DevportModelTest, OperationsFollowOpenLockAndClose)
{
    EXPECT_LT(device.Op(kStiClose), 0);
    EXPECT_LT(device.Op(kStiReadyTest), 0);
    const CommandOutcome before = device.Execute(kOpStatusQuery, kDirectionNone);
    EXPECT_LT(before.result, 0);
    // With no open device, a failed command carries no device status.
    EXPECT_EQ(before.status, 0);

    EXPECT_EQ(device.Open(), 0);
    EXPECT_EQ(device.Open(), kStiAlreadyOpen);
    EXPECT_LT(device.Op(kStiReadyTest), 0) << "not locked yet";
    DeviceCommandBlock lock{};
    EXPECT_EQ(device.Op(kStiLock, reinterpret_cast<intptr_t>(&lock)), 0);
    EXPECT_EQ(device.Op(kStiReadyTest), 0);
    EXPECT_EQ(device.Op(kStiStatusLock), 0);
    EXPECT_EQ(device.Op(kStiStatusUnlock), 0);
    EXPECT_EQ(device.Op(kStiUnlock), 0);
    EXPECT_EQ(device.Op(kStiUnlock), 0) << "a second unlock is harmless";
    EXPECT_LT(device.Op(99), 0);
    EXPECT_EQ(device.Op(kStiClose), 0);
    EXPECT_LT(device.Op(kStiUnlock), 0);
    EXPECT_LT(device.Op(kStiExecute, 0), 0) << "null block";
}

TEST_F(DevportModelTest, AbsentDeviceDoesNotOpenUntilConfiguredPresent)
{
    // The configuration is read at each open, so changing present between two opens changes the
    // result.
    host.config = "present=0\n";
    EXPECT_EQ(device.Open(), kStiNotReady);
    host.config = "present=1\n";
    EXPECT_EQ(device.Open(), 0);
}

TEST_F(DevportModelTest, UnreadableOriginalFailsTheOpen)
{
    // A missing original makes the open fail. An existing file that is not an image lets the open
    // succeed, and the failure comes only at scan start as check condition with hardware sense.
    host.config = "glass=/nonexistent/original.bmp\n";
    EXPECT_EQ(device.Open(), kStiNotReady);
    host.config = "feeder=chart;/nonexistent/sheet.pnm\n";
    EXPECT_EQ(device.Open(), kStiNotReady);

    // A file that exists but is no image fails when the scan starts.
    const std::string garbage = ::testing::TempDir() + "not_an_image.bmp";
    std::FILE* f = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("BM nonsense", f);
    std::fclose(f);
    host.config = "glass=" + garbage + "\n";
    Prepare();
    const CommandOutcome start = device.SetUpScan(MakeWindow(75, kModeGray, 8, 0, 0, 600, 600), false);
    EXPECT_EQ(start.status, kStatusCheckCondition);
    EXPECT_EQ(start.sense, kSenseHardware);
}

TEST_F(DevportModelTest, BadCommandBlocksGetIllegalRequestSense)
{
    Prepare();
    uint8_t buffer[64];
    // 40 bytes is too short for a window, and 4 bytes is too short for a parameter block or a tone
    // table.
    const std::vector<uint8_t> short40(40, 0), four(4, 0);
    struct Case {
        const char* what;
        uint8_t opcode;
        uint32_t direction;
        std::vector<uint8_t> data;
        int32_t sense;
    } cases[] = {
        {"unknown opcode", 0x99, kDirectionNone, {}, kSenseInvalidCommand},
        {"window of 40 bytes", kOpSetWindow, kDirectionWrite, short40, kSenseInvalidField},
        {"window without data direction", kOpSetWindow, kDirectionNone, {}, kSenseInvalidField},
        {"parameters of 4 bytes", kOpParameters, kDirectionWrite, four, kSenseInvalidField},
        {"tone table of 4 bytes", kOpToneTable, kDirectionWrite, four, kSenseInvalidField},
        {"start without a window", kOpStartScan, kDirectionNone, {}, kSenseSequence},
        {"status query with data", kOpStatusQuery, kDirectionWrite, four, kSenseInvalidField},
    };
    for (const Case& c : cases) {
        // Each bad block gives a negative result, check-condition status and the sense listed for
        // its case.
        const CommandOutcome out = device.Execute(c.opcode, c.direction, c.data);
        EXPECT_LT(out.result, 0) << c.what;
        EXPECT_EQ(out.status, kStatusCheckCondition) << c.what;
        EXPECT_EQ(out.sense, c.sense) << c.what;
    }
    const CommandOutcome readEarly = device.Read(buffer, sizeof buffer);
    EXPECT_EQ(readEarly.sense, kSenseSequence) << "read before a start";

    std::vector<uint8_t> count(4);
    // The read-data command writes its byte count big-endian. A null read buffer fails with no
    // device status. A read length of 32 against a count of 64 gets invalid-field sense.
    WriteBigEndian32(count.data(), 64);
    const CommandOutcome noBuffer = device.Execute(kOpReadData, kDirectionWriteThenRead, count, nullptr, 64);
    EXPECT_LT(noBuffer.result, 0);
    EXPECT_EQ(noBuffer.status, 0) << "a null buffer gets no device status";
    const CommandOutcome mismatch = device.Execute(kOpReadData, kDirectionWriteThenRead, count, buffer, 32);
    EXPECT_EQ(mismatch.sense, kSenseInvalidField) << "count and read length differ";

    const std::vector<uint8_t> badWindow = [] {
        std::vector<uint8_t> w(kScanWindowSize);
        // An otherwise valid window whose mode is 3, which the device refuses.
        EncodeScanWindow(MakeWindow(300, 3, 8, 0, 0, 600, 600), w.data());
        return w;
    }();
    EXPECT_EQ(device.Execute(kOpSetWindow, kDirectionWrite, badWindow).sense, kSenseInvalidField) << "mode 3";
}

TEST_F(DevportModelTest, ReadingPastTheEndIsRefusedAndTheScanEndsWithItsLastByte)
{
    Prepare();
    // 1 inch square of grey at 75 dpi: 96 pixels (padded to 32) x 75 lines.
    ASSERT_EQ(device.SetUpScan(MakeWindow(75, kModeGray, 8, 0, 0, 600, 600), false).result, 0);
    std::vector<uint8_t> buffer(96 * 75 + 1);
    // A read one byte longer than what remains is refused without consuming anything, because the
    // exact 7200-byte read that follows still succeeds.
    EXPECT_EQ(device.Read(buffer.data(), uint32_t(buffer.size())).sense, kSenseSequence);
    EXPECT_EQ(device.Read(buffer.data(), 96 * 75).result, 0);
    EXPECT_EQ(device.Read(buffer.data(), 1).sense, kSenseSequence) << "the scan is over";
    // The next page may start at once.
    EXPECT_EQ(device.Execute(kOpStartScan, kDirectionNone).result, 0);
}

TEST_F(DevportModelTest, FeederGivesItsSheetsOneByOneThenReportsNoOriginal)
{
    // All three feeder entries must report loaded and scan. After the third, the status query
    // shows status2 0 and a feeder start fails with no-original sense.
    host.config = "feeder=chart;chart;none\n";
    Prepare();
    // 640 by 80 units at 75 dpi gives 80 pixels, padded to 96 bytes, and 10 lines, which makes 960
    // bytes per sheet.
    const ScanWindow window = MakeWindow(75, kModeGray, 8, 0, 0, 640, 80);
    for (int sheet = 0; sheet < 3; ++sheet) {
        const CommandOutcome query = device.Execute(kOpStatusQuery, kDirectionNone);
        EXPECT_EQ(query.result, 0);
        EXPECT_EQ(query.status2, kStatus2FeederLoaded) << "sheet " << sheet;
        ASSERT_EQ(device.SetUpScan(window, true).result, 0) << "sheet " << sheet;
        EXPECT_EQ(device.ReadAll(96 * 10).size(), 96u * 10);
    }
    EXPECT_EQ(device.Execute(kOpStatusQuery, kDirectionNone).status2, 0);
    const CommandOutcome start = device.SetUpScan(window, true);
    EXPECT_EQ(start.status, kStatusCheckCondition);
    EXPECT_EQ(start.sense, kSenseNoOriginal);
    // The glass still scans.
    EXPECT_EQ(device.SetUpScan(window, false).result, 0);
}

// A fault configuration and the status, sense and result sign expected from the command it hits.
struct FaultCase {
    const char* config;
    uint8_t status;
    int32_t sense;
    bool resultNegative;
};

class DevportFaultTest : public DevportModelTest, public ::testing::WithParamInterface<FaultCase> {};

// The fault hits the first command block of page 1 (begin session) and the
// retry of that command then succeeds.
TEST_P(DevportFaultTest, HitsTheFirstCommandOfThePageOnceThenTheRetrySucceeds)
{
    // A fault at page 1 with no band hits begin session, the first command of the page. With no
    // fault_count, the retry must come back clean.
    host.config = GetParam().config;
    ASSERT_EQ(device.Open(), 0);
    DeviceCommandBlock lock{};
    ASSERT_EQ(device.Op(kStiLock, reinterpret_cast<intptr_t>(&lock)), 0);
    const CommandOutcome hit = device.Execute(kOpBeginSession, kDirectionNone);
    EXPECT_EQ(hit.status, GetParam().status);
    EXPECT_EQ(hit.sense, GetParam().sense);
    EXPECT_EQ(hit.result < 0, GetParam().resultNegative);
    const CommandOutcome retry = device.Execute(kOpBeginSession, kDirectionNone);
    EXPECT_EQ(retry.result, 0);
    EXPECT_EQ(retry.status, 0);
    EXPECT_EQ(retry.sense, 0);
}

// Busy gives kStatusBusy with no sense, and power_off gives status 0 with no sense. The other
// kinds give status 2 with their own sense. Every kind makes the result negative.
INSTANTIATE_TEST_SUITE_P(Kinds, DevportFaultTest,
                         ::testing::Values(FaultCase{"fault=cover_open@1", 2, kSenseCoverOpen, true},
                                           FaultCase{"fault=no_original@1", 2, kSenseNoOriginal, true},
                                           FaultCase{"fault=jam@1", 2, kSenseJam, true},
                                           FaultCase{"fault=busy@1", kStatusBusy, 0, true},
                                           FaultCase{"fault=power_off@1", 0, 0, true},
                                           FaultCase{"fault=cancel@1", 2, kSenseCancelled, true}));

TEST_F(DevportModelTest, BusyStatusQuerySucceedsWithBusyStatus)
{
    // A busy fault on a status query still returns 0, with the busy status reported alongside it.
    host.config = "fault=busy@1\n";
    ASSERT_EQ(device.Open(), 0);
    const CommandOutcome out = device.Execute(kOpStatusQuery, kDirectionNone);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.status, kStatusBusy);
}

TEST_F(DevportModelTest, FaultCountRepeatsTheFault)
{
    // fault_count=3 makes the first three begin-session attempts fail with cover-open sense, and
    // the fourth succeeds.
    host.config = "fault=cover_open@1\nfault_count=3\n";
    ASSERT_EQ(device.Open(), 0);
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(device.Execute(kOpBeginSession, kDirectionNone).sense, kSenseCoverOpen) << attempt;
    EXPECT_EQ(device.Execute(kOpBeginSession, kDirectionNone).result, 0);
}

TEST_F(DevportModelTest, BandFaultHitsTheNthReadAndARetriedReadGivesTheSameData)
{
    // 800 units at 75 dpi are 100 pixels, padded to 128 bytes, and 600 units are 75 lines. Reads
    // of 10 lines are 1280 bytes each.
    const ScanWindow window = MakeWindow(75, kModeGray, 8, 0, 1800, 800, 600);   // the colour patches
    std::vector<uint8_t> clean;
    {
        Prepare();
        ASSERT_EQ(device.SetUpScan(window, false).result, 0);
        clean = device.ReadAll(128 * 75, 128 * 10);
        ASSERT_EQ(clean.size(), 128u * 75);
        device.Op(kStiClose);
    }
    // The fault hits the third read of page 1 twice. A failed read does not advance done, so both
    // failures happen at offset 2 * 1280 = 2560.
    host.config = "fault=cover_open@1:3\nfault_count=2\n";
    Prepare();
    ASSERT_EQ(device.SetUpScan(window, false).result, 0);
    std::vector<uint8_t> got(128 * 75);
    int failures = 0;
    for (size_t done = 0; done < got.size();) {
        const uint32_t n = uint32_t(std::min<size_t>(128 * 10, got.size() - done));
        const CommandOutcome out = device.Read(got.data() + done, n);
        if (out.result != 0) {
            EXPECT_EQ(out.sense, kSenseCoverOpen);
            EXPECT_EQ(done, 2u * 128 * 10) << "the third read fails";
            ++failures;
            continue;
        }
        done += n;
    }
    EXPECT_EQ(failures, 2);
    // The retried reads must return exactly the bytes of the fault-free scan.
    EXPECT_EQ(got, clean);
}

TEST_F(DevportModelTest, JamAndCancelDuringAReadEndTheScan)
{
    for (const char* config : {"fault=jam@1:2\n", "fault=cancel@1:2\n"}) {
        SCOPED_TRACE(config);
        host.config = config;
        // Clearing the saved state and closing the device keeps the previous configuration's page
        // and fault counters from reaching this one.
        host.state.clear();
        device.Op(kStiClose);
        Prepare();
        ASSERT_EQ(device.SetUpScan(MakeWindow(75, kModeGray, 8, 0, 0, 600, 600), false).result, 0);
        uint8_t buffer[96 * 10];
        // With the fault on band 2, the first read succeeds and the second fails. The scan then
        // ends, so a third read gets sequence sense.
        EXPECT_EQ(device.Read(buffer, sizeof buffer).result, 0);
        EXPECT_LT(device.Read(buffer, sizeof buffer).result, 0);
        EXPECT_EQ(device.Read(buffer, sizeof buffer).sense, kSenseSequence) << "no scan any more";
    }
}

TEST_F(DevportModelTest, PageFaultWaitsForItsPage)
{
    // The fault on page 2 waits until the first sheet has been read. The next command, a status
    // query, is the first of page 2, so it gets no-original sense, and the query after it sees the
    // second sheet loaded.
    host.config = "feeder=chart;chart\nfault=no_original@2\n";
    Prepare();
    const ScanWindow window = MakeWindow(75, kModeGray, 8, 0, 0, 600, 80);
    ASSERT_EQ(device.SetUpScan(window, true).result, 0);
    ASSERT_EQ(device.ReadAll(96 * 10).size(), 96u * 10);
    const CommandOutcome query = device.Execute(kOpStatusQuery, kDirectionNone);
    EXPECT_EQ(query.sense, kSenseNoOriginal) << "first command of page 2";
    EXPECT_EQ(device.Execute(kOpStatusQuery, kDirectionNone).status2, kStatus2FeederLoaded);
}

TEST_F(DevportModelTest, OpenAndLockFaultsCountTheirCalls)
{
    // op1_fail@2 fails the second open and op4_fail@1 fails the first lock. A failed lock leaves
    // check condition in the block and hardware sense for kStiSense, and the ready test then fails
    // because nothing is locked.
    host.config = "fault=op1_fail@2\nfault=op4_fail@1\n";
    EXPECT_EQ(device.Open(), 0);
    DeviceCommandBlock lock{};
    EXPECT_LT(device.Op(kStiLock, reinterpret_cast<intptr_t>(&lock)), 0);
    EXPECT_EQ(lock.status, kStatusCheckCondition);
    EXPECT_EQ(device.Op(kStiSense), kSenseHardware);
    EXPECT_LT(device.Op(kStiReadyTest), 0);
    EXPECT_EQ(device.Op(kStiLock, reinterpret_cast<intptr_t>(&lock)), 0) << "second lock";
    EXPECT_EQ(device.Op(kStiClose), 0);
    EXPECT_EQ(device.Open(), kStiNotReady) << "second open";
    EXPECT_EQ(device.Open(), 0) << "third open";
}

TEST_F(DevportModelTest, StateOutlivesReloadsUntilTheConfigurationChanges)
{
    host.config = "feeder=chart;chart;chart\nfault=cover_open@2\n";
    Prepare();
    const ScanWindow window = MakeWindow(75, kModeGray, 8, 0, 0, 600, 80);
    ASSERT_EQ(device.SetUpScan(window, true).result, 0);
    ASSERT_EQ(device.ReadAll(96 * 10).size(), 96u * 10);
    device.Op(kStiClose);

    // Reload drops the device's in-memory state. With the same pid and configuration, the saved
    // state is taken back, so the pending page-2 fault still fires.
    device.Reload();
    ASSERT_EQ(device.Open(), 0);
    EXPECT_EQ(device.Execute(kOpStatusQuery, kDirectionNone).sense, kSenseCoverOpen) << "page 2 continues";
    device.Op(kStiClose);

    device.Reload();
    // A different pid makes the saved state unusable, so the device starts afresh and reports no
    // fault.
    host.pid = 7;   // another process starts afresh
    ASSERT_EQ(device.Open(), 0);
    EXPECT_EQ(device.Execute(kOpStatusQuery, kDirectionNone).sense, 0);
    device.Op(kStiClose);

    device.Reload();
    // Changing the configuration also discards the saved state, so the feeder holds all three
    // sheets again.
    host.config = "feeder=chart;chart;chart\n";
    Prepare();
    for (int sheet = 0; sheet < 3; ++sheet) {
        ASSERT_EQ(device.SetUpScan(window, true).result, 0) << "all three sheets are back";
        ASSERT_EQ(device.ReadAll(96 * 10).size(), 96u * 10);
    }
}

TEST_F(DevportModelTest, ResetRestoresTheIdentityToneTableAndLatencyIsSpent)
{
    host.config = "latency_ms=5\n";
    Prepare();
    // The configured latency is recorded in host.sleptMs during Prepare.
    EXPECT_EQ(host.sleptMs, 5);
    // A tone table turning everything white makes error diffusion all white.
    std::vector<uint8_t> tone(kToneTableCommandSize, 255);
    // 75 one-bit pixels take 12 bytes per line, and 80 units give 10 lines, so the scan is 120
    // bytes.
    const ScanWindow window = MakeWindow(75, kModeErrorDiffusion, 1, 0, 2100 / 2, 600, 80);   // colour patches
    auto scanBits = [&](bool withTable) {
        // Every scan begins with a reset, so the second scan, which sends no table, must run with
        // the identity tone table.
        EXPECT_EQ(device.Execute(kOpReset, kDirectionWrite, std::vector<uint8_t>(4, 0)).result, 0);
        if (withTable) {
            EXPECT_EQ(device.Execute(kOpToneTable, kDirectionWrite, tone).result, 0);
        }
        std::vector<uint8_t> win(kScanWindowSize);
        EncodeScanWindow(window, win.data());
        EXPECT_EQ(device.Execute(kOpSetWindow, kDirectionWrite, win).result, 0);
        EXPECT_EQ(device.Execute(kOpStartScan, kDirectionNone).result, 0);
        return device.ReadAll(12 * 10);
    };
    const std::vector<uint8_t> white = scanBits(true);
    // With every tone value 255, the error-diffused bits are all 0.
    EXPECT_EQ(white, std::vector<uint8_t>(120, 0));
    const std::vector<uint8_t> patches = scanBits(false);
    // Without the white table the colour patches give some set bits, so the reset must have
    // replaced the earlier table.
    EXPECT_NE(patches, white) << "the reset restored the identity table";
}

}  // namespace
