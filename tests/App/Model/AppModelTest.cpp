#include "App/Model/AppModel.hpp"
#include "App/Shell/AppTermination.hpp"

#include <gtest/gtest.h>

#include "App/Features/MainWindow/MainWindowModel.hpp"
#include "App/Features/MenuBar/TrayModel.hpp"
#include "App/Features/Settings/Privacy/ClearHistoryModel.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

class AppModelTest : public ::testing::Test {
protected:
    AppModelTest() { testing::qtApplication(); }

    std::unique_ptr<AppModel> makeModel() {
        auto model = std::make_unique<AppModel>(AppPaths(folder / "data"), clock, true, std::make_shared<AccessBox>());
        QObject::connect(model.get(), &AppModel::changed, [this](AppModel::Field field) { notified.push_back(field); });
        return model;
    }

    testing::TemporaryDirectory folder;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(std::chrono::system_clock::now());
    std::vector<AppModel::Field> notified;
};

TEST_F(AppModelTest, StartsIdleWithNothingOpenAndTouchesNoFile) {
    auto model = makeModel();
    EXPECT_EQ(model->loadState(), AppModel::LoadState::makeIdle());
    EXPECT_TRUE(model->collectorStatuses().empty());
    EXPECT_EQ(model->refreshTick(), 0);
    EXPECT_EQ(model->currentDayKey(), LocalDay::dayKey(clock->now(), Calendar::current()));
    EXPECT_FALSE(model->isPresentationVisible());
    EXPECT_EQ(model->settings(), Settings::defaultSettings());
    EXPECT_FALSE(model->settingsError());
    EXPECT_FALSE(model->isClearingHistory());
    EXPECT_FALSE(model->historyMessage());
    EXPECT_EQ(model->historyRevision(), 0);
    EXPECT_FALSE(model->requiresRelaunch());
    EXPECT_FALSE(model->setupNotice());
    EXPECT_FALSE(model->database);
    EXPECT_FALSE(model->eventStore);
    EXPECT_FALSE(model->dayStore);
    EXPECT_FALSE(model->captureWiring());
    EXPECT_FALSE(model->instanceLease);
    EXPECT_TRUE(model->lastPermissionSnapshot.empty());
    EXPECT_FALSE(model->navigator.hasExplicitRoute);
    EXPECT_EQ(model->navigator.section, Navigator::Section::activity);
    EXPECT_TRUE(model->servicesEnabled());
    EXPECT_EQ(model->log.category(), "app");
    EXPECT_EQ(model->databasePath(), (folder / "data" / "morrowlake.sqlite").string());
    EXPECT_FALSE(std::filesystem::exists(folder / "data"));
    EXPECT_TRUE(notified.empty());
}

TEST_F(AppModelTest, ValueFieldsNotifyOnlyWhenTheValueChanges) {
    auto model = makeModel();
    model->setLoadState(AppModel::LoadState::makeReady());
    model->setLoadState(AppModel::LoadState::makeReady());
    model->setLoadState(AppModel::LoadState::makeFailed("One."));
    model->setLoadState(AppModel::LoadState::makeFailed("One."));
    model->setLoadState(AppModel::LoadState::makeFailed("Two."));
    using F = AppModel::Field;
    EXPECT_EQ(notified, (std::vector<F>{F::loadState, F::loadState, F::loadState}));

    notified.clear();
    model->setRefreshTick(0);
    model->setRefreshTick(1);
    model->setSettingsError(std::nullopt);
    model->setSettingsError(std::string("Bad."));
    model->setSettings(Settings::defaultSettings());
    Settings changed = Settings::defaultSettings();
    changed.showDockIcon = !changed.showDockIcon;
    model->setSettings(changed);
    model->setCollectorStatuses({});
    model->setIsPresentationVisible(false);
    model->setIsPresentationVisible(true);
    EXPECT_EQ(notified, (std::vector<F>{F::refreshTick, F::settingsError, F::settings, F::isPresentationVisible}));
}

TEST_F(AppModelTest, ReferenceFieldsAlwaysNotify) {
    auto model = makeModel();
    model->setCaptureWiring(nullptr);
    model->setCaptureWiring(nullptr);
    EXPECT_EQ(notified, (std::vector<AppModel::Field>{AppModel::Field::captureWiring, AppModel::Field::captureWiring}));
}

TEST_F(AppModelTest, TheActivityModelFollowsStartUpClearedHistoryTheTickAndTheDay) {
    auto model = makeModel();
    const std::string today = model->currentDayKey();
    EXPECT_EQ(model->activity.upkeep.get(), (ActivityModel::Upkeep{false, 0, 0, today}));
    EXPECT_FALSE(model->featureStores()) << "no stores before the database is open";
    model->setLoadState(AppModel::LoadState::makeReady());
    model->setHistoryRevision(2);
    model->setRefreshTick(7);
    model->setCurrentDayKey("2026-03-05");
    EXPECT_EQ(model->activity.upkeep.get(), (ActivityModel::Upkeep{true, 2, 7, "2026-03-05"}));
    model->setLoadState(AppModel::LoadState::makeFailed("The disk is full."));
    EXPECT_FALSE(model->activity.upkeep.get().ready);
}

