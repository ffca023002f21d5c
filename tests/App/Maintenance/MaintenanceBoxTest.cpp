#include "App/Maintenance/MaintenanceBox.hpp"

#include <gtest/gtest.h>

#include "App/Shell/MainThread.hpp"
#include "Support/MaintenanceFakes.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

using testing::FakeConditions;
using testing::FakeLockSource;

struct SuitabilityCase {
    const char* name;
    std::optional<double> idle;
    bool locked;
    PowerState power;
    ThermalState thermal;
    bool lowPower;
    bool suitable;
};

PowerState battery(std::optional<int64_t> percent) { return PowerState{true, percent}; }

TEST(MaintenanceBoxTest, SuitabilityFollowsIdleLockPowerHeatAndLowPowerMode) {
    const SuitabilityCase cases[] = {
        {"idle 120 s on mains", 120, false, PowerState::mains, ThermalState::nominal, false, true},
        {"idle just under 120 s", 119.5, false, PowerState::mains, ThermalState::nominal, false, false},
        {"locked while in use", 3, true, PowerState::mains, ThermalState::nominal, false, true},
        {"no idle reading at all", std::nullopt, false, PowerState::mains, ThermalState::nominal, false, true},
        {"battery at 29 %", 600, false, battery(29), ThermalState::nominal, false, false},
        {"battery at 30 %", 600, false, battery(30), ThermalState::nominal, false, true},
        {"battery without a percentage", 600, false, battery(std::nullopt), ThermalState::nominal, false, true},
        {"mains ignores a low percentage", 600, false, PowerState{false, 5}, ThermalState::nominal, false, true},
        {"locked but on battery at 29 %", 600, true, battery(29), ThermalState::nominal, false, false},
        {"fair heat", 600, false, PowerState::mains, ThermalState::fair, false, true},
        {"serious heat", 600, true, PowerState::mains, ThermalState::serious, false, false},
        {"critical heat", 600, true, PowerState::mains, ThermalState::critical, false, false},
        {"Low Power Mode", 600, true, PowerState::mains, ThermalState::nominal, true, false},
    };
    for (const auto& c : cases) {
        auto conditions = std::make_shared<FakeConditions>();
        conditions->idle = c.idle;
        conditions->powerState = c.power;
        conditions->thermal = c.thermal;
        conditions->lowPower = c.lowPower;
        ScreenLockSource::Handler logind;
        auto flag = std::make_shared<ScreenLockFlag>(std::make_unique<FakeLockSource>(&logind));
        logind(c.locked);
        EXPECT_EQ(MaintenanceBox::suitabilityCheck(conditions, flag)(), c.suitable) << c.name;
    }
}

TEST(MaintenanceBoxTest, SuitabilityTakesTheLockFromTheFlagAndReadsInOrder) {
    auto conditions = std::make_shared<FakeConditions>();
    conditions->idle = 10;
    ScreenLockSource::Handler logind;
    auto flag = std::make_shared<ScreenLockFlag>(std::make_unique<FakeLockSource>(&logind));
    auto canRun = MaintenanceBox::suitabilityCheck(conditions, flag);

    EXPECT_FALSE(canRun());
    logind(true);
    EXPECT_TRUE(canRun());
    logind(false);
    EXPECT_FALSE(canRun());
    // The conditions' own lock reading is never asked: the flag answers.
    std::vector<std::string> once{"idle", "power", "thermal", "lowPower"};
    auto reads = conditions->reads();
    ASSERT_EQ(reads.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(reads.begin(), reads.begin() + 4), once);
}

TEST(MaintenanceBoxTest, LockFlagStartsUnlockedAndIgnoresNewsAfterItIsGone) {
    ScreenLockSource::Handler logind;
    auto flag = std::make_unique<ScreenLockFlag>(std::make_unique<FakeLockSource>(&logind));
    EXPECT_FALSE(flag->locked());
    logind(true);
    EXPECT_TRUE(flag->locked());
    logind(true);
    EXPECT_TRUE(flag->locked());
    logind(false);
    EXPECT_FALSE(flag->locked());
    auto late = logind;
    flag.reset();
    late(true);  // a notification racing the flag's end finds nothing to write
}

TEST(MaintenanceBoxTest, BusyIsThePassOrTheSweepAndTheHookHearsEveryChange) {
    MaintenanceBusy busy;
    std::vector<bool> heard;
    busy.setHook([&](bool value) { heard.push_back(value); });
    busy.setSweepRunning(true);
    busy.setPassRunning(true);
    busy.setSweepRunning(false);
    EXPECT_TRUE(busy.isBusy());
    busy.setPassRunning(false);
    EXPECT_FALSE(busy.isBusy());
    EXPECT_EQ(heard, (std::vector<bool>{false, true, true, true, false}));
}

TEST(MaintenanceBoxTest, StatusCallbackSetsBusyAtOnceAndTheBoxOnTheMainThread) {
    testing::qtApplication();
    MaintenanceBox box;
    int notified = 0;
    QObject::connect(&box, &MaintenanceBox::changed, [&] { ++notified; });
    std::vector<bool> heard;
    box.setBusyHook([&](bool value) { heard.push_back(value); });
    auto callback = MaintenanceBox::statusCallback(&box, box.busy());

    MaintenanceStatus running;
    running.isRunning = true;
    callback(running);
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    EXPECT_FALSE(box.status().isRunning);  // not yet: the main loop has not turned
    testing::drainMainLoop();
    EXPECT_TRUE(box.status().isRunning);
    EXPECT_EQ(notified, 1);

    callback(running);  // the same status again notifies nobody
    testing::drainMainLoop();
    EXPECT_EQ(notified, 1);

    MaintenanceStatus done;
    done.lastMaintenanceDay = "2026-12-19";
    callback(done);
    testing::drainMainLoop();
    EXPECT_EQ(box.status(), done);
    EXPECT_EQ(heard.back(), false);
    EXPECT_EQ(notified, 2);
}

