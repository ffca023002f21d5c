#include "App/Features/Onboarding/OnboardingModel.hpp"

#include <gtest/gtest.h>

#include <QPointer>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Startup/Permissions.hpp"
#include "Core/Settings/SettingsStore.hpp"
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::run;
using Step = OnboardingStep;

// The Accessibility answers a test gives, and how often it was asked. A probe answers what
// `granted` said when it was asked; while `gate` is set and not yet opened, it waits on it, as
// a slow display keeps the real probe out.
struct FakeProbe {
    bool granted = false;
    int calls = 0;
    std::shared_ptr<MainEvent> gate;
};

MainTask<bool> answering(std::shared_ptr<FakeProbe> probe) {
    ++probe->calls;
    const bool answer = probe->granted;
    if (std::shared_ptr<MainEvent> gate = probe->gate) co_await gate->wait();
    co_return answer;
}

// A login item in memory that records each change; `registered` may differ from `enabled`, as
// when the desktop still waits for the user's approval.
struct RecordingLoginItem {
    bool enabled = false;
    bool registered = false;
    bool hasRegistered = true;
    std::optional<std::string> refusal;
    std::vector<bool> changes;

    LoginItemClient client() {
        LoginItemClient client;
        client.isEnabled = [this] { return enabled; };
        if (hasRegistered) client.isRegistered = [this] { return registered; };
        client.setEnabled = [this](bool on) -> std::optional<std::string> {
            changes.push_back(on);
            if (refusal) return refusal;
            enabled = registered = on;
            return std::nullopt;
        };
        return client;
    }
};

class FolderList final : public FolderChooser {
public:
    explicit FolderList(std::vector<fs::path> folders) : folders_(std::move(folders)) {}
    std::vector<fs::path> chooseFolders(const fs::path&, const std::string&, const std::string&) override {
        return folders_;
    }
    bool confirmWatching(const fs::path& folder, const std::string& warning) override {
        asked.emplace_back(folder, warning);
        return confirms;
    }
    std::vector<std::pair<fs::path, std::string>> asked;
    bool confirms = false;

private:
    std::vector<fs::path> folders_;
};

class OnboardingModelTest : public testing::AppModelFixture {
protected:
    OnboardingModelTest() { fs::create_directories(home); }
    ~OnboardingModelTest() override {
        Permissions::setFolderChooser(nullptr);
        testing::drainMainLoop();  // probes still out come back and end
    }

    std::unique_ptr<AppModel> readyModel(const std::optional<Settings>& stored = std::nullopt) {
        if (stored) {
            fs::create_directories(paths.container());
            SettingsStore(paths).save(*stored);
        }
        auto model = makeModel();
        model->permissionProbes.accessibilityTrusted = [probe = appProbe] { return answering(probe); };
        run(model->bootstrap());
        EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        model->dismissOnboarding();  // the tests make their own
        return model;
    }

    std::unique_ptr<OnboardingModel> session(AppModel& model, LoginItemClient loginItem = LoginItemClient::preview()) {
        auto made = std::make_unique<OnboardingModel>(model, installer(), CodexDetector{home},
                                                      std::move(loginItem),
                                                      [probe = probe] { return answering(probe); });
        made->accessibilityPollInterval = std::chrono::milliseconds(5);
        testing::drainMainLoop();  // the first Accessibility answer
        return made;
    }

    ClaudeHookInstaller installer() const { return ClaudeHookInstaller(claudeSettings, hookScript, false, home); }

    void writeClaudeSettings(const std::string& text) const {
        fs::create_directories(claudeSettings.parent_path());
        testing::writeFile(claudeSettings, text);
    }

    static Settings completedSettings() {
        Settings settings = Settings::defaultSettings();
        settings.onboardingCompleted = true;
        return settings;
    }

    fs::path home = folder / "home";
    fs::path claudeSettings = home / ".claude" / "settings.json";
    fs::path hookScript = folder / "app" / "morrowlake-claude-hook.sh";
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    std::shared_ptr<FakeProbe> appProbe = std::make_shared<FakeProbe>();
};

