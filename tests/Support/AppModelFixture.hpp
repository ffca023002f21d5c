#pragma once

// The application model over a temporary data folder with the system's parts replaced: a real
// SQLCipher database, a keyring in memory, and every start-up service call recorded in order.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <ostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "App/Model/AppModel.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/Shell/WindowPresentation.hpp"
#include "App/Startup/WiFiAuthorization.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Encryption/DatabaseKeys.hpp"
#include "Core/Settings/AccessConsentStore.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/FakeCaptureCollectors.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/MaintenanceFakes.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {

inline void PrintTo(const AppModel::LoadState& state, std::ostream* out) {
    static const char* const names[] = {"idle", "ready", "failed"};
    *out << names[state.value];
    if (state.value == AppModel::LoadState::failed) *out << "(\"" << state.message << "\")";
}

}  // namespace morrowlake

namespace morrowlake::testing {

// Pool work takes real thread time: these wait in the loop (see MainLoopWaits).
inline void runUntil(const std::function<bool()>& done) { turnUntil(done); }
inline void runUntil(const bool& done) {
    turnUntil([&done] { return done; });
}

// The answer is shared, as the flag is: a task that ends after the wait gave up writes nothing freed.
template <typename T>
MainTask<void> answering(MainTask<T> task, std::shared_ptr<std::optional<T>> answer) {
    answer->emplace(co_await std::move(task));
}

inline void run(MainTask<void> task) { ASSERT_TRUE(runToEnd(std::move(task))); }

template <typename T>
T value(MainTask<T> task) {
    auto answer = std::make_shared<std::optional<T>>();
    EXPECT_TRUE(runToEnd(answering(std::move(task), answer)));
    return answer->value_or(T{});
}

// A task whose answer the caller does not need.
template <typename T>
    requires(!std::is_void_v<T>)
void run(MainTask<T> task) {
    (void)value(std::move(task));
}

// The keyring of the tests: one key kept across openings; "locked" refuses it as a locked
// login keyring does.
struct FakeKeyring {
    std::mutex mutex;
    MemoryDatabaseKeyStore keys;
    bool locked = false;
};

class ForwardingKeyStore final : public DatabaseKeyStoring {
public:
    explicit ForwardingKeyStore(std::shared_ptr<FakeKeyring> keyring) : keyring_(std::move(keyring)) {}
    std::optional<DatabaseKey> load() override {
        std::lock_guard lock(keyring_->mutex);
        if (keyring_->locked) throw DatabaseKeyError::keychainLocked();
        return keyring_->keys.load();
    }
    void save(const DatabaseKey& key) override {
        std::lock_guard lock(keyring_->mutex);
        keyring_->keys.save(key);
    }
    void deleteKey() override {
        std::lock_guard lock(keyring_->mutex);
        keyring_->keys.deleteKey();
    }

private:
    std::shared_ptr<FakeKeyring> keyring_;
};

class AppModelFixture : public ::testing::Test {
protected:
    AppModelFixture() {
        qtApplication();
        WindowPresentation::shared().resetForTesting();
        MainWindowOpener::resetForTesting();
    }
    ~AppModelFixture() override {
        WiFiAuthorization::shared().onAuthorizationChange = nullptr;
        WindowPresentation::shared().resetForTesting();
        MainWindowOpener::resetForTesting();
    }

    // The live services with the system's parts replaced; each call is written to `steps`.
    StartupServices services() {
        StartupServices services = StartupServices::live();
        services.threads = threads;
        services.trustedHelpers = [] { return std::vector<std::filesystem::path>{}; };
        auto live = services.openDatabase;
        // As the live one: the folder's key file once there is one, else the keyring.
        services.keyStore = [this](const AppPaths& paths,
                                   const std::vector<std::filesystem::path>&) -> std::unique_ptr<DatabaseKeyStoring> {
            record("keyStore");
            if (ContainerKeyFile::exists(paths.container())) return DatabaseKeys::keyFile(paths);
            if (keyringMissing) throw DatabaseKeyError::noSecretService(KeychainStatus{0, "no keyring on the bus"});
            return std::make_unique<ForwardingKeyStore>(keyring);
        };
        services.keyFile = [this](const AppPaths& paths) {
            record("keyFile");
            return DatabaseKeys::keyFile(paths);
        };
        services.keptInFile = [](const AppPaths& paths) { return ContainerKeyFile::exists(paths.container()); };
        services.keyringAvailable = [this] { return !keyringMissing; };
        services.offerKeyMove = [this] {
            record("offerKeyMove");
            return acceptsKeyMove;
        };
        services.moveKeyToKeyring = [this](const AppPaths& paths) {
            ForwardingKeyStore store(keyring);
            DatabaseKeys::moveToKeyring(paths, store);
        };
        services.tellAlreadyRunning = [this](std::optional<pid_t> pid) {
            record("tellAlreadyRunning");
            toldAlreadyRunning.push_back(StartupServices::alreadyRunningMessage(pid));
        };
        services.openDatabase = [this, live](const AppPaths& paths, DatabaseKeyStoring& store, Instant now) {
            record("openDatabase");
            return live(paths, store, now);
        };
        services.takeLease = [this](const std::filesystem::path& container) {
            record("lease");
            return InstanceLease(container);
        };
        services.requestQuit = [this] { record("requestQuit"); };
        services.watchUnlock = [this](std::function<void()> unlocked) -> std::shared_ptr<void> {
            record("watchUnlock");
            unlockActions.push_back(std::move(unlocked));
            return std::make_shared<int>(0);
        };
        services.relaunch = [this](const std::filesystem::path&) {
            record("relaunch");
            return relaunchLaunches;
        };
        services.relaunchOrExplain = [this] { record("relaunchOrExplain"); };
        services.erase = [this](const AppPaths&) {
            record("erase");
            return eraseResult;
        };
        // Recording collectors: no test starts the system's readers.
        services.captureFactory = [this](const ActorContext&) -> std::shared_ptr<CaptureFactory> {
            captureFactory = std::make_shared<FakeCaptureFactory>(captureCalls);
            return captureFactory;
        };
        return services;
    }

