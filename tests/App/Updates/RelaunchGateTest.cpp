#include "App/Updates/RelaunchGate.hpp"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

#include "App/Updates/SchedulerBusyFlag.hpp"
#include "App/Updates/UpdaterDelegates.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/RecordingLogSink.hpp"

namespace morrowlake {
namespace {

class RelaunchGateTest : public ::testing::Test {
protected:
    RelaunchGateTest() { testing::qtApplication(); }

    // The wiring of the updater: a gate over a check over the flag, released by an idle observer.
    SchedulerBusyFlag flag;
    std::shared_ptr<BusyCheck> check = std::make_shared<BusyCheck>(flag);
    std::shared_ptr<RelaunchGate> gate = std::make_shared<RelaunchGate>([this] { return check->isBusy(); });
    UpdaterDelegate delegate{UpdateChannel::stable, gate};

    void observeIdle() {
        flag.addIdleObserver([this] { gate->release(); });
    }

    // Records each run and whether it ran on the main thread.
    std::function<void()> install(const char* name) {
        return [this, name] {
            ran.push_back(name);
            onMainThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        };
    }

    std::vector<std::string> ran;
    std::vector<bool> onMainThread;
};

TEST_F(RelaunchGateTest, IdleMaintenanceLetsTheUpdateInstallAtOnce) {
    EXPECT_FALSE(delegate.shouldPostponeRelaunch({"2.0"}, install("now")));
    testing::drainMainLoop();
    EXPECT_TRUE(ran.empty()) << "the framework installs itself; the gate keeps nothing";
    EXPECT_FALSE(gate->isHolding());
}

TEST_F(RelaunchGateTest, HeldWhileBusyAndReleasedOnTheMainThreadWhenMaintenanceGoesIdle) {
    testing::ScopedLogRecording logs;
    observeIdle();
    flag.set(true);
    EXPECT_TRUE(delegate.shouldPostponeRelaunch({"2.0"}, install("held")));
    testing::drainMainLoop();
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(gate->isHolding());

    flag.set(true);  // busy again: nothing happens
    gate->release();
    testing::drainMainLoop();
    EXPECT_TRUE(ran.empty());

    // Maintenance reports idle from its own thread.
    std::thread([this] { flag.set(false); }).join();
    EXPECT_FALSE(gate->isHolding());
    EXPECT_TRUE(ran.empty()) << "the install waits for the main loop";
    testing::drainMainLoop();
    EXPECT_EQ(ran, std::vector<std::string>{"held"});
    EXPECT_EQ(onMainThread, std::vector<bool>{true});

    flag.set(true);
    flag.set(false);
    testing::drainMainLoop();
    EXPECT_EQ(ran.size(), 1u) << "a held install runs once";
    const std::vector<std::string> messages = logs.sink->messages(LogLevel::notice);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "update 2.0 waits for maintenance to finish"), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "maintenance finished, installing the held update"),
              messages.end());
}

TEST_F(RelaunchGateTest, MaintenanceGoingIdleBetweenTheCheckAndTheStoreStillReleases) {
    // The first question sees the pass running; it ends before the action is stored, so the
    // flag's observer found nothing to release.
    int asked = 0;
    auto racing = std::make_shared<RelaunchGate>([&asked] { return ++asked == 1; });
    UpdaterDelegate racingDelegate(UpdateChannel::stable, racing);
    EXPECT_TRUE(racingDelegate.shouldPostponeRelaunch({"2.0"}, install("raced")));
    EXPECT_FALSE(racing->isHolding());
    testing::drainMainLoop();
    EXPECT_EQ(ran, std::vector<std::string>{"raced"});
    EXPECT_EQ(onMainThread, std::vector<bool>{true});
}

TEST_F(RelaunchGateTest, OfTwoPostponementsOnlyTheLaterRuns) {
    observeIdle();
    flag.set(true);
    EXPECT_TRUE(delegate.shouldPostponeRelaunch({"2.0"}, install("first")));
    EXPECT_TRUE(delegate.shouldPostponeRelaunch({"2.1"}, install("second")));
    flag.set(false);
    testing::drainMainLoop();
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
}

TEST_F(RelaunchGateTest, TheDelegateLeavesEverythingElseToTheSettings) {
    EXPECT_EQ(delegate.channel(), UpdateChannel::stable);
    EXPECT_TRUE(delegate.allowedChannels().empty());
    EXPECT_TRUE(delegate.shouldRelaunchApplication());
    EXPECT_FALSE(delegate.shouldPromptForPermissionToCheckForUpdates());
}

TEST(SchedulerBusyFlagTest, ObserversRunInOrderOnlyWhenBusyTurnsIdle) {
    SchedulerBusyFlag flag;
    std::vector<std::string> calls;
    flag.addIdleObserver([&] { calls.push_back(flag.busy() ? "first saw busy" : "first"); });
    flag.addIdleObserver([&] { calls.push_back("second"); });

    struct Step {
        bool value;
        std::vector<std::string> expected;
    };
    const Step steps[] = {
        {false, {}},                     // idle to idle
        {true, {}},                      // idle to busy
        {true, {}},                      // busy again
        {false, {"first", "second"}},    // busy to idle: the flag reads idle inside the observer
        {false, {}},                     // idle again
        {true, {}},
        {false, {"first", "second"}},
    };
    int index = 0;
    for (const Step& step : steps) {
        calls.clear();
        flag.set(step.value);
        EXPECT_EQ(calls, step.expected) << "step " << index;
        EXPECT_EQ(flag.busy(), step.value);
        ++index;
    }
}

TEST(SchedulerBusyFlagTest, AnObserverMaySetTheFlagAgain) {
    SchedulerBusyFlag flag;
    int runs = 0;
    flag.addIdleObserver([&] {
        if (++runs == 1) {
            flag.set(true);  // would deadlock if the lock were still held
            flag.set(false);
        }
    });
    flag.set(true);
    flag.set(false);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(flag.busy());
}

}  // namespace
}  // namespace morrowlake