// The narrow models the views take start from this model's values and follow its changes;
// their operations reach this model.
TEST_F(AppModelTest, TheWindowAndClearHistoryModelsFollowTheApplication) {
    auto model = makeModel();
    model->setSetupNotice("Launch at login could not be turned on.");
    MainWindowModel& window = model->mainWindowModel();
    EXPECT_FALSE(window.startFailure.get());
    EXPECT_EQ(window.setupNotice.get(), "Launch at login could not be turned on.");
    EXPECT_EQ(window.settingsFile(), model->paths().settingsURL());

    model->setLoadState(AppModel::LoadState::makeFailed("The database is locked.", true));
    model->setRequiresRelaunch(true);
    model->setIsPresentationVisible(true);
    EXPECT_EQ(window.startFailure.get(), (MainWindowModel::StartFailure{"The database is locked.", true}));
    EXPECT_TRUE(window.requiresRelaunch.get());
    EXPECT_TRUE(window.isPresentationVisible.get());
    window.operations().dismissSetupNotice();
    EXPECT_FALSE(model->setupNotice());
    EXPECT_FALSE(window.setupNotice.get());
    model->setLoadState(AppModel::LoadState::makeReady());
    EXPECT_FALSE(window.startFailure.get());

    ClearHistoryModel& clearing = model->clearHistoryModel();
    int changes = 0;
    QObject::connect(&clearing, &ClearHistoryModel::changed, [&changes] { ++changes; });
    model->setIsClearingHistory(true);
    model->setHistoryMessage("Cleared last hour. Settings and trackers are unchanged.");
    EXPECT_TRUE(clearing.isClearing.get());
    EXPECT_EQ(clearing.message.get(), "Cleared last hour. Settings and trackers are unchanged.");
    EXPECT_EQ(changes, 2);
    model->setIsClearingHistory(false);
    EXPECT_FALSE(clearing.isClearing.get());
}

TEST_F(AppModelTest, TheTrayModelFollowsStartUpThePermissionsTheUpdaterAndTheTick) {
    auto model = makeModel();
    TrayModel& tray = model->trayModel();
    EXPECT_EQ(tray.start.get(), TrayModel::Start{});
    EXPECT_FALSE(tray.update->hasReminder);
    EXPECT_EQ(tray.capture->control,
              PopoverActions::captureControl(model->settings().captureEnabled, false, model->captureSummary()));
    EXPECT_FALSE(tray.capture->isPaused);

    model->setLoadState(AppModel::LoadState::makeFailed("The database is locked."));
    EXPECT_EQ(tray.start.get(), (TrayModel::Start{TrayModel::Start::failed, "The database is locked."}));
    model->setLoadState(AppModel::LoadState::makeReady());
    EXPECT_EQ(tray.start->value, TrayModel::Start::ready);
    model->setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeMissingPermission("titles")}});
    EXPECT_TRUE(tray.windowPermissionMissing.get());
    model->setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeRunning()}});
    EXPECT_FALSE(tray.windowPermissionMissing.get());

    model->updaterBox.apply(UpdateReminder::Found{"2.0", false});
    EXPECT_TRUE(tray.update->hasReminder);
    EXPECT_EQ(tray.update->rowTitle, model->updaterBox.reminder().rowTitle());
    EXPECT_TRUE(tray.update->rowTitle);
    model->updaterBox.apply(UpdateReminder::Ended{});
    EXPECT_FALSE(tray.update->hasReminder);

    int ticks = 0;
    QObject::connect(&tray, &TrayModel::changed, [&ticks](TrayModel::Field field) {
        if (field == TrayModel::Field::refreshTick) ++ticks;
    });
    model->setRefreshTick(3);
    EXPECT_EQ(tray.refreshTick.get(), 3);
    EXPECT_EQ(ticks, 1);
}

TEST_F(AppModelTest, StartUpAndShutdownRunAsCoroutinesOnTheHeadlessLoop) {
    testing::ManualDelays delays;
    AppTermination::resetForTesting();
    int exits = 0;
    AppTermination::exitApplication = [&] { ++exits; };
    auto model = makeModel();
    AppModel* shared = model.get();
    MainTask<void>::startDetached(
        AppTermination::launch([shared] { return shared->shutdown(); }, [shared] { return shared->bootstrap(); }));
    testing::drainMainLoop();
    EXPECT_TRUE(AppTermination::work);
    AppTermination::requestQuit();
    // Start-up opens the database on the blocking pool; every pool result comes back as an event,
    // so the loop waits for events (no clock) until the quit is through.
    for (int turn = 0; turn < 100000 && exits == 0; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(exits, 1) << "the model's shutdown ended before the limit";
    EXPECT_FALSE(AppTermination::work);
    // The quit waited for start-up, which reached ready in the temporary data folder.
    EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_TRUE(std::filesystem::exists(folder / "data" / "morrowlake.sqlite"));
    AppTermination::resetForTesting();
}

}  // namespace
}  // namespace morrowlake
