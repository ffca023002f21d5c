#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Core/Encryption/DatabaseKeyStoring.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/InstanceLease.hpp"
#include "Core/Maintenance/EraseEverything.hpp"

namespace morrowlake {

class CaptureFactory;
class Database;
class ServiceThreads;
struct ActorContext;

// Holds the token of one screen-unlock wait, so the wait's own action can end it.
struct ObserverBox {
    std::shared_ptr<void> token;
};

// What the application model asks of the system while it starts, stops and erases; `live()`
// gives the real ones, tests replace a few and record the order they are called in.
struct StartupServices {
    struct OpenedDatabase {
        std::shared_ptr<Database> database;
        std::optional<std::filesystem::path> setAside;  // where a database no stored key opens was moved
        bool setAsideAsDamaged = false;                 // its key is there: the file is damaged
    };

    // The actors' pool and the blocking pool; none: the process-wide pair.
    std::shared_ptr<ServiceThreads> threads;
    // Programs beside the application that may read the database key without a prompt.
    std::function<std::vector<std::filesystem::path>()> trustedHelpers;
    // The keyring for the default data folder, else the folder's key file. Runs off the main thread.
    std::function<std::unique_ptr<DatabaseKeyStoring>(const AppPaths&, const std::vector<std::filesystem::path>&)>
        keyStore;
    // Prepares the key (setting aside a database it does not open) and opens the database with
    // its pre-migration backup. Runs off the main thread.
    std::function<OpenedDatabase(const AppPaths&, DatabaseKeyStoring&, Instant)> openDatabase;
    std::function<InstanceLease(const std::filesystem::path&)> takeLease;
    std::function<void()> requestQuit;
    // Calls `unlocked` on the main thread whenever the session's screen is unlocked, for as long
    // as the answered token is kept.
    std::function<std::shared_ptr<void>(std::function<void()> unlocked)> watchUnlock;
    std::function<bool(const std::filesystem::path&)> relaunch;
    std::function<void()> relaunchOrExplain;
    std::function<std::filesystem::path()> bundleURL;
    std::function<EraseEverything::Result(const AppPaths&)> erase;
    // The collectors capture starts; none: the ones over the system.
    std::function<std::shared_ptr<CaptureFactory>(const ActorContext&)> captureFactory;

    static StartupServices live();
    // The pools of the running application, made on first use and kept for the process.
    static std::shared_ptr<ServiceThreads> sharedThreads();
};

}  // namespace morrowlake
