#include "App/Model/AppModel.hpp"

#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>

#include <algorithm>
#include <chrono>
#include <semaphore>
#include <thread>

#include "App/Updates/SchedulerBusyFlag.hpp"
#include "Core/Settings/SettingsStore.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/MaintenanceFakes.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::CountingPass;
using testing::FakeConditions;
using testing::FakeLockSource;

// The model over fake maintenance services: the scheduler and the activity on the test's
// io_context with manual timers, the launch sweep on a pool of its own that the test turns.
class AppModelMaintenanceTest : public ::testing::Test {
protected:
    AppModelMaintenanceTest() {
        testing::qtApplication();
        model = std::make_unique<AppModel>(AppPaths(folder / "data"), clock, true,
                                           std::make_shared<AccessBox>());
        model->maintenance.setBusyHook([this](bool busy) {
            std::lock_guard lock(busyMutex);
            busyHeard.push_back(busy);
        });
    }

    // The services over the test's io_context (the pass and the sweep too, unless `blocking`
    // names another pool) and manual timers.
    void start() {
        if (!configured) {
            configured = true;
            MaintenanceServices services;
            services.context = ActorContext{async.io().get_executor(),
                                            blocking ? blocking : async.io().get_executor(), async.context().timers};
            services.conditions = conditions;
            services.screenLock = [this] { return lockFlag; };
            services.environment = [this] { return environment; };
            services.makeWork = [this](const MaintenanceServices::Inputs& inputs) {
                built.push_back(inputs);
                return MaintenanceServices::Work{pass, [this] {
                                                     if (auto gate = sweepGate) gate->acquire();
                                                     ++sweeps;
                                                 }};
            };
            model->maintenance.setServices(std::move(services));
        }
        model->startMaintenance(nullptr, nullptr);
        settle();
    }

    ~AppModelMaintenanceTest() override {
        if (sweepGate) sweepGate->release();
        bool stopped = false;
        MainTask<void>::startDetached(stop(model.get(), &stopped));
        runUntil(stopped);
    }

    static MainTask<void> stop(AppModel* model, bool* done) {
        co_await model->stopMaintenance();
        *done = true;
    }

