#include "App/Model/AppModel.hpp"

#include <gtest/gtest.h>

#include "App/Shell/MainWindowOpener.hpp"
#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "Core/Settings/SettingsStore.hpp"
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

using testing::run;

MainTask<bool> answering(std::shared_ptr<bool> granted) { co_return *granted; }

OnboardingModel::AccessibilityTest answeringWith(bool granted) {
    return [granted] { return answering(std::make_shared<bool>(granted)); };
}

// A session's choice of launch at login, as its views would set it.
void chooseLaunchAtLogin(OnboardingModel& session, bool wanted) {
    OnboardingProgress progress = session.progress();
    progress.launchAtLogin = wanted;
    session.setProgress(progress);
}

class AppModelOnboardingTest : public testing::AppModelFixture {
protected:
    ~AppModelOnboardingTest() override { testing::drainMainLoop(); }

    std::unique_ptr<AppModel> readyModel() {
        auto model = makeModel();
        model->setPermissionProbes({.accessibilityTrusted = [] { return answering(std::make_shared<bool>(false)); }, .loginItemEnabled = {}});
        run(model->bootstrap());
        EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        return model;
    }
};

TEST_F(AppModelOnboardingTest, AFreshStartPresentsOnboardingOnceTheWindowCanOpen) {
    auto model = readyModel();
    ASSERT_TRUE(model->onboarding()) << "onboarding is due on a fresh folder";
    EXPECT_TRUE(MainWindowOpener::pending) << "no opener yet: the window opens once it is installed";
    int opened = 0;
    MainWindowOpener::install([&] { ++opened; });
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(WindowPresentation::shared().hasOpenWindow);

    // Due again, but a session is open: nothing changes.
    auto session = model->onboarding();
    model->presentOnboardingIfNeeded();
    EXPECT_EQ(model->onboarding(), session);
    EXPECT_EQ(opened, 1);
}

TEST_F(AppModelOnboardingTest, OnboardingIsPresentedOnlyWhenReadyAndNotCompleted) {
    auto idle = makeModel();
    idle->presentOnboardingIfNeeded();
    idle->startOnboarding();
    EXPECT_FALSE(idle->onboarding());
    EXPECT_FALSE(MainWindowOpener::pending);

    Settings completed = Settings::defaultSettings();
    completed.onboardingCompleted = true;
    std::filesystem::create_directories(paths.container());
    SettingsStore(paths).save(completed);
    auto model = makeModel();
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_FALSE(model->onboarding());
    EXPECT_FALSE(MainWindowOpener::pending);

    model->startOnboarding();  // "Show onboarding again"
    ASSERT_TRUE(model->onboarding());
    EXPECT_EQ(model->onboarding()->installer().settingsURL(), AppPaths::claudeSettingsURL());
    EXPECT_TRUE(model->onboarding()->installer().verifiesLocation());
    EXPECT_EQ(model->onboarding()->codex().home, AppPaths::homeDirectory());
}

TEST_F(AppModelOnboardingTest, AModelWithoutServicesNeverTouchesTheSystemsLoginItem) {
    auto model = makeModel(false);
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_FALSE(model->onboarding()) << "not presented without services";
    model->startOnboarding();
    ASSERT_TRUE(model->onboarding());
    EXPECT_FALSE(model->onboarding()->progress().launchAtLogin) << "a repeated run: the preview item is off";
    chooseLaunchAtLogin(*model->onboarding(), true);
    run(model->finishOnboarding());
    EXPECT_FALSE(model->onboarding());
    EXPECT_TRUE(model->settings().launchAtLogin) << "the preview item follows the choice";
    EXPECT_FALSE(std::filesystem::exists(folder / "config" / "autostart" / LoginItem::fileName));
}

