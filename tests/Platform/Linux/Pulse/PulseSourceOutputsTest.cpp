#include "Platform/Linux/Pulse/PulseSourceOutputs.hpp"

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake::platform::pulse;

TEST(PulseSourceOutputsTest, WithoutASoundServerTheListSaysWhy) {
    // Point the client at a folder with no server socket; it must neither spawn one nor hang.
    morrowlake::testing::TemporaryDirectory runtime;
    morrowlake::testing::ScopedEnvironment server("PULSE_SERVER", ("unix:" + (runtime / "native").string()).c_str());
    SourceOutputList list = readSourceOutputs(2000);
    ASSERT_TRUE(list.failure.has_value());
    EXPECT_FALSE(list.failure->empty());
    EXPECT_TRUE(list.outputs.empty());
}