TEST(MaintenanceBoxTest, StatusCallbackOutlivingTheBoxDropsTheStatus) {
    testing::qtApplication();
    auto box = std::make_unique<MaintenanceBox>();
    const std::shared_ptr<MaintenanceBusy> busy = box->busy();
    std::vector<bool> heard;
    busy->setHook([&](bool value) { heard.push_back(value); });
    auto callback = MaintenanceBox::statusCallback(box.get(), busy);
    int notified = 0;
    QObject::connect(box.get(), &MaintenanceBox::changed, [&] { ++notified; });
    MaintenanceStatus running;
    running.isRunning = true;
    callback(running);
    box.reset();
    bool drained = false;
    MainThread::post([&] { drained = true; });
    testing::drainMainLoop();
    EXPECT_TRUE(drained) << "the status posted before the box went has had its turn, with nobody to take it";
    EXPECT_EQ(notified, 0);
    // The busy flag is the scheduler's too: it outlives the box and keeps hearing the pass.
    EXPECT_TRUE(busy->isBusy());
    MaintenanceStatus done;
    callback(done);
    testing::drainMainLoop();
    EXPECT_FALSE(busy->isBusy());
    EXPECT_EQ(heard.back(), false);
}

class ActivityFixture : public ::testing::Test {
protected:
    std::shared_ptr<BackgroundActivity> makeActivity() {
        return std::make_shared<BackgroundActivity>(MaintenanceScheduler::activityIdentifier, 900, 300,
                                                    async.context().executor, async.context().timers);
    }
    testing::AsyncTest async;
};

using BackgroundActivityTest = ActivityFixture;

TEST_F(BackgroundActivityTest, FiresEveryIntervalUntilInvalidated) {
    auto activity = makeActivity();
    EXPECT_EQ(activity->identifier(), "com.morrowlake.maintenance");
    EXPECT_EQ(activity->tolerance(), 300);
    int firings = 0;
    activity->schedule([&]() -> asio::awaitable<BackgroundActivity::Result> {
        ++firings;
        co_return BackgroundActivity::Result::finished;
    });
    async.drain();
    EXPECT_EQ(firings, 0);
    EXPECT_EQ(async.timers().pendingSleeps(), std::vector<double>{900});
    async.advance(899);
    EXPECT_EQ(firings, 0);
    async.advance(1);
    EXPECT_EQ(firings, 1);
    async.advance(900);
    EXPECT_EQ(firings, 2);

    activity->invalidate();
    async.drain();
    EXPECT_FALSE(activity->isValid());
    EXPECT_TRUE(async.timers().pendingSleeps().empty());
    async.advance(1800);
    EXPECT_EQ(firings, 2);
}

// What the handler holds goes with the loop, before `ended()` returns: an owner that waits for it
// never leaves the handler's objects to be destroyed at the process's exit.
TEST_F(BackgroundActivityTest, EndedReturnsOnceTheLoopHasLetGoOfItsHandler) {
    auto never = makeActivity();
    async.run(never->ended());  // never scheduled: at once

    auto activity = makeActivity();
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watched = held;
    activity->schedule([held = std::move(held)]() -> asio::awaitable<BackgroundActivity::Result> {
        co_return BackgroundActivity::Result::finished;
    });
    async.advance(900);
    EXPECT_FALSE(watched.expired()) << "the loop holds its handler while it runs";
    activity->invalidate();
    async.run(activity->ended());
    EXPECT_TRUE(watched.expired());
}

TEST_F(BackgroundActivityTest, FiringHandlerAnswersFinishedOnASucceededTickAndDeferredOtherwise) {
    auto conditions = std::make_shared<FakeConditions>();
    ScreenLockSource::Handler logind;
    auto flag = std::make_shared<ScreenLockFlag>(std::make_unique<FakeLockSource>(&logind));
    auto pass = std::make_shared<testing::CountingPass>();
    auto scheduler = MaintenanceScheduler::make(async.context(), pass, SystemClock::shared(),
                                                MaintenanceBox::suitabilityCheck(conditions, flag), nullptr);
    auto activity = makeActivity();
    auto handler = MaintenanceBox::firingHandler(std::make_shared<ActivityDeferral>(activity), scheduler);

    EXPECT_EQ(async.run(handler()), BackgroundActivity::Result::finished);
    EXPECT_EQ(pass->automatic, 1);
    conditions->idle = 5;  // in use: not suitable
    EXPECT_EQ(async.run(handler()), BackgroundActivity::Result::deferred);
    activity.reset();  // the deferral holds the activity weakly: gone, it never defers
    conditions->idle = 600;
    EXPECT_EQ(async.run(handler()), BackgroundActivity::Result::finished);
    async.run(scheduler->stop());
    EXPECT_EQ(async.run(handler()), BackgroundActivity::Result::deferred);
    EXPECT_EQ(pass->automatic, 1);
}

}  // namespace
}  // namespace morrowlake