TEST_F(AppModelOnboardingTest, FinishingSavesTheChoicesAndClosesTheSession) {
    auto model = readyModel();
    auto session = model->onboarding();
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->progress().launchAtLogin) << "a first run";
    std::filesystem::create_directories(folder / "home" / "Projects");
    OnboardingProgress chosen = session->progress();
    chosen.addFolder("~/Projects");
    session->setProgress(chosen);
    model->setSetupNotice(std::string("Earlier notice."));
    run(model->finishOnboarding());
    EXPECT_FALSE(model->onboarding());
    EXPECT_FALSE(model->setupNotice()) << "the notice is the session's login-item message, here none";
    Settings saved = SettingsStore(paths).load();
    EXPECT_TRUE(saved.onboardingCompleted);
    EXPECT_EQ(saved.roots, std::vector<std::string>{(folder / "home" / "Projects").string()});
    EXPECT_TRUE(saved.launchAtLogin);
    EXPECT_TRUE(std::filesystem::exists(folder / "config" / "autostart" / LoginItem::fileName))
        << "with services the live login item is written";
    EXPECT_EQ(model->settings(), saved);
}

TEST_F(AppModelOnboardingTest, AFailedFinishKeepsTheSessionWithItsError) {
    auto model = readyModel();
    auto session = model->onboarding();
    ASSERT_TRUE(session);
    std::filesystem::create_directories(paths.settingsURL() / "blocker");
    run(model->finishOnboarding());
    EXPECT_EQ(model->onboarding(), session);
    ASSERT_TRUE(session->finishError());
    EXPECT_EQ(session->finishError()->rfind("Setup could not be saved. Your choices are still here; try Finish "
                                            "setup again. Could not save settings: ",
                                            0),
              0u)
        << *session->finishError();
    EXPECT_FALSE(session->isFinishing());
    EXPECT_FALSE(model->settings().onboardingCompleted);
}

TEST_F(AppModelOnboardingTest, DismissingLeavesOnboardingDueButNotDuringAFinish) {
    auto model = readyModel();
    auto session = model->onboarding();
    ASSERT_TRUE(session);

    auto finished = std::make_shared<bool>(false);
    const bool& done = *finished;
    MainTask<void>::startDetached(testing::settingFlag(model->finishOnboarding(), finished));
    bool sawFinishing = false;
    for (int turn = 0; turn < 100 && !done && !sawFinishing; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        sawFinishing = session->isFinishing();
    }
    ASSERT_TRUE(sawFinishing);
    model->dismissOnboarding();
    EXPECT_EQ(model->onboarding(), session) << "a running finish keeps the session";
    testing::runUntil(done);
    EXPECT_FALSE(model->onboarding());

    model->startOnboarding();
    ASSERT_TRUE(model->onboarding());
    model->dismissOnboarding();
    EXPECT_FALSE(model->onboarding());
    model->presentOnboardingIfNeeded();
    EXPECT_FALSE(model->onboarding()) << "finished once: completed in the settings";
}

TEST_F(AppModelOnboardingTest, TheSessionReadsItsPermissionsFromItsTestAndTheModel) {
    auto model = readyModel();
    auto granted = std::make_shared<bool>(false);
    OnboardingModel session(*model, ClaudeHookInstaller(folder / "claude.json", folder / "hook.sh", false),
                            CodexDetector{folder.path()}, LoginItemClient::preview(),
                            [granted] { return answering(granted); });
    session.refreshPermissions();
    testing::drainMainLoop();
    EXPECT_FALSE(session.progress().accessibilityGranted);
    EXPECT_TRUE(session.progress().captureEnabled);
    *granted = true;
    Settings off = model->settings();
    off.captureEnabled = false;
    model->setSettings(off);
    int changes = 0;
    QObject::connect(&session, &OnboardingModel::changed, [&changes] { ++changes; });
    session.refreshPermissions();
    testing::drainMainLoop();
    EXPECT_TRUE(session.progress().accessibilityGranted);
    EXPECT_FALSE(session.progress().captureEnabled);
    EXPECT_EQ(changes, 2) << "the switch at once, the grant when the probe answers";
    session.refreshPermissions();
    testing::drainMainLoop();
    EXPECT_EQ(changes, 2) << "an unchanged reading notifies nobody";
    EXPECT_FALSE(session.id().empty());
}

