#include "Collectors/Session/SystemSessionSignalSource.hpp"

#include "Support/AsyncTest.hpp"
#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

// Without a system bus or a display the source degrades: silent signals, probes at 0 and false.
class SystemSessionSignalSourceTest : public ::testing::Test {
protected:
    testing::ScopedEnvironment bus{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/morrowlake-test-bus"};
    testing::ScopedEnvironment display{"DISPLAY", nullptr};
    testing::AsyncTest test;
};

TEST_F(SystemSessionSignalSourceTest, DegradesWithoutBusOrDisplay) {
    SystemSessionSignalSource source(test.io().get_executor());
    EXPECT_EQ(test.run(source.idleSeconds()), 0.0);
    EXPECT_FALSE(test.run(source.isScreenLocked()));
    auto availability = source.availability();
    EXPECT_FALSE(availability.logind);
    EXPECT_FALSE(availability.screenSaver);
    source.signalHandled(SessionSignal::willSleep);  // nothing held: no effect
}

TEST_F(SystemSessionSignalSourceTest, ANewStreamEndsThePreviousOne) {
    auto source = std::make_unique<SystemSessionSignalSource>(test.io().get_executor());
    auto first = source->signals();
    auto second = source->signals();
    EXPECT_EQ(test.run(first.next()), std::nullopt);  // fed no more
    // Ending the first stream late leaves the second one fed.
    first = LatestStream<SessionSignal>();
    bool ended = false;
    second.onTermination([&] { ended = true; });
    EXPECT_FALSE(ended);
    source.reset();  // releasing the source ends its stream
    EXPECT_TRUE(ended);
    EXPECT_EQ(test.run(second.next()), std::nullopt);
}

}  // namespace
}  // namespace morrowlake
