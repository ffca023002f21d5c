#include "App/Startup/StartupServices.hpp"

#include "App/Shell/AccessHelper.hpp"
#include "App/Shell/AppTermination.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/Shell/Relauncher.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseKeyring.hpp"
#include "Core/Encryption/DatabaseKeys.hpp"
#include "Core/Encryption/KeychainDatabaseKeyStore.hpp"
#include "Core/Encryption/KeychainStore.hpp"
#include "Platform/Linux/Logind/LogindMonitor.hpp"
#include "Platform/Linux/SecretService/SecretService.hpp"

namespace morrowlake {

StartupServices StartupServices::live() {
    StartupServices services;
    services.trustedHelpers = [] {
        return DatabaseKeys::bundledHelpers(AccessHelper::runningExecutable().parent_path());
    };
    services.keyStore = [](const AppPaths& paths, const std::vector<std::filesystem::path>& helpers) {
        return DatabaseKeys::store(paths, helpers);
    };
    services.keyFile = [](const AppPaths& paths) { return DatabaseKeys::keyFile(paths); };
    services.keptInFile = [](const AppPaths& paths) { return DatabaseKeys::keptInFile(paths); };
    services.keyringAvailable = [] { return platform::secretservice::available(); };
    services.offerKeyMove = [] { return askToMoveKey && askToMoveKey(); };
    services.moveKeyToKeyring = [](const AppPaths& paths) {
        KeychainDatabaseKeyStore keyring;
        DatabaseKeys::moveToKeyring(paths, keyring);
    };
    services.tellAlreadyRunning = [](std::optional<pid_t> pid) {
        if (sayAlreadyRunning) sayAlreadyRunning(alreadyRunningMessage(pid));
    };
    services.openDatabase = [](const AppPaths& paths, DatabaseKeyStoring& store, Instant now) {
        DatabaseKeyring::Prepared prepared = DatabaseKeyring::prepare(paths.databaseURL(), store, now);
        return OpenedDatabase{Database::open(paths.databaseURL(), prepared.key, paths.preMigrationBackupURL()),
                              prepared.setAside, prepared.setAsideAsDamaged};
    };
    services.takeLease = [](const std::filesystem::path& container) { return InstanceLease(container); };
    services.requestQuit = [] { AppTermination::requestQuit(); };
    services.watchUnlock = [](std::function<void()> unlocked) -> std::shared_ptr<void> {
        using platform::logind::SessionEvent;
        // The monitor's handler runs on its own thread; the action belongs on the main one.
        return std::make_shared<platform::logind::LogindMonitor>([unlocked](SessionEvent event) {
            if (event == SessionEvent::unlocked) MainThread::post(unlocked);
        });
    };
    services.relaunch = [](const std::filesystem::path& bundle) { return Relauncher::relaunch(bundle); };
    services.relaunchOrExplain = [] { Relauncher::relaunchOrExplain(); };
    services.bundleURL = [] { return AccessHelper::runningExecutable(); };
    services.erase = [](const AppPaths& paths) {
        KeychainStore keychain(KeychainStore::defaultService);
        return EraseEverything::run(paths, true, nullptr, true, keychain, nullptr);
    };
    return services;
}

std::function<bool()> StartupServices::askToMoveKey;
std::function<void(const std::string&)> StartupServices::sayAlreadyRunning;

std::string StartupServices::alreadyRunningMessage(std::optional<pid_t> pid) {
    std::string which = pid ? " (process " + std::to_string(*pid) + ")" : "";
    return "Morrowlake is already running" + which + ". Open it from its tray icon.";
}

std::shared_ptr<ServiceThreads> StartupServices::sharedThreads() {
    static std::shared_ptr<ServiceThreads> threads = std::make_shared<ServiceThreads>();
    return threads;
}

}  // namespace morrowlake
