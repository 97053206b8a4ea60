// The fixture of the engine tests: the test program stands in for the data
// source module (its folder holds the companions, it carries the string
// table), the simulator scans the originals written here, and message boxes
// are answered by a helper thread.
#ifndef K240_TESTS_SCAN_SCAN_ENGINE_FIXTURE_H
#define K240_TESTS_SCAN_SCAN_ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "device/device_link.h"
#include "device/filter_binding.h"
#include "device/registry_switches.h"
#include "device/scan_engine.h"
#include "device/scan_job_marks.h"
#include "device_simulator.h"
#include "scan_test_support.h"
#include "session/scan_answer.h"
#include "session/source_state.h"
#include "support/message_box_answerer.h"

class ScanEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TempFolder;
        colour_ = new TestImage(ColourOriginal());
        bilevel_ = new TestImage(BilevelOriginal());
        ASSERT_TRUE(WritePnm(folder_->Path("colour.ppm"), *colour_));
        ASSERT_TRUE(WritePnm(folder_->Path("bilevel.pgm"), *bilevel_));
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        delete colour_;
        delete bilevel_;
    }

    void SetUp() override
    {
        SetSourceModule(GetModuleHandleA(nullptr));
        ASSERT_TRUE(LoadFilterLibrary());
        ResetScanSwitches();
        ClearDeviceCancelledScan();
        SetComingScanIsPreview(0);
        SetPreviewRunning(0);
        SetScanProgress(nullptr);
        ClearConditionCode();
    }

    void TearDown() override
    {
        EndScanJob(1);
        ReleaseDeviceLibrary();
        ReleaseScanEngine();
        ReleaseFilterLibrary();
        ResetScanSwitches();
        EXPECT_TRUE(boxes.Take().empty()) << "unexpected message box";
    }

    // Puts `original` ("colour" or "bilevel") on the glass, with more
    // configuration lines.
    void Glass(const std::string& original, std::vector<std::string> more = {})
    {
        more.insert(more.begin(), "glass=" + folder_->Path(original == "colour" ? "colour.ppm" : "bilevel.pgm"));
        more.push_back("dpi=300");
        sim.Configure(more);
    }

    // The data bytes (hex) of every logged command block with `opcode`.
    std::vector<std::string> CommandData(const std::string& opcode);

    static const TestImage& Colour() { return *colour_; }
    static const TestImage& Bilevel() { return *bilevel_; }

    DeviceSimulator sim;
    MessageBoxAnswerer boxes;

private:
    static TempFolder* folder_;
    static TestImage* colour_;
    static TestImage* bilevel_;
};

#endif  // K240_TESTS_SCAN_SCAN_ENGINE_FIXTURE_H
