#include "App/Model/AppModel.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <mutex>

#include <unistd.h>

#include "App/Shell/ServiceThreads.hpp"
#include "App/Shell/WindowPresentation.hpp"
#include "App/Startup/VisibleRefresh.hpp"
#include "App/Startup/WiFiAuthorization.hpp"
#include "Collectors/Framework/CollectorSupervisor.hpp"
#include "Collectors/Framework/NoopCollector.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Presentation/DatabaseWording.hpp"
#include "Core/Settings/AccessConsentStore.hpp"
#include "Core/Settings/SettingsStore.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::run;
using testing::runUntil;
using testing::value;
using testing::settingFlag;

class AppModelStartupTest : public testing::AppModelFixture {};

const char* const unreadableSettings =
    "Could not read settings.json. Capture has not started. Your existing settings have not been replaced. "
    "Restore or repair the file, then try again.";

TEST_F(AppModelStartupTest, FreshFolderStartsWithDefaultsStoresTheConsentAndWritesNoSettingsFile) {
    auto log = testing::RecordingLogSink::install();
    auto model = makeModel();
    run(model->bootstrap());

    EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_FALSE(model->isBootstrapping());
    EXPECT_EQ(takeSteps(), (std::vector<std::string>{"lease", "keyStore", "openDatabase"}));
    EXPECT_EQ(model->settings(), Settings::defaultSettings());
    EXPECT_FALSE(model->settingsError());
    EXPECT_FALSE(std::filesystem::exists(paths.settingsURL())) << "the defaults are not written";
    EXPECT_EQ(testing::fileMode(paths.container()), 0700u);
    EXPECT_TRUE(std::filesystem::is_directory(paths.inboxDirectory()));
    ASSERT_TRUE(model->database());
    EXPECT_EQ(storedConsent(*model->database()), Settings::defaultSettings().externalAccess);
    EXPECT_TRUE(model->eventStore() && model->dayStore() && model->settingsStore() && model->collectorState() &&
                model->supervisor());
    EXPECT_TRUE(model->instanceLease() && model->instanceLease()->isHeld());
    EXPECT_EQ(model->refreshTick(), 1) << "start-up ends with one refresh";
    EXPECT_FALSE(model->setupNotice());
    auto messages = log->messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Morrowlake is ready at <private>"), 1);
}

TEST_F(AppModelStartupTest, CallsOnAReadyOrRunningModelChangeNothing) {
    auto model = makeModel();
    auto first = std::make_shared<bool>(false);
    auto second = std::make_shared<bool>(false);
    MainTask<void>::startDetached(settingFlag(model->bootstrap(), first));
    MainTask<void>::startDetached(settingFlag(model->bootstrap(), second));
    runUntil(*first);
    runUntil(*second);
    EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_EQ(takeSteps(), (std::vector<std::string>{"lease", "keyStore", "openDatabase"}))
        << "the second call returned at once";
    run(model->bootstrap());
    run(model->retryBootstrap());
    EXPECT_TRUE(takeSteps().empty());
    EXPECT_EQ(model->refreshTick(), 1);
}

TEST_F(AppModelStartupTest, UnreadableSettingsFailWithoutTouchingTheFileAndARetryAfterRepairStarts) {
    auto log = testing::RecordingLogSink::install();
    std::filesystem::create_directories(paths.container());
    testing::writeFile(paths.settingsURL(), "{ not json");
    auto model = makeModel();
    run(model->bootstrap());

    EXPECT_EQ(model->loadState(), AppModel::LoadState::makeFailed(unreadableSettings));
    EXPECT_FALSE(model->isBootstrapping());
    EXPECT_EQ(testing::readFile(paths.settingsURL()), "{ not json");
    EXPECT_EQ(takeSteps(), (std::vector<std::string>{"lease"})) << "no database is opened";
    EXPECT_FALSE(model->database());
    EXPECT_FALSE(model->supervisor());
    EXPECT_EQ(model->refreshTick(), 0);
    auto errors = log->messages(LogLevel::error);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Launch failed: <private>"), errors.end());

    Settings repaired = Settings::defaultSettings();
    repaired.showDockIcon = true;
    SettingsStore(paths).save(repaired);
    run(model->retryBootstrap());
    EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_EQ(model->settings(), repaired);
    EXPECT_TRUE(WindowPresentation::shared().alwaysShowDockIcon) << "the dock policy follows the settings";
    EXPECT_EQ(takeSteps(), (std::vector<std::string>{"keyStore", "openDatabase"})) << "the first lease is reused";
}

