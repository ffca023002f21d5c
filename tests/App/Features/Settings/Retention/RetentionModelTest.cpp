// The Retention pane's model without a pane or an application model: a manual purge on a real
// scheduler, and the vacuum time and size read from a real database once it is given.

#include "App/Features/Settings/Retention/RetentionModel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "App/Features/Settings/Retention/RetentionRules.hpp"
#include "App/Maintenance/MaintenanceBox.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

using namespace std::chrono_literals;
using testing::run;
using testing::turnUntil;

// A manual pass that waits for the test's word, then answers a report or a failure.
class HeldPass final : public MaintenancePass {
public:
    std::optional<MaintenanceReport> runIfNeeded(ShouldContinue) override { return std::nullopt; }
    MaintenanceReport runNow(ShouldContinue) override {
        ++manual;
        if (held) release.get_future().wait();
        if (failure) throw std::runtime_error(*failure);
        return report;
    }
    std::optional<std::string> lastRunDay() override { return std::nullopt; }

    bool held = false;
    std::promise<void> release;
    MaintenanceReport report;
    std::optional<std::string> failure;
    std::atomic<int> manual{0};
};

class RetentionModelTest : public ::testing::Test {
protected:
    RetentionModelTest() {
        testing::qtApplication();
        MaintenanceServices services;
        services.context = ActorContext{threads.executor(), threads.blocking(), std::make_shared<testing::ManualTimers>()};
        box.setServices(std::move(services));
    }
    ~RetentionModelTest() override {
        if (box.scheduler) run(onExecutor(box.services().context.executor, box.scheduler->stop()));
    }

    void startScheduler() {
        box.scheduler = MaintenanceScheduler::make(box.services().context, pass, clock, [] { return false; },
                                                   MaintenanceBox::statusCallback(&box, box.busy()));
    }
    void settle() {
        turnUntil([this] { return !model.isPurging(); });
        testing::drainMainLoop();
    }

    ServiceThreads threads{2, 1};
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(1714550400)));
    std::shared_ptr<HeldPass> pass = std::make_shared<HeldPass>();
    MaintenanceBox box;
    std::vector<int> savedDays;
    RetentionModel model{box, RetentionModel::Services{
                                  threads.blocking(),
                                  [this](int days) -> MainTask<void> {
                                      savedDays.push_back(days);
                                      co_return;
                                  },
                                  "/data/morrowlake.sqlite",
                                  "/data/morrowlake.sqlite",
                              }};
};

TEST_F(RetentionModelTest, APurgeShowsItsProgressThenItsSummaryTheStatusAndTheVacuumItLeft) {
    auto database = Database::openInMemory();
    model.setDatabase(database);
    startScheduler();
    pass->held = true;
    pass->report.ranAt = clock->now();
    pass->report.purgedDays = {"2024-04-01"};
    pass->report.dbSizeBytes = 4096;
    pass->report.trigger = MaintenanceReport::Trigger::manual;
    ASSERT_TRUE(model.canPurge());

    int changes = 0;
    QObject::connect(&model, &RetentionModel::changed, [&changes] { ++changes; });
    MainTask<void>::startDetached(model.purge());
    testing::drainMainLoop();
    EXPECT_TRUE(model.isPurging()) << "under way until the pass answers";
    EXPECT_EQ(model.purgeMessage(), std::nullopt);
    EXPECT_GT(changes, 0);

    // The pass stores its vacuum time; the model reads it back before the purge ends.
    CollectorStateStore(database).setDate(clock->now() - 1h, CollectorStateKeys::retentionLastVacuum);
    pass->release.set_value();
    settle();
    EXPECT_FALSE(model.isPurging());
    EXPECT_EQ(model.purgeMessage(), pass->report.summary());
    EXPECT_EQ(model.status().lastMaintenance, pass->report) << "the box has the state after the pass";
    EXPECT_EQ(model.lastVacuum(), std::optional<Instant>(clock->now() - 1h));
}

TEST_F(RetentionModelTest, AFailedPurgeShowsItsSentenceAndWithoutASchedulerNothingHappens) {
    startScheduler();
    pass->failure = "the disk is full";
    run(model.purge());
    EXPECT_EQ(model.purgeMessage(), "the disk is full");
    EXPECT_FALSE(model.isPurging());

    run(onExecutor(box.services().context.executor, box.scheduler->stop()));
    box.scheduler = nullptr;
    EXPECT_FALSE(model.canPurge());
    run(model.purge());
    EXPECT_EQ(pass->manual.load(), 1);
    EXPECT_EQ(model.purgeMessage(), "the disk is full") << "kept: no pass ran";

    // A pane shown afresh forgets the last purge's sentence.
    model.refresh();
    EXPECT_EQ(model.purgeMessage(), std::nullopt);
}

TEST_F(RetentionModelTest, ARefreshWaitsForTheDatabaseThenReadsTheVacuumAndTheSize) {
    model.refresh();
    testing::drainMainLoop();
    EXPECT_EQ(model.lastVacuum(), std::nullopt);
    EXPECT_EQ(model.measuredBytes(), std::nullopt) << "nothing to measure before start-up";

    auto database = Database::openInMemory();
    CollectorStateStore(database).setDate(clock->now() - 48h, CollectorStateKeys::retentionLastVacuum);
    model.setDatabase(database);
    turnUntil([this] { return model.lastVacuum() && model.measuredBytes(); });
    EXPECT_EQ(model.lastVacuum(), std::optional<Instant>(clock->now() - 48h));
    EXPECT_EQ(model.measuredBytes(), std::optional<int64_t>(database->sizeBytes()));

    // A status that carries the size is not measured again.
    MaintenanceStatus status;
    MaintenanceReport report;
    report.dbSizeBytes = 1234;
    status.lastMaintenance = report;
    const int64_t measured = *model.measuredBytes();
    box.setStatus(status);
    testing::drainMainLoop();
    EXPECT_EQ(model.measuredBytes(), measured);
}

TEST_F(RetentionModelTest, SettingsNotifyOnlyWhenTheyChangeAndTheSaveGoesToTheService) {
    int changes = 0;
    QObject::connect(&model, &RetentionModel::changed, [&changes] { ++changes; });
    Settings settings = model.settings();
    model.setSettings(settings);
    EXPECT_EQ(changes, 0);
    settings.retention.rawRetentionDays = 30;
    model.setSettings(settings);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(RetentionRules::storedWindow(model.settings()), 30);
    run(model.setRetentionDays(21));
    EXPECT_EQ(savedDays, std::vector<int>{21});
}

}  // namespace
}  // namespace morrowlake
