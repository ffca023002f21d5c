#include "Core/Settings/SettingsStore.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Foundation/FilePermissions.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Settings/JSONFields.hpp"
#include "Core/Settings/SettingsDecodingError.hpp"

namespace morrowlake {

namespace {

constexpr const char* readSentence =
    "Could not read settings.json. Capture has not started. Your existing settings have not been replaced. "
    "Restore or repair the file, then try again.";

// The file's bytes, or nothing when no file exists. Throws StoreError when it exists but cannot be read.
std::optional<std::string> readIfPresent(const std::filesystem::path& url) {
    int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        Log::settings().error("Could not open %{private}s: error %d", {url, errno});
        throw SettingsStore::StoreError::readFailed();
    }
    std::string contents;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            Log::settings().error("Could not read %{private}s: error %d", {url, error});
            throw SettingsStore::StoreError::readFailed();
        }
        if (n == 0) break;
        contents.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return contents;
}

}  // namespace

SettingsStore::StoreError::StoreError(std::string sentence, std::optional<std::string> reason)
    : MorrowlakeError(std::move(sentence)), reason_(std::move(reason)) {}

SettingsStore::StoreError SettingsStore::StoreError::readFailed() { return StoreError(readSentence, std::nullopt); }

SettingsStore::StoreError SettingsStore::StoreError::saveFailed(std::string reason) {
    std::string sentence = "Could not save settings: " + reason;
    return StoreError(std::move(sentence), std::move(reason));
}

SettingsStore::SettingsStore(std::filesystem::path url) : url_(std::move(url)) {}

SettingsStore::SettingsStore(const AppPaths& paths) : url_(paths.settingsURL()) {}

Settings SettingsStore::load() {
    std::lock_guard lock(mutex_);
    return loadLocked();
}

void SettingsStore::save(const Settings& settings) {
    std::lock_guard lock(mutex_);
    saveLocked(settings);
}

Settings SettingsStore::update(const std::function<void(Settings&)>& change) {
    std::lock_guard lock(mutex_);
    Settings settings = loadLocked();
    change(settings);
    saveLocked(settings);
    return settings;
}

Settings SettingsStore::loadLocked() {
    if (cached_) return *cached_;
    std::optional<std::string> contents = readIfPresent(url_);
    if (!contents) {
        cached_ = Settings::defaultSettings();
        return *cached_;
    }
    try {
        cached_ = Settings::fromJSON(JSONFields::parse(*contents));
    } catch (const SettingsDecodingError& error) {
        Log::settings().error("settings.json does not decode: %{public}s", {error.what()});
        throw StoreError::readFailed();
    }
    return *cached_;
}

void SettingsStore::saveLocked(const Settings& settings) {
    try {
        if (url_.has_parent_path()) FilePermissions::createDirectories(url_.parent_path());
        AtomicFile::write(url_, JSONFields::dump(settings.json()), 0600);
    } catch (const std::exception& error) {
        throw StoreError::saveFailed(error.what());
    }
    cached_ = settings;
}

}  // namespace morrowlake
