#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

// The settings record in one settings.json; reads nothing until asked, caches what it read or saved.
class SettingsStore {
public:
    // A read failure carries no reason; a save failure carries the reason it failed.
    class StoreError : public MorrowlakeError {
    public:
        static StoreError readFailed();
        static StoreError saveFailed(std::string reason);

        const std::optional<std::string>& reason() const { return reason_; }

    private:
        StoreError(std::string sentence, std::optional<std::string> reason);
        std::optional<std::string> reason_;
    };

    explicit SettingsStore(std::filesystem::path url);
    explicit SettingsStore(const AppPaths& paths);

    const std::filesystem::path& url() const { return url_; }

    // The cached settings, else settings.json; a missing file gives the defaults and is not
    // written. A file that cannot be read or decoded throws StoreError and is never touched.
    Settings load();
    // Creates the data folder when missing, writes settings.json atomically (0600), caches.
    void save(const Settings& settings);
    // Load, apply, save, return; one update at a time.
    Settings update(const std::function<void(Settings&)>& change);

private:
    Settings loadLocked();
    void saveLocked(const Settings& settings);

    std::filesystem::path url_;
    std::mutex mutex_;
    std::optional<Settings> cached_;
};

}  // namespace morrowlake