    // Turns the actors and the main loop until neither has work left.
    void settle() {
        for (int round = 0; round < 20; ++round) {
            async.drain();
            testing::drainMainLoop();
        }
    }
    // For work on a real pool: turns until `done`; each turn yields the processor a little, so
    // a loaded machine only makes this slower (the bound only ends a hung test).
    void runUntil(const bool& done) {
        for (int turn = 0; turn < 20000 && !done; ++turn) {
            async.drain();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool lastBusy() {
        std::lock_guard lock(busyMutex);
        return busyHeard.back();
    }

    testing::TemporaryDirectory folder;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(std::chrono::system_clock::now());
    testing::AsyncTest async;
    asio::any_io_executor blocking;
    bool configured = false;
    std::shared_ptr<std::binary_semaphore> sweepGate;
    std::shared_ptr<FakeConditions> conditions = std::make_shared<FakeConditions>();
    ScreenLockSource::Handler logind;
    std::shared_ptr<ScreenLockFlag> lockFlag = std::make_shared<ScreenLockFlag>(std::make_unique<FakeLockSource>(&logind));
    std::shared_ptr<CountingPass> pass = std::make_shared<CountingPass>();
    Environment environment;
    std::vector<MaintenanceServices::Inputs> built;
    std::atomic<int> sweeps{0};
    std::mutex busyMutex;
    std::vector<bool> busyHeard;
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelMaintenanceTest, StartStopStartSweepsOnceAndTicksOncePerStart) {
    auto& box = model->maintenance;
    EXPECT_FALSE(box.scheduler);
    EXPECT_FALSE(box.sweptAtLaunch);

    start();
    auto first = box.scheduler;
    auto firstActivity = box.activity;
    ASSERT_TRUE(first);
    ASSERT_TRUE(firstActivity);
    EXPECT_TRUE(box.sweptAtLaunch);
    EXPECT_EQ(sweeps, 1);
    EXPECT_EQ(pass->automatic, 1);  // the first tick found a pass due
    EXPECT_EQ(box.status().lastMaintenanceDay, std::optional<std::string>("2026-12-19"));
    EXPECT_FALSE(box.status().isRunning);

    // A second start while running changes nothing.
    start();
    EXPECT_EQ(box.scheduler, first);
    EXPECT_EQ(box.activity, firstActivity);
    EXPECT_EQ(built.size(), 1u);
    EXPECT_EQ(sweeps, 1);
    EXPECT_EQ(pass->automatic, 1);

    bool stopped = false;
    MainTask<void>::startDetached(stop(model.get(), &stopped));
    settle();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(box.scheduler);
    EXPECT_FALSE(box.activity);
    EXPECT_FALSE(firstActivity->isValid());
    EXPECT_TRUE(box.sweptAtLaunch);
    EXPECT_EQ(box.status().lastMaintenanceDay, std::optional<std::string>("2026-12-19"));  // kept

    start();
    ASSERT_TRUE(box.scheduler);
    EXPECT_NE(box.scheduler, first);
    EXPECT_NE(box.activity, firstActivity);
    EXPECT_EQ(built.size(), 2u);
    EXPECT_EQ(sweeps, 1);
    EXPECT_EQ(pass->automatic, 2);  // a new scheduler: its first tick runs a pass again
}

TEST_F(AppModelMaintenanceTest, TheActivityTicksEvery900SecondsAndStopsWithMaintenance) {
    start();
    int ticks = conditions->idleReads();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(async.timers().pendingSleeps(), std::vector<double>{900});

    clock->advance(std::chrono::seconds(900));
    async.advance(900);
    settle();
    EXPECT_EQ(conditions->idleReads(), 2);
    EXPECT_EQ(pass->automatic, 1);  // suitable, but the next pass is due an hour after the last
    for (int firing = 0; firing < 3; ++firing) {
        clock->advance(std::chrono::seconds(900));
        async.advance(900);
        settle();
    }
    EXPECT_EQ(conditions->idleReads(), 5);
    EXPECT_EQ(pass->automatic, 2);

    conditions->idle = 30;  // in use now
    async.advance(900);
    settle();
    EXPECT_EQ(conditions->idleReads(), 6);

    bool stopped = false;
    MainTask<void>::startDetached(stop(model.get(), &stopped));
    settle();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(async.timers().pendingSleeps().empty());
    async.advance(3600);
    settle();
    EXPECT_EQ(conditions->idleReads(), 6);
}

TEST_F(AppModelMaintenanceTest, ALockedScreenLetsAPassRunWhileTheMachineSeemsInUse) {
    conditions->idle = 5;
    start();
    EXPECT_EQ(pass->automatic, 0) << "in use and unlocked: the first tick runs nothing";
    EXPECT_TRUE(model->maintenance.scheduler);

    logind(true);
    async.advance(900);
    settle();
    EXPECT_EQ(pass->automatic, 1);
}

TEST_F(AppModelMaintenanceTest, StopWaitsForTheLaunchSweepWhichKeepsMaintenanceBusy) {
    // The sweep holds one thread of a real pool until the test lets it go; the pass uses the other.
    asio::thread_pool pool(2);
    blocking = pool.get_executor();
    sweepGate = std::make_shared<std::binary_semaphore>(0);
    start();
    runUntil(model->maintenance.status().lastMaintenanceDay.has_value());
    EXPECT_EQ(pass->automatic, 1);
    EXPECT_EQ(sweeps, 0);
    EXPECT_TRUE(model->maintenance.busy()->isBusy());
    {
        std::lock_guard lock(busyMutex);
        // From the sweep's start nothing reported idle, not even the pass's end.
        ASSERT_GE(busyHeard.size(), 4u);  // the hook's first answer, the sweep, the pass's statuses
        EXPECT_FALSE(busyHeard.front());
        EXPECT_EQ(std::count(busyHeard.begin() + 1, busyHeard.end(), false), 0);
    }

    bool stopped = false;
    MainTask<void>::startDetached(stop(model.get(), &stopped));
    settle();
    EXPECT_FALSE(model->maintenance.scheduler);
    EXPECT_FALSE(stopped);  // the scheduler has stopped, the sweep still runs

    sweepGate->release();
    runUntil(stopped);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(sweeps, 1);
    EXPECT_FALSE(lastBusy());
    sweepGate.reset();
    pool.join();
}

TEST_F(AppModelMaintenanceTest, BuildsTheDailyMaintenanceFromTheSettingsAndTheEnvironment) {
    Settings settings = Settings::defaultSettings();
    settings.retention.rawRetentionDays = 30;
    model->setSettings(settings);
    start();
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].policy.rawRetentionDays, 30);
    EXPECT_TRUE(built[0].sweepsTemporaryLocations);
    EXPECT_TRUE(built[0].dayStore);
    EXPECT_TRUE(built[0].state);

