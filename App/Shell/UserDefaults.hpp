#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

// The few per-user view preferences that live outside the data folder (the main window's last
// section). A write is kept at once, so it survives a crash or a restart. Main thread only.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<std::string> string(const std::string& key) const = 0;
    virtual void set(const std::string& key, const std::string& value) = 0;

    // The process's own defaults: the settings file in the user's configuration folder.
    static std::shared_ptr<UserDefaults> standard();
    // $XDG_CONFIG_HOME/Morrowlake/Morrowlake.conf (XDG_CONFIG_HOME only when absolute, else
    // ~/.config).
    static std::filesystem::path liveFile(const Environment& environment);
};

// Kept in memory only: the tests' and previews' defaults.
class MemoryUserDefaults final : public UserDefaults {
public:
    std::optional<std::string> string(const std::string& key) const override;
    void set(const std::string& key, const std::string& value) override;

private:
    std::map<std::string, std::string> values_;
};

// An INI file read and written through QSettings, owner-only (folder 0700, file 0600). A file
// that cannot be written is logged; the value still holds for this process.
class FileUserDefaults final : public UserDefaults {
public:
    explicit FileUserDefaults(std::filesystem::path file);
    ~FileUserDefaults() override;

    std::optional<std::string> string(const std::string& key) const override;
    void set(const std::string& key, const std::string& value) override;
    const std::filesystem::path& file() const { return file_; }

private:
    struct Store;
    std::filesystem::path file_;
    std::unique_ptr<Store> store_;
};

}  // namespace morrowlake
