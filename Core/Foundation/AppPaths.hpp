#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace morrowlake {

using Environment = std::map<std::string, std::string>;
Environment processEnvironment();

// The paths of one data folder; holds only the folder itself.
class AppPaths {
public:
    explicit AppPaths(std::filesystem::path container);

    // MORROWLAKE_HOME ("~" expanded) when set and not empty, else the default folder; read on every call.
    static AppPaths live();
    static AppPaths live(const Environment& environment);

    static std::filesystem::path defaultContainer();  // $XDG_DATA_HOME/Morrowlake, else ~/.local/share/Morrowlake
    static std::filesystem::path homeDirectory();
    static std::filesystem::path claudeSettingsURL();
    static std::filesystem::path claudeSettingsURL(const Environment& environment);
    static std::filesystem::path codexSessionsDirectory();
    static bool allowsTemporaryRoots(const Environment& environment);
    static bool isInsideRealContainer(const std::filesystem::path& folder);

    // The same, read from a given environment (HOME, XDG_DATA_HOME); a missing or empty HOME
    // falls back to the password database. XDG_DATA_HOME counts only when absolute.
    static std::filesystem::path defaultContainer(const Environment& environment);
    static std::filesystem::path homeDirectory(const Environment& environment);
    // Symbolic links resolved (realpath of the longest existing prefix) on both sides, then
    // whole path components compared without regard to case: ".../Morrowlake2" is outside.
    // The password database home's .local/share/Morrowlake counts too, whatever HOME says.
    static bool isInsideRealContainer(const std::filesystem::path& folder, const Environment& environment);
    // Whether `folder` is `container` or lies below it, by the rule above.
    static bool isInside(const std::filesystem::path& folder, const std::filesystem::path& container);

    const std::filesystem::path& container() const { return container_; }
    bool isDefaultContainer() const;

    std::filesystem::path databaseURL() const;            // morrowlake.sqlite
    std::filesystem::path preMigrationBackupURL() const;  // morrowlake.sqlite.pre-migration
    std::filesystem::path settingsURL() const;            // settings.json
    std::filesystem::path trackersURL() const;            // trackers.json
    std::filesystem::path inboxDirectory() const;         // inbox
    std::filesystem::path claudeInboxURL() const;         // inbox/claude.jsonl
    std::filesystem::path instanceLockURL() const;        // instance.lock

    void createContainerIfNeeded() const;  // throws FileError
    void createInboxIfNeeded() const;      // throws FileError

    bool operator==(const AppPaths&) const = default;

private:
    std::filesystem::path container_;
};

}  // namespace morrowlake
