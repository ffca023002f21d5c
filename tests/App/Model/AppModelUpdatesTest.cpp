#include "App/Model/AppModel.hpp"

#include <gtest/gtest.h>

#include "App/Updates/SchedulerBusyFlag.hpp"
#include "Core/Settings/SettingsStore.hpp"
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

using testing::run;

// Remembers the switches it is given; never starts.
struct SwitchFramework final : UpdateFramework {
    explicit SwitchFramework(std::shared_ptr<std::vector<std::string>> calls) : calls(std::move(calls)) {}
    void setAutomaticallyChecksForUpdates(bool value) override { calls->push_back(value ? "checks on" : "checks off"); }
    void setAutomaticallyDownloadsUpdates(bool value) override {
        calls->push_back(value ? "downloads on" : "downloads off");
    }
    void startUpdater() override { throw UpdaterError(UpdaterError::unavailable); }
    void checkForUpdates() override {}
    std::optional<Instant> lastUpdateCheckDate() const override { return std::nullopt; }
    bool canCheckForUpdates() const override { return false; }
    std::optional<std::string> feedURL() const override { return std::nullopt; }
    std::shared_ptr<std::vector<std::string>> calls;
};

class AppModelUpdatesTest : public testing::AppModelFixture {
protected:
    std::unique_ptr<AppModel> makeUpdatingModel() {
        auto model = makeModel();
        UpdateServices services = model->updateServices();
        services.busyFlag = &flag;
        services.makeFramework = [calls = calls](UpdaterDelegate&, UpdaterUserDriverDelegate&) {
            return std::make_unique<SwitchFramework>(calls);
        };
        model->setUpdateServices(std::move(services));
        return model;
    }

    SchedulerBusyFlag flag;
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
};

TEST_F(AppModelUpdatesTest, StartUpBuildsTheStoppedUpdaterAndTheSwitchesAreSaved) {
    auto model = makeUpdatingModel();
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    ASSERT_TRUE(model->updaterBox.hasController()) << "start-up builds the updater";
    EXPECT_TRUE(model->updaterBox.isStopped());
    EXPECT_EQ(model->updaterBox.explanation(), "Updates are not available on this system.");
    EXPECT_EQ(*calls, (std::vector<std::string>{"checks on", "downloads off"})) << "from the default settings";

    run(model->setChecksForUpdatesAutomatically(false));
    run(model->setInstallsUpdatesSilently(true));
    EXPECT_EQ(*calls, (std::vector<std::string>{"checks on", "downloads off", "checks off", "downloads on"}));
    EXPECT_FALSE(model->settings().checksForUpdatesAutomatically);
    EXPECT_TRUE(model->settings().installsUpdatesSilently);
    EXPECT_FALSE(model->settingsError());
    const Settings saved = SettingsStore(paths).load();
    EXPECT_FALSE(saved.checksForUpdatesAutomatically);
    EXPECT_TRUE(saved.installsUpdatesSilently);
    run(model->shutdown());
}

TEST_F(AppModelUpdatesTest, ASwitchBeforeStartUpReachesTheUpdaterButIsNotSaved) {
    auto model = makeUpdatingModel();
    model->startUpdater();
    run(model->setChecksForUpdatesAutomatically(false));
    EXPECT_EQ(calls->back(), "checks off");
    EXPECT_TRUE(model->settings().checksForUpdatesAutomatically);
    EXPECT_EQ(model->settingsError(), "Settings are unavailable until Morrowlake finishes starting.");
    EXPECT_FALSE(std::filesystem::exists(paths.settingsURL()));
}

// The flag starts from maintenance's own answer: the status reaches the main thread only after
// a pass has started or ended, so it may still say a finished pass runs.
TEST_F(AppModelUpdatesTest, TheBusyFlagStartsFromMaintenancesOwnAnswer) {
    for (bool passRunning : {false, true}) {
        SCOPED_TRACE(passRunning ? "a pass runs" : "the last pass has ended");
        auto model = makeUpdatingModel();
        MaintenanceStatus stale;
        stale.isRunning = !passRunning;
        model->maintenance.setStatus(stale);
        model->maintenance.busy()->setPassRunning(passRunning);
        flag.set(!passRunning);
        model->startUpdater();
        EXPECT_EQ(flag.busy(), passRunning);
    }
}

}  // namespace
}  // namespace morrowlake