TEST_F(AppModelStartupTest, TheStoredConsentWinsAndRewritesTheSettingsFileOnce) {
    ExternalAccessSettings stored = Settings::defaultSettings().externalAccess;
    stored.enabled = true;
    stored.places = false;
    {
        auto first = makeModel();
        run(first->bootstrap());
        ASSERT_EQ(first->loadState(), AppModel::LoadState::makeReady());
        run(first->storeConsent(stored));
        EXPECT_FALSE(first->settingsError());
    }
    struct Case {
        const char* name;
        bool writesFileFirst;
    };
    for (Case c : {Case{"the file says otherwise", true}, Case{"the file was deleted", false}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(paths.settingsURL());
        if (c.writesFileFirst) SettingsStore(paths).save(Settings::defaultSettings());
        auto log = testing::RecordingLogSink::install();
        auto model = makeModel();
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        EXPECT_EQ(model->settings().externalAccess, stored);
        EXPECT_EQ(SettingsStore(paths).load().externalAccess, stored) << "settings.json now says the stored consent";
        EXPECT_EQ(storedConsent(*model->database()), stored);
        auto messages = log->messages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(),
                             "settings.json disagreed with the stored access consent; the stored consent stands"),
                  1);
    }
}

TEST_F(AppModelStartupTest, ALeaseHeldElsewhereSaysWhereTheCopyRunsAndQuitsWithoutAFailure) {
    std::filesystem::create_directories(paths.container());
    InstanceLease elsewhere(paths.container());
    auto model = makeModel();
    run(model->bootstrap());
    EXPECT_EQ(model->loadState(), AppModel::LoadState::makeIdle());
    EXPECT_FALSE(model->isBootstrapping());
    EXPECT_FALSE(model->instanceLease());
    EXPECT_EQ(takeSteps(), (std::vector<std::string>{"lease", "tellAlreadyRunning", "requestQuit"}));
    EXPECT_FALSE(model->settingsStore());
    // The lease file names this process as the holder.
    EXPECT_EQ(toldAlreadyRunning, (std::vector<std::string>{"Morrowlake is already running (process " +
                                                            std::to_string(::getpid()) +
                                                            "). Open it from its tray icon."}));
    EXPECT_EQ(StartupServices::alreadyRunningMessage(std::nullopt),
              "Morrowlake is already running. Open it from its tray icon.");
}

TEST_F(AppModelStartupTest, WithoutAKeyringTheKeyFileIsOfferedKeptAndLaterMovedIntoTheKeyring) {
    keyringMissing = true;
    std::optional<ExternalAccessSettings> consent;
    {
        auto model = makeModel();
        run(model->bootstrap());
        ASSERT_EQ(model->loadState().value, AppModel::LoadState::failed);
        EXPECT_TRUE(model->loadState().offersKeyFile);
        EXPECT_EQ(model->loadState().message,
                  DatabaseKeyError::noSecretService(KeychainStatus{}).what());
        EXPECT_FALSE(std::filesystem::exists(paths.container() / "database.key"));
        takeSteps();

        run(model->keepKeyInFile());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        EXPECT_EQ(takeSteps(), (std::vector<std::string>{"keyFile", "openDatabase"}));
        EXPECT_EQ(testing::fileMode(paths.container() / "database.key"), 0600u);
        EXPECT_TRUE(model->keyKeptInFile());
        ExternalAccessSettings stored = Settings::defaultSettings().externalAccess;
        stored.enabled = true;
        run(model->storeConsent(stored));
        consent = stored;
    }
    // The next start finds the file and opens the same database; no keyring, so no offer.
    {
        auto model = makeModel();
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        EXPECT_EQ(takeSteps(), (std::vector<std::string>{"lease", "keyStore", "openDatabase"}));
        EXPECT_EQ(storedConsent(*model->database()), consent);
        EXPECT_TRUE(model->keyKeptInFile());
    }
    // A keyring appears: the move is offered; declined, the file stays.
    keyringMissing = false;
    {
        auto model = makeModel();
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        EXPECT_EQ(takeSteps(), (std::vector<std::string>{"lease", "keyStore", "openDatabase", "offerKeyMove"}));
        EXPECT_TRUE(std::filesystem::exists(paths.container() / "database.key"));
        EXPECT_TRUE(model->keyKeptInFile());
    }
    acceptsKeyMove = true;
    {
        auto model = makeModel();
        run(model->bootstrap());
        EXPECT_EQ(takeSteps(), (std::vector<std::string>{"lease", "keyStore", "openDatabase", "offerKeyMove"}));
        EXPECT_FALSE(std::filesystem::exists(paths.container() / "database.key"));
        EXPECT_FALSE(model->keyKeptInFile());
        EXPECT_FALSE(model->setupNotice());
    }
    // From now on the keyring opens the same database.
    auto model = makeModel();
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_EQ(takeSteps(), (std::vector<std::string>{"lease", "keyStore", "openDatabase"}));
    EXPECT_EQ(storedConsent(*model->database()), consent);
}

