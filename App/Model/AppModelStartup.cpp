#include "App/Model/AppModel.hpp"

#include <QPointer>

#include <cerrno>
#include <exception>

#include "App/Access/MoveToApplications.hpp"
#include "App/Capture/CaptureWiring.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/Shell/WindowPresentation.hpp"
#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/Startup/VisibleRefresh.hpp"
#include "App/Startup/WiFiAuthorization.hpp"
#include "Collectors/Framework/CollectorSupervisor.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Settings/AccessConsentStore.hpp"
#include "Core/Settings/SettingsStore.hpp"

namespace morrowlake {

namespace {

void applyDockPolicy(bool showDockIcon) {
    WindowPresentation& presentation = WindowPresentation::shared();
    presentation.alwaysShowDockIcon = showDockIcon;
    presentation.updatePolicy();
}

// Log calls with arguments stay out of the coroutine bodies.
void logReady(const Logger& log, const AppPaths& paths) {
    log.notice("Morrowlake is ready at %{private}s", {paths.container().string()});
}

void logKeyringStatus(const Logger& log, const std::string& status) {
    log.error("The keyring said: %{private}s", {status});
}

void logKeyMoved(const Logger& log) { log.notice("Moved the database key from its file into the keyring"); }

void logConsentDisagreed(const Logger& log) {
    log.notice("settings.json disagreed with the stored access consent; the stored consent stands");
}

}  // namespace

ServiceThreads& AppModel::threads() {
    if (!services_.threads) services_.threads = StartupServices::sharedThreads();
    return *services_.threads;
}

void AppModel::failLaunch(const std::exception_ptr& failure) {
    std::string message = describe(failure);
    bool offersKeyFile = false;
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseKeyError& error) {
        offersKeyFile = error.kind() == DatabaseKeyError::Kind::noSecretService;
        if (error.status()) logKeyringStatus(log, error.status()->text());
    } catch (...) {
    }
    setLoadState(LoadState::makeFailed(message, offersKeyFile));
    log.error("Launch failed: %{private}s", {message});
    assign(isBootstrapping_, false, Field::isBootstrapping);
}

// Steps up to the settings; false when another process holds the data folder and this one quits.
bool AppModel::prepareFolderAndSettings(SettingsStore& store) {
    // A model without services never touches the user's real data folder.
    if (!servicesEnabled_ && AppPaths::isInsideRealContainer(paths_.container()))
        throw FileError::fromErrno(paths_.container(), EACCES, "Could not write to");
    paths_.createContainerIfNeeded();
    paths_.createInboxIfNeeded();
    if (!instanceLease_) {
        try {
            instanceLease_.emplace(services_.takeLease(paths_.container()));
        } catch (const LeaseError& error) {
            if (error.kind() != LeaseError::Kind::alreadyRunning) throw;
            // The other holder may be a tool run rather than an application: nothing to bring
            // forward. Its window may be out of reach (another runtime folder's copy), so this one
            // says where it runs and quits through the normal quit handling.
            log.notice("The data folder is in use by another process; quitting");
            services_.tellAlreadyRunning(error.pid());
            services_.requestQuit();
            return false;
        }
    }
    setSettings(store.load());
    setSettingsError(std::nullopt);
    return true;
}