TEST_F(OnboardingModelTest, LaunchAtLoginStartsOnForAFirstRunAndFromTheItemForARepeatedOne) {
    struct Case {
        const char* name;
        bool completed;
        bool enabled;
        bool registered;
        bool hasRegistered;
        bool launchAtLogin;
    };
    const Case cases[] = {
        {"first run, item off", false, false, false, true, true},
        {"repeated, registered awaiting approval", true, false, true, true, true},
        {"repeated, enabled but not registered", true, true, false, true, false},
        {"repeated, no registration query: enabled", true, true, false, false, true},
        {"repeated, item off", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(paths.container());
        Settings stored = Settings::defaultSettings();
        stored.onboardingCompleted = c.completed;
        stored.launchAtLogin = !c.launchAtLogin;  // never where it starts from
        auto model = readyModel(stored);
        RecordingLoginItem item;
        item.enabled = c.enabled;
        item.registered = c.registered;
        item.hasRegistered = c.hasRegistered;
        auto setup = session(*model, item.client());
        EXPECT_EQ(setup->progress().launchAtLogin, c.launchAtLogin);
        EXPECT_EQ(setup->progress().step, Step::welcome);
        EXPECT_TRUE(item.changes.empty());
        run(model->shutdown());
    }
}

TEST_F(OnboardingModelTest, TheFirstProgressComesFromTheSettingsAndTheFolders) {
    fs::create_directories(home / "code");
    fs::create_directories(home / "Documents");
    Settings stored = completedSettings();
    stored.roots = {(home / "Documents").string(), "~/gone"};
    stored.captureEnabled = false;
    auto model = readyModel(stored);
    probe->granted = true;
    auto setup = session(*model);
    const OnboardingProgress& progress = setup->progress();
    EXPECT_EQ(progress.folders, (std::vector<OnboardingFolderSuggestion>{{(home / "code").string(), false, true},
                                                                          {(home / "Documents").string(), true, true},
                                                                          {(home / "gone").string(), true, false}}));
    EXPECT_FALSE(progress.captureEnabled);
    EXPECT_TRUE(progress.accessibilityGranted) << "the probe's answer arrived";
    EXPECT_TRUE(progress.skipped.empty());
    EXPECT_EQ(setup->claudeStatus(), ClaudeHookStatus::makeNotInstalled());
    EXPECT_FALSE(setup->accessibilityPoll());
    EXPECT_NE(setup->id(), session(*model)->id());
    run(model->shutdown());
}

TEST_F(OnboardingModelTest, CodexIsThereWhenTheFolderCaptureReadsIsAFolder) {
    struct Case {
        const char* name;
        std::optional<std::string> sessionsDirectory;
        std::vector<fs::path> folders;
        bool detected;
    };
    const Case cases[] = {
        {"no sessions folder", std::nullopt, {}, false},
        {"the default sessions folder", std::nullopt, {".codex/sessions"}, true},
        {"a custom folder that exists", std::string("~/elsewhere"), {"elsewhere"}, true},
        {"a custom folder that does not, the default one there", std::string("~/elsewhere"), {".codex/sessions"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(paths.container());
        fs::remove_all(home);
        for (const fs::path& made : c.folders) fs::create_directories(home / made);
        Settings stored = completedSettings();
        stored.codexWatchingEnabled = true;
        stored.codexSessionsDirectory = c.sessionsDirectory;
        auto model = readyModel(stored);
        auto setup = session(*model);
        EXPECT_EQ(setup->progress().codexDetected, c.detected);
        EXPECT_EQ(setup->progress().codexWatchingEnabled, c.detected) << "no Codex turns its switch off";
        ASSERT_TRUE(testing::value(setup->finish()));
        EXPECT_EQ(SettingsStore(paths).load().codexWatchingEnabled, c.detected);
        run(model->shutdown());
    }
}

TEST_F(OnboardingModelTest, ClaudeIsDetectedByItsFolderAndTheHookByItsStatus) {
    auto model = readyModel();
    auto setup = session(*model);
    EXPECT_FALSE(setup->progress().claudeDetected);
    EXPECT_FALSE(setup->progress().claudeHookInstalled);

    writeClaudeSettings("{}");
    setup->refreshAgents();
    EXPECT_TRUE(setup->progress().claudeDetected);
    EXPECT_FALSE(setup->progress().claudeHookInstalled);

    // Our entry for prompts only, as an early version wrote it: installed, partly.
    nlohmann::json partial = installer().apply(nlohmann::json::object());
    for (const char* key : {"Stop", "StopFailure", "SessionEnd"}) partial["hooks"].erase(key);
    writeClaudeSettings(partial.dump());
    setup->refreshAgents();
    EXPECT_EQ(setup->claudeStatus().value, ClaudeHookStatus::installedPartially);
    EXPECT_TRUE(setup->progress().claudeHookInstalled);
    run(model->shutdown());
}

TEST_F(OnboardingModelTest, NavigationFollowsTheProgressAndStopsWhileFinishing) {
    auto model = readyModel();
    auto setup = session(*model);
    setup->skip();
    EXPECT_EQ(setup->progress().step, Step::welcome) << "welcome cannot be skipped";
    setup->retreat();
    EXPECT_EQ(setup->progress().step, Step::welcome);
    setup->advance();
    setup->skip();
    EXPECT_EQ(setup->progress().step, Step::folders);
    setup->advance();
    setup->advance();
    EXPECT_EQ(setup->progress().step, Step::agents);
    setup->skip();
    EXPECT_EQ(setup->progress().step, Step::agents);
    EXPECT_EQ(setup->progress().skipped, (std::set<OnboardingStep>{Step::accessibility, Step::agents}));

    // Any change of the progress notifies once; an equal write nobody.
    int changes = 0;
    QObject::connect(setup.get(), &OnboardingModel::changed, [&changes](OnboardingModel::Field field) {
        if (field == OnboardingModel::Field::progress) ++changes;
    });
    OnboardingProgress forced = setup->progress();
    setup->setProgress(forced);
    EXPECT_EQ(changes, 0);
    forced.codexWatchingEnabled = !forced.codexWatchingEnabled;
    setup->setProgress(forced);
    EXPECT_EQ(changes, 1);

    auto done = std::make_shared<bool>(false);
    auto finished = std::make_shared<std::optional<bool>>();
    MainTask<void>::startDetached(testing::settingFlag(testing::answering(setup->finish(), finished), done));
    testing::turnUntil([&] { return setup->isFinishing() || *done; });
    ASSERT_TRUE(setup->isFinishing());
    setup->retreat();
    EXPECT_EQ(setup->progress().step, Step::agents) << "no navigation while finishing";
    EXPECT_FALSE(testing::value(setup->finish())) << "a second finish meanwhile";
    testing::runUntil(*done);
    EXPECT_EQ(*finished, std::optional<bool>(true));
    EXPECT_FALSE(setup->isFinishing());
    run(model->shutdown());
}

TEST_F(OnboardingModelTest, TheAccessibilityPollRunsOnlyOnItsStepWhileAWindowShows) {
    auto model = readyModel();
    auto setup = session(*model);
    setup->advance();
    EXPECT_EQ(setup->progress().step, Step::accessibility);
    EXPECT_FALSE(setup->accessibilityPoll()) << "no window is visible";

    model->setIsPresentationVisible(true);
    setup->stepChanged();
    QPointer<const QTimer> poll = setup->accessibilityPoll();
    ASSERT_TRUE(poll);
    setup->startAccessibilityPoll();
    EXPECT_EQ(setup->accessibilityPoll(), poll) << "never two polls";

    // The poll sees the grant, and keeps checking after it.
    probe->granted = true;
    testing::turnUntil([&] { return setup->progress().accessibilityGranted; });
    EXPECT_TRUE(setup->progress().accessibilityGranted);
    int asked = probe->calls;
    testing::turnUntil([&] { return probe->calls >= asked + 3; });
    EXPECT_GE(probe->calls, asked + 3);
    EXPECT_TRUE(setup->accessibilityPoll());

    setup->advance();
    testing::drainMainLoop();
    EXPECT_FALSE(setup->accessibilityPoll()) << "a step change stops it";
    EXPECT_FALSE(poll);
    setup->presentationVisibilityChanged();
    EXPECT_FALSE(setup->accessibilityPoll()) << "a window that shows off its step starts none";
    setup->retreat();
    ASSERT_TRUE(setup->accessibilityPoll()) << "back on the step with a window: a new one";
    model->setIsPresentationVisible(false);
    setup->presentationVisibilityChanged();
    EXPECT_FALSE(setup->accessibilityPoll()) << "the windows hidden stop it";
    model->setIsPresentationVisible(true);
    setup->presentationVisibilityChanged();
    ASSERT_TRUE(setup->accessibilityPoll()) << "a window shown again on its step starts it";

    setup->cancelAccessibilityPoll();  // the sheet went away
    EXPECT_FALSE(setup->accessibilityPoll());
    setup->startAccessibilityPoll();
    poll = setup->accessibilityPoll();
    ASSERT_TRUE(poll);
    ASSERT_TRUE(testing::value(setup->finish()));
    EXPECT_FALSE(setup->accessibilityPoll()) << "finishing stops it";

    setup->startAccessibilityPoll();
    poll = setup->accessibilityPoll();
    ASSERT_TRUE(poll);
    setup.reset();
    EXPECT_FALSE(poll) << "released with the model";
    run(model->shutdown());
}

TEST_F(OnboardingModelTest, PollTicksWaitForAProbeStillOutAndStaleAnswersAreDropped) {
    auto model = readyModel();
    model->setIsPresentationVisible(true);
    auto setup = session(*model);
    probe->gate = std::make_shared<MainEvent>();
    setup->advance();  // one probe for the step change, one as the poll starts
    ASSERT_TRUE(setup->accessibilityPoll());
    testing::drainMainLoop();
    int asked = probe->calls;
    ASSERT_EQ(probe->gate->waiting(), 2u);
    // Ticks keep coming; none asks again while the probes hang on the display.
    QTimer ticks;
    int turns = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&turns] { ++turns; });
    ticks.start(5);
    testing::turnUntil([&] { return turns >= 10; });
    EXPECT_EQ(probe->calls, asked);

    std::shared_ptr<MainEvent> gate = std::exchange(probe->gate, nullptr);
    gate->set();
    testing::turnUntil([&] { return probe->calls > asked; });
    EXPECT_GT(probe->calls, asked) << "the poll asks again once the display answered";

    // An answer that comes back after the model went is dropped.
    probe->gate = std::make_shared<MainEvent>();
    setup->refreshPermissions();
    setup.reset();
    probe->gate->set();
    testing::drainMainLoop();
    run(model->shutdown());
}

TEST_F(OnboardingModelTest, RefreshingPermissionsReadsTheCaptureSwitchAndTheProbe) {
    auto model = readyModel();
    auto setup = session(*model);
    EXPECT_FALSE(setup->progress().accessibilityGranted);
    EXPECT_TRUE(setup->progress().captureEnabled);

    // Without its own test the session asks the application model's probe.
    auto viaModel = std::make_unique<OnboardingModel>(*model, installer(), CodexDetector{home},
                                                      LoginItemClient::preview());
    appProbe->granted = true;
    int asked = appProbe->calls;
    viaModel->refreshPermissions();
    testing::turnUntil([&] { return viaModel->progress().accessibilityGranted; });
    EXPECT_TRUE(viaModel->progress().accessibilityGranted);
    EXPECT_GT(appProbe->calls, asked);

    Settings off = model->settings();
    off.captureEnabled = false;
    model->setSettings(off);
    probe->gate = std::make_shared<MainEvent>();
    probe->granted = true;
    setup->refreshPermissions();
    EXPECT_FALSE(setup->progress().captureEnabled) << "at once, before the probe answers";
    testing::drainMainLoop();
    ASSERT_EQ(probe->gate->waiting(), 1u);

    // That answer is stale once a later probe began: only the newest counts.
    std::shared_ptr<MainEvent> gate = std::exchange(probe->gate, nullptr);
    probe->granted = false;
    setup->refreshPermissions();
    testing::drainMainLoop();
    gate->set();
    testing::drainMainLoop();
    EXPECT_FALSE(setup->progress().accessibilityGranted) << "the older probe's grant is dropped";
    run(model->shutdown());
}

TEST_F(OnboardingModelTest, FinishingReconcilesTheLoginItemOnlyWhereNeeded) {
    struct Case {
        const char* name;
        bool wanted;
        bool enabled;
        bool registered;
        std::optional<std::string> refusal;
        std::vector<bool> changes;
        bool saved;
        std::optional<std::string> message;
    };
    const std::string refused = std::string(LoginItem::refused) + "Read-only file system.";
    const Case cases[] = {
        {"on and already on", true, true, true, std::nullopt, {}, true, std::nullopt},
        {"off and already off", false, false, false, std::nullopt, {}, false, std::nullopt},
        {"on, registered but not enabled", true, false, true, std::nullopt, {true}, true, std::nullopt},
        {"off, still registered", false, false, true, std::nullopt, {false}, false, std::nullopt},
        {"on, refused", true, false, false, refused, {true}, false, refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(paths.container());
        auto model = readyModel();
        RecordingLoginItem item;
        item.enabled = c.enabled;
        item.registered = c.registered;
        item.refusal = c.refusal;
        auto setup = session(*model, item.client());
        OnboardingProgress chosen = setup->progress();
        chosen.launchAtLogin = c.wanted;
        setup->setProgress(chosen);
        EXPECT_TRUE(testing::value(setup->finish())) << "a refusal does not stop the finish";
        EXPECT_EQ(item.changes, c.changes);
        EXPECT_EQ(setup->loginItemMessage(), c.message);
        EXPECT_EQ(SettingsStore(paths).load().launchAtLogin, c.saved) << "what the item reports, not the wish";
        EXPECT_EQ(setup->progress().launchAtLogin, c.saved);
        EXPECT_FALSE(setup->finishError());
        run(model->shutdown());
    }
}

TEST_F(OnboardingModelTest, AFailedSavePutsTheLoginItemBackAndKeepsTheChoices) {
    auto model = readyModel();
    RecordingLoginItem item;
    auto setup = session(*model, item.client());
    ASSERT_TRUE(setup->progress().launchAtLogin) << "a first run";
    OnboardingProgress before = setup->progress();
    fs::create_directories(paths.settingsURL() / "blocker");  // the settings file cannot be replaced
    EXPECT_FALSE(testing::value(setup->finish()));
    EXPECT_EQ(item.changes, (std::vector<bool>{true, false})) << "switched on, then put back";
    EXPECT_FALSE(item.enabled);
    EXPECT_EQ(setup->progress(), before);
    ASSERT_TRUE(setup->finishError());
    EXPECT_EQ(setup->finishError()->rfind("Setup could not be saved. Your choices are still here; try Finish setup "
                                          "again. Could not save settings: ",
                                          0),
              0u)
        << *setup->finishError();
    EXPECT_FALSE(model->settings().onboardingCompleted);

    // Switching on works, going back is refused: said after the save's failure.
    RecordingLoginItem stuck;
    LoginItemClient client = stuck.client();
    client.setEnabled = [&stuck](bool on) -> std::optional<std::string> {
        stuck.changes.push_back(on);
        if (!on) return std::string(LoginItem::refused) + "busy";
        stuck.enabled = stuck.registered = true;
        return std::nullopt;
    };
    auto refusing = session(*model, client);
    EXPECT_FALSE(testing::value(refusing->finish()));
    ASSERT_TRUE(refusing->finishError());
    EXPECT_NE(refusing->finishError()->find(" The login-item change could not be undone: " +
                                            std::string(LoginItem::refused) + "busy"),
              std::string::npos)
        << *refusing->finishError();
    run(model->shutdown());
}

TEST_F(OnboardingModelTest, AFinishWithoutTheApplicationModelDoesNothing) {
    auto model = readyModel();
    RecordingLoginItem item;
    auto setup = session(*model, item.client());
    run(model->shutdown());
    model.reset();
    EXPECT_FALSE(testing::value(setup->finish()));
    EXPECT_TRUE(item.changes.empty());
    EXPECT_FALSE(setup->isFinishing());
    int asked = probe->calls;
    setup->refreshPermissions();  // only the Accessibility flag
    testing::drainMainLoop();
    EXPECT_EQ(probe->calls, asked + 1);
}

TEST_F(OnboardingModelTest, TheHookIsWrittenAsReviewed) {
    auto model = readyModel();
    auto setup = session(*model);

    // No file: the review creates it.
    setup->prepareHookChange();
    ASSERT_TRUE(setup->pendingHookChange());
    ClaudeHookChange reviewed = *setup->pendingHookChange();
    EXPECT_TRUE(reviewed.createsFile);
    setup->installHook();
    EXPECT_FALSE(setup->pendingHookChange());
    EXPECT_EQ(setup->hookMessage(), OnboardingSteps::claudeHookInstalledMessage(true));
    EXPECT_EQ(testing::readFile(claudeSettings), reviewed.proposedText);
    EXPECT_EQ(setup->claudeStatus().value, ClaudeHookStatus::installed);
    EXPECT_TRUE(setup->progress().claudeHookInstalled);

    // A file edited between the review and the install stays as edited; the new plan waits.
    writeClaudeSettings(R"({"model":"opus"})");
    setup->prepareHookChange();
    ASSERT_TRUE(setup->pendingHookChange());
    EXPECT_FALSE(setup->hookMessage()) << "a new review clears the message";
    writeClaudeSettings(R"({"model":"sonnet"})");
    setup->installHook();
    EXPECT_EQ(testing::readFile(claudeSettings), R"({"model":"sonnet"})");
    ASSERT_TRUE(setup->pendingHookChange());
    EXPECT_EQ(setup->pendingHookChange()->currentText, R"({"model":"sonnet"})");
    setup->installHook();
    EXPECT_EQ(setup->hookMessage(), OnboardingSteps::claudeHookInstalledMessage(false));
    EXPECT_TRUE(fs::exists(installer().backupURL()));

    // Nothing under review: nothing is written.
    std::string written = testing::readFile(claudeSettings);
    setup->setHookMessage(std::string(OnboardingSteps::claudeHookSkippedMessage));
    setup->installHook();
    EXPECT_EQ(testing::readFile(claudeSettings), written);
    EXPECT_EQ(setup->hookMessage(), std::string(OnboardingSteps::claudeHookSkippedMessage));
    run(model->shutdown());
}

TEST_F(OnboardingModelTest, ASettingsFileThatDoesNotParseIsNeverPlannedOver) {
    auto model = readyModel();
    auto setup = session(*model);
    writeClaudeSettings("{ not json");
    setup->prepareHookChange();
    EXPECT_FALSE(setup->pendingHookChange());
    ASSERT_TRUE(setup->hookMessage());
    const std::string refusal = "~/.claude/settings.json is not valid JSON, so Morrowlake will not touch it: ";
    EXPECT_EQ(setup->hookMessage()->rfind(refusal, 0), 0u)
        << *setup->hookMessage();

    // The file breaks between the review and the install: nothing is written, the hook is not in.
    writeClaudeSettings("{}");
    setup->prepareHookChange();
    ASSERT_TRUE(setup->pendingHookChange());
    writeClaudeSettings("{ broken");
    setup->installHook();
    EXPECT_EQ(testing::readFile(claudeSettings), "{ broken");
    EXPECT_FALSE(setup->pendingHookChange());
    ASSERT_TRUE(setup->hookMessage());
    EXPECT_EQ(setup->hookMessage()->rfind("~/.claude/settings.json is not valid JSON", 0), 0u) << *setup->hookMessage();
    EXPECT_FALSE(setup->progress().claudeHookInstalled);
    run(model->shutdown());
}

TEST_F(OnboardingModelTest, FromWelcomeToFinishSetup) {
    fs::create_directories(home / "code");
    fs::create_directories(home / "Documents");
    fs::create_directories(home / "Projects");
    fs::create_directories(home / ".codex" / "sessions");
    writeClaudeSettings(R"j({"permissions":{"allow":["Bash(ls)"]}})j");
    auto model = readyModel();
    model->setIsPresentationVisible(true);
    RecordingLoginItem item;
    auto setup = session(*model, item.client());
    EXPECT_TRUE(setup->progress().claudeDetected);
    EXPECT_TRUE(setup->progress().codexDetected);

    setup->advance();  // accessibility
    EXPECT_TRUE(setup->accessibilityPoll());
    setup->advance();  // folders
    EXPECT_FALSE(setup->accessibilityPoll());
    EXPECT_EQ(setup->progress().selectedFolders(),
              (std::vector<std::string>{(home / "code").string(), (home / "Documents").string()}));
    setup->setFolder((home / "code").string(), false);
    Permissions::setFolderChooser(
        std::make_shared<FolderList>(std::vector<fs::path>{home / "Projects", home / "code"}));
    testing::run(setup->addFolders());
    const std::vector<std::string> ticked = {(home / "code").string(), (home / "Documents").string(),
                                             (home / "Projects").string()};
    EXPECT_EQ(setup->progress().selectedFolders(), ticked);
    setup->setFolder((home / "Documents").string(), false);
    const std::vector<std::string> chosen = {(home / "code").string(), (home / "Projects").string()};

    setup->advance();  // agents
    EXPECT_TRUE(setup->progress().isLastStep());
    setup->prepareHookChange();
    ASSERT_TRUE(setup->pendingHookChange());
    ClaudeHookChange reviewed = *setup->pendingHookChange();
    setup->installHook();

    int tick = model->refreshTick();
    ASSERT_TRUE(testing::value(setup->finish()));
    Settings saved = SettingsStore(paths).load();
    EXPECT_EQ(saved.roots, chosen);
    EXPECT_TRUE(saved.onboardingCompleted);
    EXPECT_TRUE(saved.claudeHookInstalled);
    EXPECT_TRUE(saved.codexWatchingEnabled);
    EXPECT_TRUE(saved.launchAtLogin);
    EXPECT_EQ(item.changes, std::vector<bool>{true});
    EXPECT_EQ(model->settings(), saved);
    ASSERT_TRUE(model->captureWiring());
    EXPECT_EQ(model->captureWiring()->settings.roots, chosen);
    ASSERT_TRUE(captureFactory && captureFactory->lastFile);
    EXPECT_EQ(captureFactory->lastFile->settings.roots, chosen) << "capture watches the chosen folders";
    EXPECT_GT(model->refreshTick(), tick) << "and refreshed with a permission check";
    EXPECT_EQ(testing::readFile(claudeSettings), reviewed.proposedText);
    EXPECT_EQ(testing::readFile(installer().backupURL()), R"j({"permissions":{"allow":["Bash(ls)"]}})j");
    run(model->shutdown());
}

}  // namespace
}  // namespace morrowlake
