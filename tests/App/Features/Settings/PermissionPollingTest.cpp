// The Settings section's permission polling on its own: start-up first, a refresh each interval
// while a window is visible, one refresh at a time, and a failing refresh ending the rounds.

#include "App/Features/Settings/PermissionPolling.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

using namespace std::chrono_literals;

struct PollCalls {
    int bootstraps = 0;
    int refreshes = 0;
    bool fails = false;
    std::shared_ptr<MainEvent> gate;
};

MainTask<void> countingStart(std::shared_ptr<PollCalls> calls) {
    ++calls->bootstraps;
    co_return;
}

MainTask<void> countingRefresh(std::shared_ptr<PollCalls> calls) {
    ++calls->refreshes;
    if (std::shared_ptr<MainEvent> gate = calls->gate) co_await gate->wait();
    if (calls->fails) throw std::runtime_error("the bus went away");
}

class PermissionPollingTest : public ::testing::Test {
protected:
    PermissionPolling::Services services() {
        return {3s, [calls = calls] { return countingStart(calls); },
                [calls = calls] { return countingRefresh(calls); }};
    }

    testing::ManualDelays delays;
    std::shared_ptr<PollCalls> calls = std::make_shared<PollCalls>();
};

TEST_F(PermissionPollingTest, RoundsFollowTheIntervalUntilHiddenAndStartUpComesFirstEachTime) {
    PermissionPolling polling(services());
    polling.show(true);
    testing::drainMainLoop();
    EXPECT_EQ(calls->bootstraps, 1);
    EXPECT_EQ(calls->refreshes, 1);
    EXPECT_TRUE(polling.isPolling());
    polling.show(true);
    testing::drainMainLoop();
    EXPECT_EQ(calls->refreshes, 1) << "the same visibility keeps the rounds going";
    delays.advance(2900ms);
    EXPECT_EQ(calls->refreshes, 1);
    delays.advance(100ms);
    EXPECT_EQ(calls->refreshes, 2);
    EXPECT_EQ(calls->bootstraps, 1) << "start-up once per start, not per round";

    polling.hide();
    EXPECT_FALSE(polling.isPolling());
    delays.advance(30s);
    EXPECT_EQ(calls->refreshes, 2);

    polling.show(false);
    testing::drainMainLoop();
    EXPECT_EQ(calls->bootstraps, 2);
    EXPECT_EQ(calls->refreshes, 2) << "no visible window: start-up only";
    EXPECT_FALSE(polling.isPolling());
}

TEST_F(PermissionPollingTest, AFailingRefreshEndsTheRoundsAndGoingAwayDropsAWaitingOne) {
    {
        PermissionPolling polling(services());
        calls->fails = true;
        polling.show(true);
        testing::drainMainLoop();
        EXPECT_EQ(calls->refreshes, 1);
        EXPECT_FALSE(polling.isPolling()) << "the failure is logged and the rounds stop";
        delays.advance(10s);
        EXPECT_EQ(calls->refreshes, 1);
    }
    calls->fails = false;
    {
        PermissionPolling polling(services());
        polling.show(true);
        testing::drainMainLoop();
        EXPECT_EQ(calls->refreshes, 2);
    }
    // The polling is gone: its waiting round never starts.
    delays.advance(10s);
    EXPECT_EQ(calls->refreshes, 2);
}

}  // namespace
}  // namespace morrowlake