MainTask<void> AppModel::bootstrap() {
    if (loadState_.value != LoadState::idle || isBootstrapping_) co_return;
    assign(isBootstrapping_, true, Field::isBootstrapping);

    std::exception_ptr failure;
    try {
        auto store = std::make_shared<SettingsStore>(paths_);
        if (!prepareFolderAndSettings(*store)) {
            assign(isBootstrapping_, false, Field::isBootstrapping);
            co_return;
        }
        std::shared_ptr<Database> opened = co_await openEncryptedDatabase();

        ExternalAccessSettings fromFile = settings_.externalAccess;
        Instant now = clock_->now();
        auto resolve = [writer = opened->writer(), fromFile, now] {
            return AccessConsentStore(writer).resolve(fromFile, now);
        };
        ExternalAccessSettings resolved = co_await offMainThread(threads().blocking(), std::move(resolve));
        if (resolved != fromFile) {
            logConsentDisagreed(log);
            setSettings(store->update([&resolved](Settings& settings) { settings.externalAccess = resolved; }));
        }

        auto state = std::make_shared<CollectorStateStore>(opened);
        auto supervisor = std::make_shared<CollectorSupervisor>(threads().context(), state);
        auto events = std::make_shared<EventStore>(opened, clock_, Calendar::current());
        auto days = std::make_shared<DayStore>(opened, clock_);
        database_ = opened;
        eventStore_ = events;
        dayStore_ = days;
        replace(settingsStore_, store, Field::settingsStore);
        replace(collectorState_, state, Field::collectorState);
        replace(supervisor_, supervisor, Field::supervisor);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        failLaunch(failure);
        co_return;
    }

    // A clear made while the clock ran ahead would otherwise keep dropping capture until then.
    auto trim = [events = eventStore_, now = clock_->now()] { events->trimErasedStretches(now); };
    try {
        co_await offMainThread(threads().blocking(), std::move(trim));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) log.failure("Could not trim the erased stretches", failure);

    if (!servicesEnabled_) {
        co_await startWithoutServices();
        co_return;
    }

    applyDockPolicy(settings_.showDockIcon);
    setLoadState(LoadState::makeReady());
    logReady(log, paths_);

    // Create and register the capture wiring, which restores a persisted pause.
    co_await startCapture();
    if (supervisor_) co_await onExecutor(threads().executor(), supervisor_->startAll());
    WiFiAuthorization::shared().onAuthorizationChange = refreshWhileAlive(true);
    startMaintenance(database_, eventStore_);
    // Start external access in a task of its own, not awaited.
    startExternalAccess();
    // Start the updater.
    startUpdater();
    co_await refresh(true);
    visibleRefresh_->enabled = true;
    visibleRefresh_->reconcile();
    co_await offerKeyMoveIfPossible();
    // Offer the move to the applications folder; only when none was made, present onboarding.
    if (!MoveToApplications::offerIfNeeded()) presentOnboardingIfNeeded();

    auto cleanup = [opened = database_] { opened->cleanupOldBackup(); };
    co_await offMainThread(threads().blocking(), std::move(cleanup));
    assign(isBootstrapping_, false, Field::isBootstrapping);
}

