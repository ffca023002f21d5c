#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
    // The key file the person chose where the desktop has no keyring. Runs off the main thread.
    std::function<std::unique_ptr<DatabaseKeyStoring>(const AppPaths&)> keyFile;
    // Whether the default data folder keeps its key in that file. Runs off the main thread.
    std::function<bool(const AppPaths&)> keptInFile;
    // Whether a Secret Service answers in this session. Runs off the main thread.
    std::function<bool()> keyringAvailable;
    // Asks whether to move the key from its file into the keyring; true: move it. Main thread.
    std::function<bool()> offerKeyMove;
    // Moves the file's key into the keyring and removes the file. Runs off the main thread.
    std::function<void(const AppPaths&)> moveKeyToKeyring;
    // Tells the person that another copy (its process, when known) holds the data folder. Main thread.
    std::function<void(std::optional<pid_t>)> tellAlreadyRunning;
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
    // The views' dialogs behind the live `offerKeyMove` and `tellAlreadyRunning`; set by the
    // application before its model starts. Unset: no move is offered, and nothing is said.
    static std::function<bool()> askToMoveKey;
    static std::function<void(const std::string& message)> sayAlreadyRunning;
    // "Morrowlake is already running (process 1234). Open it from its tray icon."
    static std::string alreadyRunningMessage(std::optional<pid_t> pid);
    // The pools of the running application, made on first use and kept for the process.
    static std::shared_ptr<ServiceThreads> sharedThreads();
};

}  // namespace morrowlake
