// A loaded source opened by the test application (state 4), closed and
// unloaded after each test, so every test starts from the session defaults.
#ifndef K240_TESTS_CAPABILITIES_OPEN_SOURCE_FIXTURE_H
#define K240_TESTS_CAPABILITIES_OPEN_SOURCE_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>

#include "capabilities/twain_client.h"

// One TW_FIX32 step.
constexpr double kFix32Step = 1.0 / 65536.0;

template <typename Base = ::testing::Test>
class OpenSourceTestBase : public Base {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.loaded()) << client.loadError();
        ASSERT_EQ(client.Open(), kSuccess);
    }
    TwainClient client;
};

using OpenSourceTest = OpenSourceTestBase<>;

#endif  // K240_TESTS_CAPABILITIES_OPEN_SOURCE_FIXTURE_H