    std::unique_ptr<AppModel> makeModel(bool servicesEnabled = true, std::optional<AppPaths> at = std::nullopt) {
        auto model = std::make_unique<AppModel>(at.value_or(paths), clock, servicesEnabled,
                                                std::make_shared<AccessBox>(), services());
        model->maintenance.setServices(maintenanceServices());
        return model;
    }

    // A started model over a folder the demonstration filled: the live key store finds the key
    // file the tool wrote.
    std::unique_ptr<AppModel> startedOverDemonstration() {
        StartupServices startup = services();
        startup.keyStore = StartupServices::live().keyStore;
        auto model = std::make_unique<AppModel>(paths, clock, true, std::make_shared<AccessBox>(), std::move(startup));
        model->maintenance.setServices(maintenanceServices());
        testing::run(model->bootstrap());
        EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        return model;
    }

    // Maintenance on the test's pools with timers that never fire, over a counting pass; the
    // machine is in use, so no tick runs a pass unless a test says otherwise.
    MaintenanceServices maintenanceServices() {
        MaintenanceServices services;
        services.context = ActorContext{threads->executor(), threads->blocking(), maintenanceTimers};
        services.conditions = maintenanceConditions;
        services.screenLock = [] {
            return std::make_shared<ScreenLockFlag>(std::make_unique<FakeLockSource>());
        };
        services.environment = [] { return Environment{}; };
        // Kept apart from `steps`, which the start-up tests compare whole.
        services.makeWork = [this](const MaintenanceServices::Inputs& inputs) {
            maintenancePolicies.push_back(inputs.policy);
            return MaintenanceServices::Work{maintenancePass, [this] { ++launchSweeps; }};
        };
        return services;
    }

    void record(const std::string& step) {
        std::lock_guard lock(stepsMutex);
        steps.push_back(step);
    }
    std::vector<std::string> takeSteps() {
        std::lock_guard lock(stepsMutex);
        return std::exchange(steps, {});
    }

    static std::optional<ExternalAccessSettings> storedConsent(Database& database) {
        return database.read([](Connection& connection) { return AccessConsentStore::load(connection); });
    }

    TemporaryDirectory folder;
    // The user's folders (autostart entry, agent settings) lie in the temporary folder too.
    ScopedEnvironment home{"HOME", (folder / "home").c_str()};
    ScopedEnvironment config{"XDG_CONFIG_HOME", (folder / "config").c_str()};
    ScopedEnvironment data{"XDG_DATA_HOME", (folder / "share").c_str()};
    AppPaths paths{folder / "data"};
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(Instant(std::chrono::seconds(1714550400)));  // 2024-05-01 08:00 UTC
    std::shared_ptr<ServiceThreads> threads = std::make_shared<ServiceThreads>(2, 1);
    std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
    // No Secret Service in the session: the keyring store fails as the live one does.
    std::atomic<bool> keyringMissing{false};
    bool acceptsKeyMove = false;
    std::vector<std::string> toldAlreadyRunning;
    std::mutex stepsMutex;
    std::vector<std::string> steps;
    std::vector<std::function<void()>> unlockActions;
    bool relaunchLaunches = true;
    EraseEverything::Result eraseResult;
    std::shared_ptr<CallLog> captureCalls = std::make_shared<CallLog>();
    std::shared_ptr<FakeCaptureFactory> captureFactory;
    std::shared_ptr<ManualTimers> maintenanceTimers = std::make_shared<ManualTimers>();
    std::shared_ptr<FakeConditions> maintenanceConditions = [] {
        auto conditions = std::make_shared<FakeConditions>();
        conditions->idle = 0;
        return conditions;
    }();
    std::shared_ptr<CountingPass> maintenancePass = std::make_shared<CountingPass>();
    std::vector<RetentionPolicyConfiguration> maintenancePolicies;  // one per start, main thread
    std::atomic<int> launchSweeps{0};
};

}  // namespace morrowlake::testing