TEST_F(AppModelStartupTest, OnlyAMissingKeyringOffersTheKeyFile) {
    keyring->locked = true;
    auto model = makeModel();
    run(model->bootstrap());
    ASSERT_EQ(model->loadState().value, AppModel::LoadState::failed);
    EXPECT_FALSE(model->loadState().offersKeyFile);
    takeSteps();
    run(model->keepKeyInFile());
    EXPECT_EQ(model->loadState().value, AppModel::LoadState::failed) << "nothing happens";
    EXPECT_FALSE(std::filesystem::exists(paths.container() / "database.key"));
    EXPECT_TRUE(takeSteps().empty());
}

TEST_F(AppModelStartupTest, ALockedKeyringFailsAndTheNextUnlockRetriesOnce) {
    keyring->locked = true;
    auto model = makeModel();
    run(model->bootstrap());
    EXPECT_EQ(model->loadState(), AppModel::LoadState::makeFailed(DatabaseKeyError::keychainLocked().what()));
    EXPECT_EQ(takeSteps(), (std::vector<std::string>{"lease", "keyStore", "openDatabase", "watchUnlock"}));
    ASSERT_EQ(unlockActions.size(), 1u) << "one failure arms one wait";

    {
        std::lock_guard lock(keyring->mutex);
        keyring->locked = false;
    }
    unlockActions[0]();
    runUntil([&model] {
        return model->loadState().value == AppModel::LoadState::ready && !model->isBootstrapping();
    });
    EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_EQ(takeSteps(), (std::vector<std::string>{"keyStore", "openDatabase"}));

    unlockActions[0]();
    testing::drainMainLoop();
    EXPECT_TRUE(takeSteps().empty()) << "a second unlock does nothing";
    EXPECT_EQ(unlockActions.size(), 1u);
}

TEST_F(AppModelStartupTest, AModelWithoutServicesIsRefusedOnTheRealDataFolder) {
    testing::ScopedEnvironment home("HOME", (folder / "home").c_str());
    testing::ScopedEnvironment data("XDG_DATA_HOME", (folder / "xdg").c_str());
    AppPaths real(AppPaths::defaultContainer());
    ASSERT_TRUE(AppPaths::isInsideRealContainer(real.container()));
    auto model = makeModel(false, real);
    run(model->bootstrap());
    ASSERT_EQ(model->loadState().value, AppModel::LoadState::failed);
    EXPECT_NE(model->loadState().message.find(FileError::describe(EACCES)), std::string::npos)
        << model->loadState().message;
    EXPECT_FALSE(std::filesystem::exists(real.container()));
    EXPECT_TRUE(takeSteps().empty());
}

TEST_F(AppModelStartupTest, AModelWithoutServicesWritesFirstStartSettingsOnlyOnce) {
    auto model = makeModel(false);
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    Settings written = SettingsStore(paths).load();
    EXPECT_TRUE(written.onboardingCompleted);
    EXPECT_FALSE(written.wifiTrackingEnabled);
    EXPECT_EQ(model->settings(), written);
    EXPECT_EQ(model->refreshTick(), 1);

    // A later start of the same folder keeps what the file says.
    Settings edited = written;
    edited.onboardingCompleted = false;
    SettingsStore(paths).save(edited);
    model.reset();
    auto again = makeModel(false);
    run(again->bootstrap());
    ASSERT_EQ(again->loadState(), AppModel::LoadState::makeReady());
    EXPECT_FALSE(again->settings().onboardingCompleted);
    EXPECT_FALSE(SettingsStore(paths).load().onboardingCompleted);
}