    bool stopped = false;
    MainTask<void>::startDetached(stop(model.get(), &stopped));
    settle();
    // A throwaway data folder of the tests' own keeps its temporary roots.
    environment = {{"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}, {"MORROWLAKE_HOME", (folder / "data").string()}};
    start();
    ASSERT_EQ(built.size(), 2u);
    EXPECT_FALSE(built[1].sweepsTemporaryLocations);
}

// Retention changes over the started model: a real database and settings file, fake maintenance.
class AppModelRetentionTest : public testing::AppModelFixture {};

MainTask<void> changeRetention(AppModel* model, int days, std::vector<int>* finished) {
    co_await model->setRetentionDays(days);
    finished->push_back(days);
}

TEST_F(AppModelRetentionTest, StartUpStartsMaintenanceAndShutdownStopsIt) {
    auto model = makeModel();
    testing::run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_TRUE(model->maintenance.scheduler);
    EXPECT_TRUE(model->maintenance.activity);
    ASSERT_EQ(maintenancePolicies.size(), 1u);
    EXPECT_EQ(maintenancePolicies[0], RetentionPolicyConfiguration::standard());
    testing::runUntil([&] { return launchSweeps == 1; });
    EXPECT_EQ(launchSweeps, 1);

    auto activity = model->maintenance.activity;
    testing::run(model->shutdown());
    EXPECT_FALSE(model->maintenance.scheduler);
    EXPECT_FALSE(activity->isValid());
}

TEST_F(AppModelRetentionTest, TheUpdateWiringsBusyFlagFollowsTheSweepAndThePasses) {
    SchedulerBusyFlag flag;
    std::atomic<int> idles{0};
    flag.addIdleObserver([&idles] { ++idles; });
    maintenanceConditions->idle = 600;  // suitable: the first tick runs a pass
    auto model = makeModel();
    UpdateServices services = model->updateServices();
    services.busyFlag = &flag;
    model->setUpdateServices(std::move(services));
    testing::run(model->bootstrap());
    testing::runUntil([&] { return launchSweeps == 1 && maintenancePass->automatic == 1 && !flag.busy(); });
    EXPECT_FALSE(flag.busy());
    EXPECT_GE(idles.load(), 1) << "busy while the sweep or the pass ran, idle after";
    testing::run(model->shutdown());
}

TEST_F(AppModelRetentionTest, ChangesAreSavedAndAppliedInCallOrder) {
    auto model = makeModel();
    testing::run(model->bootstrap());
    auto first = model->maintenance.scheduler;

    std::vector<int> finished;
    MainTask<void>::startDetached(changeRetention(model.get(), 30, &finished));
    MainTask<void>::startDetached(changeRetention(model.get(), 7, &finished));
    testing::runUntil([&] { return finished.size() == 2; });

    EXPECT_EQ(finished, (std::vector<int>{30, 7}));
    ASSERT_EQ(maintenancePolicies.size(), 3u);
    EXPECT_EQ(maintenancePolicies[1].rawRetentionDays, 30);
    EXPECT_EQ(maintenancePolicies[2].rawRetentionDays, 7);
    EXPECT_EQ(model->settings().retention.rawRetentionDays, std::optional<int64_t>(7));
    EXPECT_EQ(SettingsStore(paths).load().retention.rawRetentionDays, std::optional<int64_t>(7));
    ASSERT_TRUE(model->maintenance.scheduler);
    EXPECT_NE(model->maintenance.scheduler, first);
    EXPECT_EQ(launchSweeps, 1) << "a restart sweeps no more";
    testing::run(model->shutdown());
}

TEST_F(AppModelRetentionTest, AFailedSaveKeepsMaintenanceOnItsPolicy) {
    auto model = makeModel();
    testing::run(model->bootstrap());
    auto running = model->maintenance.scheduler;

    // A settings file that cannot be replaced.
    std::filesystem::remove(paths.settingsURL());
    std::filesystem::create_directories(paths.settingsURL() / "blocker");
    testing::run(model->setRetentionDays(30));
    EXPECT_TRUE(model->settingsError());
    EXPECT_EQ(model->maintenance.scheduler, running);
    EXPECT_EQ(maintenancePolicies.size(), 1u);
    EXPECT_EQ(model->settings().retention.rawRetentionDays, std::nullopt);
    testing::run(model->shutdown());
}

TEST_F(AppModelRetentionTest, AChangeWhileMaintenanceIsStoppedStartsNothing) {
    auto model = makeModel();
    testing::run(model->setRetentionDays(30));  // before start-up: nothing is open
    EXPECT_FALSE(model->maintenance.scheduler);
    EXPECT_TRUE(maintenancePolicies.empty());

    testing::run(model->bootstrap());
    testing::run(model->stopMaintenance());
    testing::run(model->setRetentionDays(21));
    EXPECT_FALSE(model->maintenance.scheduler) << "a stopped maintenance stays stopped";
    EXPECT_EQ(model->settings().retention.rawRetentionDays, std::optional<int64_t>(21));
    model->startMaintenance(model->database(), model->eventStore());
    ASSERT_EQ(maintenancePolicies.size(), 2u);
    EXPECT_EQ(maintenancePolicies[1].rawRetentionDays, 21) << "the next start takes the saved period";
    testing::run(model->shutdown());
}

}  // namespace
}  // namespace morrowlake
