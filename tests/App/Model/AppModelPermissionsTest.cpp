#include "App/Model/AppModel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Startup/LoginItem.hpp"
#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/Startup/VisibleRefresh.hpp"
#include "App/Startup/WiFiAuthorization.hpp"
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

using namespace std::chrono_literals;

class FakeWindow final : public RefreshWindow {
public:
    bool isShown() const override { return shown; }
    bool isMinimised() const override { return false; }
    bool isExposed() const override { return true; }
    void setShown(bool value) {
        shown = value;
        Q_EMIT stateChanged();
    }
    bool shown = true;
};

MainTask<bool> answer(bool value) { co_return value; }

class AppModelPermissionsTest : public testing::AppModelFixture {
protected:
    std::unique_ptr<AppModel> readyModel(bool servicesEnabled = true) {
        auto model = makeModel(servicesEnabled);
        model->setPermissionProbes({
            .accessibilityTrusted = [this] { return answer(accessibility); },
            .loginItemEnabled =
                [this] {
                    ++loginItemReads;
                    return loginItem;
                },
        });
        testing::run(model->bootstrap());
        EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        return model;
    }

    testing::ScopedEnvironment config{"XDG_CONFIG_HOME", (folder.path() / "config").c_str()};
    bool accessibility = true;
    bool loginItem = false;
    int loginItemReads = 0;
};