TEST_F(AppModelStartupTest, AKeyThatDoesNotFitSetsTheOldDatabaseAsideWithANotice) {
    std::filesystem::create_directories(paths.container());
    {
        auto earlier = Database::open(paths.databaseURL(), DatabaseKey::random());
    }
    keyring->keys.save(DatabaseKey::random());
    auto model = makeModel();
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    ASSERT_TRUE(model->setupNotice());
    std::string kept;
    for (const auto& name : testing::folderEntries(paths.container()))
        if (name.rfind("morrowlake-set-aside-", 0) == 0 && name.ends_with(".sqlite")) kept = name;
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(*model->setupNotice(), DatabaseWording::setAsideNotice(kept));
}

TEST_F(AppModelStartupTest, RefreshFollowsTheDayAcrossMidnight) {
    testing::ScopedTimeZone zone("Europe/Berlin");
    for (bool checkPermissions : {false, true}) {
        SCOPED_TRACE(checkPermissions);
        clock->set(Instant(std::chrono::seconds(1714600770)));  // 2024-05-01 23:59:30 in Berlin
        auto model = makeModel();
        run(model->refresh(checkPermissions));
        EXPECT_EQ(model->refreshTick(), 0) << "nothing before the stores exist";
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        EXPECT_EQ(model->currentDayKey(), "2024-05-01");
        EXPECT_EQ(model->refreshTick(), 1);

        run(model->refresh(checkPermissions));
        EXPECT_EQ(model->currentDayKey(), "2024-05-01");
        EXPECT_EQ(model->refreshTick(), 2);
        clock->advance(std::chrono::seconds(60));
        run(model->refresh(checkPermissions));
        EXPECT_EQ(model->currentDayKey(), "2024-05-02");
        EXPECT_EQ(model->refreshTick(), 3);
    }
}

TEST_F(AppModelStartupTest, RefreshReadsTheSupervisorsStatusesAndShutdownStopsItsCollectors) {
    auto model = makeModel();
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    auto collector = std::make_shared<NoopCollector>(threads->context(), CollectorKind::window,
                                                     CollectorStatus::makeStopped(), CollectorStatus::makeRunning());
    run(onExecutor(threads->executor(), model->supervisor()->registerCollector(collector)));
    run(onExecutor(threads->executor(), model->supervisor()->startAll()));
    run(model->refresh(false));
    // The capture wiring's eight supervised kinds (recorders that run), the window one replaced.
    EXPECT_EQ(model->collectorStatuses().size(), 8u);
    for (const auto& [kind, status] : model->collectorStatuses())
        EXPECT_EQ(status, CollectorStatus::makeRunning()) << kind.rawValue();
    EXPECT_EQ(model->collectorStatuses().count(CollectorKind::window), 1u);
    EXPECT_EQ(model->captureSummary(), CaptureSummary::collecting);
    EXPECT_EQ(model->statusSummary(), "Collecting");

    run(model->shutdown());
    EXPECT_EQ(value(onExecutor(threads->executor(), collector->stopCount())), 1);
    EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady()) << "shutdown leaves the load state";
    EXPECT_TRUE(model->database()) << "and the stores";
}

TEST_F(AppModelStartupTest, StartUpSwitchesTheVisibleRefreshAndWiFiChangesOnAndShutdownOff) {
    auto model = makeModel();
    ASSERT_TRUE(model->visibleRefresh());
    EXPECT_FALSE(model->visibleRefresh()->enabled);
    EXPECT_EQ(model->visibleRefresh()->interval(), std::chrono::seconds(30));
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_TRUE(model->visibleRefresh()->enabled);
    ASSERT_TRUE(WiFiAuthorization::shared().onAuthorizationChange);

    int tick = model->refreshTick();
    WiFiAuthorization::shared().locationManagerDidChangeAuthorization();
    testing::runUntil([&] { return model->refreshTick() == tick + 1; });
    EXPECT_EQ(model->refreshTick(), tick + 1) << "a changed authorisation refreshes";

    run(model->shutdown());
    EXPECT_FALSE(model->visibleRefresh()->enabled);
    EXPECT_FALSE(model->visibleRefresh()->isRunning());

    // Once the model is gone, a change reaches nothing.
    model.reset();
    auto done = std::make_shared<bool>(false);
    MainTask<void>::startDetached(settingFlag(WiFiAuthorization::shared().onAuthorizationChange(), done));
    runUntil(*done);
    EXPECT_TRUE(*done);
}

