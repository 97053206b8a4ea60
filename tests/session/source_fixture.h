// Fixture of the session tests: the recording source manager loaded first,
// then the built source as a TWAIN application sees it, with the scanner
// simulator configured per test.
#ifndef K240_TESTS_SESSION_SOURCE_FIXTURE_H
#define K240_TESTS_SESSION_SOURCE_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/recording_dsm.h"
#include "support/test_paths.h"
#include "support/twain_application.h"

// Points the simulator at a configuration of `lines` (none: the defaults,
// a present device with an empty feeder) with a fresh device state.
class SimulatorConfig {
public:
    explicit SimulatorConfig(const std::vector<std::string>& lines = {});
    ~SimulatorConfig();

private:
    ScratchFolder folder_;
};

class SourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dsm.loaded()) << dsm.loadError();
        dsm.Reset();
        app = std::make_unique<TwainApplication>();
        ASSERT_TRUE(app->loaded()) << app->loadError();
    }
    void TearDown() override { app.reset(); }

    // Opens the source (state 4).
    void OpenSource() { ASSERT_EQ(app->Open(), kSuccess); }
    // Opens and enables it without user interface (state 6).
    void EnableSource() {
        OpenSource();
        ASSERT_EQ(app->EnableWithoutUi(), kSuccess);
    }

    RecordingDsm dsm;
    SimulatorConfig simulator;
    std::unique_ptr<TwainApplication> app;
};

#endif  // K240_TESTS_SESSION_SOURCE_FIXTURE_H
