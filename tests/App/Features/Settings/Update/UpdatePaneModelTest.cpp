// The Updates pane's model as the application model gives it, over a started model and a live
// fake framework: the switches reach the updater and the settings file, and the box follows.

#include "App/Features/Settings/Update/UpdatePaneModel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Model/AppModel.hpp"
#include "App/Updates/SchedulerBusyFlag.hpp"
#include "App/Updates/UpdaterBox.hpp"
#include "Core/Settings/SettingsStore.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/LiveUpdateFramework.hpp"

namespace morrowlake {
namespace {

using testing::run;

class UpdatePaneModelTest : public testing::AppModelFixture {
protected:
    void TearDown() override {
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
    }

    UpdatePaneModel& start(bool live) {
        model = makeModel();
        UpdateServices services = model->updateServices();
        services.busyFlag = &flag;
        if (live) {
            services.isReleaseSigned = [] { return true; };
            services.makeFramework = [state = state](UpdaterDelegate&, UpdaterUserDriverDelegate&) {
                return std::make_unique<testing::LiveUpdateFramework>(state);
            };
        }
        model->setUpdateServices(std::move(services));
        run(model->bootstrap());
        EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        model->dismissOnboarding();
        return model->updatePane();
    }

    SchedulerBusyFlag flag;
    std::shared_ptr<testing::LiveUpdateFramework::State> state = std::make_shared<testing::LiveUpdateFramework::State>();
    std::unique_ptr<AppModel> model;
};

TEST_F(UpdatePaneModelTest, OnThisSystemTheUpdaterIsStoppedAndTheStoredSwitchesShow) {
    UpdatePaneModel& pane = start(false);
    ASSERT_TRUE(testing::value(model->updateSettings([](Settings& settings) { settings.installsUpdatesSilently = true; })));
    EXPECT_TRUE(pane.updater.hasController());
    EXPECT_TRUE(pane.updater.isStopped());
    EXPECT_EQ(pane.updater.explanation(), "Updates are not available on this system.");
    EXPECT_EQ(pane.updater.feedURL(), "") << "the null framework has no feed";
    EXPECT_TRUE(pane.settings.value().installsUpdatesSilently);
}

TEST_F(UpdatePaneModelTest, CheckNowReachesTheUpdaterAndTheBoxReadsTheNewCheck) {
    state->feed = "https://updates.example.org/appcast.xml";
    UpdatePaneModel& pane = start(true);
    EXPECT_FALSE(pane.updater.isStopped());
    EXPECT_EQ(pane.updater.feedURL(), "https://updates.example.org/appcast.xml");
    EXPECT_EQ(pane.updater.lastCheck(), std::nullopt);

    state->last = Instant(std::chrono::seconds(1'766'000'000));
    pane.checkForUpdatesNow();
    EXPECT_EQ(state->calls.back(), "check");
    EXPECT_EQ(pane.updater.lastCheck(), state->last);
}

TEST_F(UpdatePaneModelTest, AFlipSavesTheSettingAndRefreshesTheBox) {
    UpdatePaneModel& pane = start(true);
    state->calls.clear();
    const int readsBefore = state->lastCheckReads;
    state->last = Instant(std::chrono::seconds(1'766'000'000));
    run(pane.setChecksForUpdatesAutomatically(false));
    EXPECT_EQ(state->calls, std::vector<std::string>{"checks off"});
    EXPECT_FALSE(pane.settings.value().checksForUpdatesAutomatically);
    EXPECT_FALSE(SettingsStore(paths).load().checksForUpdatesAutomatically);
    EXPECT_GT(state->lastCheckReads, readsBefore);
    EXPECT_EQ(pane.updater.lastCheck(), state->last) << "the refreshed box holds the new check";

    state->calls.clear();
    run(pane.setInstallsUpdatesSilently(true));
    EXPECT_EQ(state->calls, std::vector<std::string>{"downloads on"});
    EXPECT_TRUE(pane.settings.value().installsUpdatesSilently);
    EXPECT_TRUE(SettingsStore(paths).load().installsUpdatesSilently);
}

}  // namespace
}  // namespace morrowlake