// A login item in memory that may refuse to change, or change without the system showing it.
struct FakeLoginItem {
    bool enabled = false;
    std::optional<std::string> refusal;
    bool ignored = false;
    int changes = 0;

    LoginItemClient client() {
        LoginItemClient client;
        client.isEnabled = [this] { return enabled; };
        client.isRegistered = [this] { return enabled; };
        client.setEnabled = [this](bool on) -> std::optional<std::string> {
            ++changes;
            if (refusal) return refusal;
            if (!ignored) enabled = on;
            return std::nullopt;
        };
        return client;
    }
};

TEST_F(AppModelOnboardingTest, FinishingBringsTheLoginItemInLineAndSavesWhatTheSystemReports) {
    struct Case {
        const char* name;
        std::optional<std::string> refusal;
        bool ignored;
        bool savedLaunchAtLogin;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"switched on", std::nullopt, false, true, std::nullopt},
        {"refused", std::string("The desktop refused the login item: Read-only file system."), false, false,
         std::string("The desktop refused the login item: Read-only file system.")},
        {"not applied", std::nullopt, true, false, std::string(LoginItem::notApplied)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(paths.container());
        auto model = readyModel();
        FakeLoginItem item{false, c.refusal, c.ignored};
        OnboardingModel session(*model, ClaudeHookInstaller(folder / "claude.json", folder / "hook.sh", false),
                                CodexDetector{folder.path()}, item.client(), answeringWith(true));
        chooseLaunchAtLogin(session, true);
        EXPECT_TRUE(testing::value(session.finish()));
        EXPECT_EQ(item.changes, 1);
        EXPECT_EQ(session.loginItemMessage(), c.message);
        EXPECT_EQ(model->settings().launchAtLogin, c.savedLaunchAtLogin);
        EXPECT_EQ(session.progress().launchAtLogin, c.savedLaunchAtLogin);
        EXPECT_TRUE(model->settings().onboardingCompleted);
    }
}

TEST_F(AppModelOnboardingTest, AFailedSaveTurnsTheLoginItemBack) {
    auto model = readyModel();
    FakeLoginItem item;
    OnboardingModel session(*model, ClaudeHookInstaller(folder / "claude.json", folder / "hook.sh", false),
                            CodexDetector{folder.path()}, item.client(), answeringWith(true));
    chooseLaunchAtLogin(session, true);
    std::filesystem::create_directories(paths.settingsURL() / "blocker");
    EXPECT_FALSE(testing::value(session.finish()));
    EXPECT_FALSE(item.enabled) << "switched on, then back off";
    EXPECT_EQ(item.changes, 2);
    EXPECT_TRUE(session.progress().launchAtLogin) << "the choice stays for the next try";
    EXPECT_FALSE(model->settings().launchAtLogin);
}

TEST_F(AppModelOnboardingTest, OnlyARefreshWithPermissionChecksReachesTheOpenSession) {
    auto model = readyModel();
    auto session = model->onboarding();
    ASSERT_TRUE(session);
    session->refreshPermissions();
    ASSERT_TRUE(session->progress().captureEnabled);
    Settings off = model->settings();
    off.captureEnabled = false;
    model->setSettings(off);
    run(model->refresh(false));
    EXPECT_TRUE(session->progress().captureEnabled);
    run(model->refresh(true));
    EXPECT_FALSE(session->progress().captureEnabled);
}

TEST_F(AppModelOnboardingTest, AFinishWithoutAModelOrTwiceAnswersFalse) {
    auto model = readyModel();
    auto session = std::make_unique<OnboardingModel>(
        *model, ClaudeHookInstaller(folder / "claude.json", folder / "hook.sh", false), CodexDetector{folder.path()},
        LoginItemClient::preview(), answeringWith(true));
    model.reset();
    EXPECT_FALSE(testing::value(session->finish()));
    EXPECT_FALSE(session->isFinishing());
}

}  // namespace
}  // namespace morrowlake