// A model without services: no capture, maintenance, access, updater or onboarding. Its first
// start of a data folder writes settings that skip onboarding and Wi-Fi names.
MainTask<void> AppModel::startWithoutServices() {
    std::exception_ptr failure;
    try {
        if (!std::filesystem::exists(paths_.settingsURL())) {
            Settings first = settings_;
            first.onboardingCompleted = true;
            first.wifiTrackingEnabled = false;
            settingsStore_->save(first);
            setSettings(first);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        failLaunch(failure);
        co_return;
    }
    setLoadState(LoadState::makeReady());
    applyDockPolicy(settings_.showDockIcon);
    co_await refresh(true);
    auto cleanup = [opened = database_] { opened->cleanupOldBackup(); };
    co_await offMainThread(threads().blocking(), std::move(cleanup));
    assign(isBootstrapping_, false, Field::isBootstrapping);
}

MainTask<void> AppModel::offerKeyMoveIfPossible() {
    auto probe = [keptInFile = services_.keptInFile, available = services_.keyringAvailable, paths = paths_] {
        return keptInFile(paths) && available();
    };
    std::exception_ptr failure;
    try {
        if (!co_await offMainThread(threads().blocking(), std::move(probe))) co_return;
        if (!services_.offerKeyMove()) co_return;
        auto move = [moveKey = services_.moveKeyToKeyring, paths = paths_] { moveKey(paths); };
        co_await offMainThread(threads().blocking(), std::move(move));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setSetupNotice("The database key could not be moved into your keyring, so it stays in its file: " +
                       describe(failure));
        log.failure("Could not move the database key into the keyring", failure);
        co_return;
    }
    keyKeptInFile_ = false;
    logKeyMoved(log);
}

MainTask<void> AppModel::keepKeyInFile() {
    if (loadState_.value != LoadState::failed || !loadState_.offersKeyFile) co_return;
    keyFileChosen_ = true;
    co_await retryBootstrap();
}

MainTask<void> AppModel::retryBootstrap() {
    if (loadState_.value != LoadState::failed) co_return;
    if (requiresRelaunch_) {
        services_.relaunchOrExplain();
        co_return;
    }
    setLoadState(LoadState::makeIdle());
    co_await bootstrap();
}

MainTask<void> AppModel::shutdown() {
    visibleRefresh_->enabled = false;
    visibleRefresh_->reconcile();
    // Stop the capture wiring's refresh loop and end the presence session for the quit.
    if (std::shared_ptr<CaptureWiring> wiring = captureWiring_) co_await wiring->shutdownForQuit();
    std::exception_ptr failure;
    if (supervisor_) {
        try {
            co_await onExecutor(threads().executor(), supervisor_->stopAll());
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) log.failure("Could not stop the collectors", failure);
    // Stop the external-access server.
    co_await access().stopServer();
    co_await stopMaintenance();
    // With capture stopped, today's derivation stands for its rows at the next start.
    co_await activity.storeToday();
    // Loads still on the pools (the Activity page's) hand their results back before the loop ends.
    co_await threads().settle();
}

MainTask<void> AppModel::refresh(bool checkPermissions) {
    if (!eventStore_) co_return;
    std::string today = LocalDay::dayKey(clock_->now(), Calendar::current());
    // Re-read the capture wiring's pause state and noisy folders.
    std::shared_ptr<CaptureWiring> wiring = captureWiring_;
    if (wiring) co_await wiring->refresh();
    if (checkPermissions) {
        if (onboarding_) onboarding_->refreshPermissions();
        // Re-check the window collector's permission, then poll Wi-Fi once.
        if (wiring) co_await checkCapturePermissions(wiring);
    }
    if (supervisor_) {
        std::exception_ptr failure;
        try {
            setCollectorStatuses(co_await onExecutor(threads().executor(), supervisor_->statuses()));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) log.failure("Could not read the collector statuses", failure);
    }
    setCurrentDayKey(today);
    setRefreshTick(refreshTick_ + 1);
}

MainTask<bool> AppModel::updateSettings(std::function<void(Settings&)> change) {
    if (loadState_.value != LoadState::ready || !settingsStore_) {
        setSettingsError(std::string("Settings are unavailable until Morrowlake finishes starting."));
        co_return false;
    }
    std::exception_ptr failure;
    try {
        setSettings(settingsStore_->update(change));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setSettingsError(describe(failure));
        log.failure("Could not save settings: %{private}s", failure);
        co_return false;
    }
    setSettingsError(std::nullopt);
    applyDockPolicy(settings_.showDockIcon);
    co_return true;
}

std::string AppModel::statusSummary() const {
    if (loadState_.value == LoadState::failed) return loadState_.message;
    return std::string(captureSummary().title());
}

CaptureSummary AppModel::captureSummary() const {
    if (loadState_.value == LoadState::idle) return CaptureSummary::starting;
    if (loadState_.value == LoadState::failed) return CaptureSummary::stopped;
    bool paused = captureWiring_ && captureWiring_->isPaused();
    CaptureSummary summary(settings_.captureEnabled, paused, collectorStatuses_);
    // The moment between ready and the first statuses does not show as stopped.
    if (summary == CaptureSummary::stopped && isBootstrapping_ && collectorStatuses_.empty())
        return CaptureSummary::starting;
    return summary;
}

}  // namespace morrowlake