TEST_F(AppModelStartupTest, AModelWithoutServicesLeavesTheVisibleRefreshOff) {
    auto model = makeModel(false);
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_FALSE(model->visibleRefresh()->enabled);
    EXPECT_FALSE(WiFiAuthorization::shared().onAuthorizationChange);
    EXPECT_FALSE(model->onboarding());
}

TEST_F(AppModelStartupTest, ShutdownAfterAFailedStartFindsNothingToStop) {
    keyring->locked = true;
    auto model = makeModel();
    run(model->bootstrap());
    ASSERT_EQ(model->loadState().value, AppModel::LoadState::failed);
    run(model->shutdown());
    EXPECT_EQ(model->loadState().value, AppModel::LoadState::failed);
}

TEST_F(AppModelStartupTest, UpdateSettingsSavesOnlyOnceReady) {
    auto model = makeModel();
    auto change = [](Settings& settings) { settings.showDockIcon = true; };
    EXPECT_FALSE(value(model->updateSettings(change)));
    EXPECT_EQ(model->settingsError(), "Settings are unavailable until Morrowlake finishes starting.");
    EXPECT_FALSE(std::filesystem::exists(paths.container()));

    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_FALSE(model->settingsError()) << "start-up cleared it";
    EXPECT_TRUE(value(model->updateSettings(change)));
    EXPECT_TRUE(model->settings().showDockIcon);
    EXPECT_TRUE(SettingsStore(paths).load().showDockIcon);
    EXPECT_TRUE(WindowPresentation::shared().alwaysShowDockIcon) << "the dock icon follows at once";

    // A settings file that cannot be replaced keeps the previous settings in force.
    std::filesystem::remove(paths.settingsURL());
    std::filesystem::create_directories(paths.settingsURL() / "blocker");
    auto log = testing::RecordingLogSink::install();
    EXPECT_FALSE(value(model->updateSettings([](Settings& settings) { settings.showDockIcon = false; })));
    EXPECT_TRUE(model->settings().showDockIcon);
    ASSERT_TRUE(model->settingsError());
    EXPECT_EQ(model->settingsError()->rfind("Could not save settings: ", 0), 0u) << *model->settingsError();
    auto errors = log->messages(LogLevel::error);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Could not save settings: <private>"), errors.end());
}

TEST_F(AppModelStartupTest, StoringTheConsentBeforeTheDatabaseChangesNothing) {
    auto model = makeModel();
    ExternalAccessSettings consent;
    consent.enabled = true;
    run(model->storeConsent(consent));
    EXPECT_FALSE(model->settingsError());
    EXPECT_FALSE(std::filesystem::exists(paths.container()));
}

TEST_F(AppModelStartupTest, SummariesFollowTheLoadStateAndTheCaptureSwitch) {
    auto model = makeModel();
    EXPECT_EQ(model->captureSummary(), CaptureSummary::starting);
    EXPECT_EQ(model->statusSummary(), "Starting\u2026");
    model->setLoadState(AppModel::LoadState::makeFailed("The database is gone."));
    EXPECT_EQ(model->captureSummary(), CaptureSummary::stopped);
    EXPECT_EQ(model->statusSummary(), "The database is gone.");
    model->setLoadState(AppModel::LoadState::makeReady());
    EXPECT_EQ(model->captureSummary(), CaptureSummary::stopped) << "ready, not starting, no collector";
    Settings off = model->settings();
    off.captureEnabled = false;
    model->setSettings(off);
    EXPECT_EQ(model->statusSummary(), "Capture off");
}

}  // namespace
}  // namespace morrowlake