TEST_F(AppModelPermissionsTest, EachChangedSnapshotRefreshesOnceAndBringsTheLoginItemSettingInStep) {
    auto model = readyModel();
    int tick = model->refreshTick();

    testing::run(model->refreshPermissionsIfChanged());
    EXPECT_EQ(model->lastPermissionSnapshot(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(model->refreshTick(), tick + 1) << "the first check always refreshes";
    testing::run(model->refreshPermissionsIfChanged());
    EXPECT_EQ(model->refreshTick(), tick + 1) << "nothing changed: no refresh";

    model->setSetupNotice(std::string("Approve the login item."));
    loginItem = true;  // switched on in the desktop's settings
    testing::run(model->refreshPermissionsIfChanged());
    EXPECT_EQ(model->refreshTick(), tick + 2);
    EXPECT_TRUE(model->settings().launchAtLogin);
    EXPECT_FALSE(model->setupNotice()) << "the approval notice no longer applies";

    model->setSetupNotice(std::string("Something else."));
    accessibility = false;
    testing::run(model->refreshPermissionsIfChanged());
    EXPECT_EQ(model->lastPermissionSnapshot(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(model->refreshTick(), tick + 3);
    EXPECT_TRUE(model->settings().launchAtLogin);

    loginItem = false;  // switched off in the desktop's settings
    testing::run(model->refreshPermissionsIfChanged());
    EXPECT_EQ(model->refreshTick(), tick + 4);
    EXPECT_FALSE(model->settings().launchAtLogin);
    EXPECT_EQ(model->setupNotice(), std::optional<std::string>("Something else.")) << "only switching on clears it";
}

TEST_F(AppModelPermissionsTest, AModelWithoutServicesNeverReadsTheLoginItem) {
    auto model = readyModel(false);
    loginItem = true;
    int tick = model->refreshTick();
    testing::run(model->refreshPermissionsIfChanged());
    EXPECT_EQ(model->lastPermissionSnapshot(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(loginItemReads, 0);
    EXPECT_FALSE(model->settings().launchAtLogin);
    EXPECT_EQ(model->refreshTick(), tick + 1);
}

TEST_F(AppModelPermissionsTest, WiFiTrackingRequestsAccessOnlyWhenSwitchedOnAndSaved) {
    auto model = readyModel();
    int requests = 0;
    auto request = [&requests] { ++requests; };
    testing::run(model->setWiFiTracking(true, request));
    EXPECT_TRUE(model->settings().wifiTrackingEnabled);
    EXPECT_EQ(requests, 1);
    testing::run(model->setWiFiTracking(false, request));
    EXPECT_FALSE(model->settings().wifiTrackingEnabled);
    EXPECT_EQ(requests, 1) << "switching off asks nothing";

    auto idle = makeModel();  // not started: the change cannot be saved
    testing::run(idle->setWiFiTracking(true, request));
    EXPECT_TRUE(idle->settingsError());
    EXPECT_EQ(requests, 1) << "nothing is requested when the save failed";
}

TEST_F(AppModelPermissionsTest, StartUpRefreshesWithPermissionChecksOnEveryWiFiAuthorisationChange) {
    auto model = readyModel();
    int tick = model->refreshTick();
    WiFiAuthorization::shared().locationManagerDidChangeAuthorization();
    testing::runUntil([&] { return model->refreshTick() > tick; });
    EXPECT_EQ(model->refreshTick(), tick + 1);

    model.reset();
    WiFiAuthorization::shared().locationManagerDidChangeAuthorization();
    testing::drainMainLoop();  // the action holds the model weakly: nothing happens once it is gone
    WiFiAuthorization::shared().onAuthorizationChange = nullptr;
}

TEST_F(AppModelPermissionsTest, NoLoginItemSyncWhileOnboardingFinishes) {
    auto model = readyModel();
    model->startOnboarding();
    auto session = model->onboarding();
    ASSERT_TRUE(session);
    // Setup keeps the login item off, while the check would bring it on.
    OnboardingProgress off = session->progress();
    off.launchAtLogin = false;
    session->setProgress(off);
    bool attempted = false;
    // The moment the session starts finishing, a permission check brings a changed login item.
    QObject::connect(session.get(), &OnboardingModel::changed, [&] {
        if (!session->isFinishing() || attempted) return;
        attempted = true;
        MainTask<void>::startDetached(model->synchronizeLoginItem(true));
    });
    testing::run(model->finishOnboarding());
    testing::drainMainLoop();
    ASSERT_TRUE(attempted);
    EXPECT_FALSE(model->settings().launchAtLogin) << "onboarding sets the login item itself";

    testing::run(model->synchronizeLoginItem(true));
    EXPECT_TRUE(model->settings().launchAtLogin) << "once it has finished the state is followed";
}

TEST_F(AppModelPermissionsTest, SetLaunchAtLoginSavesOnlyWhatTheSystemAccepted) {
    auto model = readyModel();
    std::vector<bool> asked;
    auto refusing = [&asked](bool wanted) -> std::optional<std::string> {
        asked.push_back(wanted);
        return std::string("The system refused the login item: no.");
    };
    EXPECT_EQ(testing::value(model->setLaunchAtLogin(true, refusing)),
              std::optional<std::string>("The system refused the login item: no."));
    EXPECT_FALSE(model->settings().launchAtLogin);

    auto accepting = [&asked](bool wanted) -> std::optional<std::string> {
        asked.push_back(wanted);
        return std::nullopt;
    };
    EXPECT_EQ(testing::value(model->setLaunchAtLogin(true, accepting)), std::nullopt);
    EXPECT_TRUE(model->settings().launchAtLogin);
    EXPECT_EQ(asked, (std::vector<bool>{true, true}));

    // With the real autostart entry.
    EXPECT_EQ(testing::value(model->setLaunchAtLogin(false, LoginItem::set)), std::nullopt);
    EXPECT_FALSE(model->settings().launchAtLogin);
    EXPECT_EQ(testing::value(model->setLaunchAtLogin(true, LoginItem::set)), std::nullopt);
    EXPECT_TRUE(LoginItem::isRegistered());
}

TEST_F(AppModelPermissionsTest, SetLaunchAtLoginAnswersTheSettingsErrorWhenTheSaveFails) {
    auto model = makeModel();  // not started: settings cannot be saved
    auto answerText = testing::value(model->setLaunchAtLogin(true, [](bool) { return std::optional<std::string>(); }));
    ASSERT_TRUE(answerText);
    EXPECT_EQ(answerText, model->settingsError());
    EXPECT_FALSE(model->settings().launchAtLogin);
}

TEST_F(AppModelPermissionsTest, ARegisteredWindowDrivesThePresentationFlagAndTheTimedRefresh) {
    testing::ManualDelays delays;
    auto model = readyModel();
    ASSERT_TRUE(model->visibleRefresh());
    EXPECT_EQ(model->visibleRefresh()->interval(), 30s);
    int tick = model->refreshTick();

    FakeWindow window;
    model->observeRefreshWindow(&window);
    testing::runUntil([&] { return model->refreshTick() > tick; });
    EXPECT_TRUE(model->isPresentationVisible());
    EXPECT_EQ(model->refreshTick(), tick + 1) << "a refresh at once";
    testing::drainMainLoop();  // the task goes on to its sleep
    delays.advance(30s);
    testing::runUntil([&] { return model->refreshTick() > tick + 1; });
    EXPECT_EQ(model->refreshTick(), tick + 2);

    window.setShown(false);
    EXPECT_FALSE(model->isPresentationVisible());
    delays.advance(90s);
    testing::drainMainLoop();
    EXPECT_EQ(model->refreshTick(), tick + 2);

    testing::run(model->shutdown());
    window.setShown(true);
    EXPECT_TRUE(model->isPresentationVisible());
    EXPECT_FALSE(model->visibleRefresh()->isRunning()) << "after shutdown no timed refresh starts";
    testing::drainMainLoop();
    EXPECT_EQ(model->refreshTick(), tick + 2);
}

}  // namespace
}  // namespace morrowlake
