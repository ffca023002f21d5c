#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Agents/Claude/ClaudeHookChange.hpp"
#include "Core/Agents/Claude/ClaudeHookError.hpp"
#include "Core/Agents/Claude/ClaudeHookStatus.hpp"

namespace morrowlake {

// Adds, checks and removes this program's hook entries in the Claude Code user settings.
// The file belongs to the user: every edit is planned (and can be shown as a diff), keeps
// every entry that is not ours, leaves a backup beside the file, is written atomically with
// the old file's mode, and a file that does not parse is never touched.
class ClaudeHookInstaller {
public:
    static constexpr const char* scriptMarker = "morrowlake-claude-hook";
    static constexpr const char* scriptFileName = "morrowlake-claude-hook.sh";
    static constexpr std::array<const char*, 4> hookEventKeys = {"UserPromptSubmit", "Stop", "StopFailure",
                                                                 "SessionEnd"};
    static constexpr const char* promptEventKey = "UserPromptSubmit";
    static constexpr const char* backupSuffix = ".morrowlake-backup";
    static constexpr int timeoutSeconds = 5;
    // Deeper settings are refused as unreadable: no real file comes near, and copying a value
    // recurses once per level.
    static constexpr int maximumNestingDepth = 512;
    // Where the script is looked for when nothing lies beside the executable.
    static constexpr const char* fallbackScriptPath = "/usr/share/morrowlake/morrowlake-claude-hook.sh";

    // `home` is the user's home folder (for the location check); empty means the live one.
    ClaudeHookInstaller(std::filesystem::path settingsURL, std::filesystem::path scriptURL, bool verifiesLocation,
                        std::filesystem::path home = {});

    const std::filesystem::path& settingsURL() const { return settingsURL_; }
    const std::filesystem::path& scriptURL() const { return scriptURL_; }
    bool verifiesLocation() const { return verifiesLocation_; }

    // The script path quoted for a POSIX shell.
    std::string command() const;
    // The older double-quoted form; none when the path holds $ ` \ " or !.
    std::optional<std::string> legacyCommand() const;
    std::filesystem::path backupURL() const;
    bool settingsFileExists() const;

    // Never throws: failures become settingsUnreadable.
    ClaudeHookStatus status() const;
    // Writes nothing.
    ClaudeHookChange plannedChange(bool installing) const;
    // Plan from the file as it is now and write it; the file is read again just before it is
    // replaced, and a change made meanwhile is planned over rather than overwritten.
    ClaudeHookStatus install() const;
    ClaudeHookStatus uninstall() const;
    // Write exactly the reviewed change. When the file no longer holds the text it was planned
    // from, nothing is written and a fresh plan is given back for review.
    std::variant<ClaudeHookStatus, ClaudeHookChange> install(const ClaudeHookChange& reviewed) const;
    std::variant<ClaudeHookStatus, ClaudeHookChange> uninstall(const ClaudeHookChange& reviewed) const;

    nlohmann::json apply(const nlohmann::json& settings) const;
    static nlohmann::json removing(const nlohmann::json& settings);
    // None when there is no file; throws ClaudeHookError::malformedSettings (also for a file
    // nested deeper than maximumNestingDepth).
    std::optional<nlohmann::json> readSettings() const;

    // Next to the running executable, else in "../share/morrowlake" beside its folder, else
    // the fixed fallback path.
    static std::filesystem::path bundledScriptURL();
    static std::string shellQuoted(std::string_view text);
    static std::string unquoted(std::string_view command);
    // Whether a handler (any JSON value) is this program's: an object whose "command", once
    // unquoted, names a file called morrowlake-claude-hook.sh.
    static bool isMorrowlakeHandler(const nlohmann::json& handler);
    // Where the script lies if that place is not where the program will stay; none otherwise.
    static std::optional<std::string> transientLocation(const std::filesystem::path& script, std::string_view home);
    static std::map<std::string, std::vector<std::string>> morrowlakeCommandsByEvent(const nlohmann::json& settings);
    static nlohmann::json stripMorrowlake(const nlohmann::json& groups);
    // Pretty-printed (two spaces, " : " between key and value), keys sorted, "/" unescaped,
    // one final line feed. Throws ClaudeHookError::malformedSettings.
    static std::string serialize(const nlohmann::json& settings);

private:
    struct Snapshot {
        std::optional<std::string> bytes;  // none: no file
    };

    void checkLocation() const;
    Snapshot snapshot() const;
    static std::optional<nlohmann::json> parseSettings(const Snapshot& snapshot);
    static bool holdsOurHandlers(const Snapshot& snapshot);
    static bool isUnchanged(const Snapshot& current, const ClaudeHookChange& change);
    ClaudeHookStatus finished(bool installing, bool wrote) const;
    ClaudeHookChange plan(const Snapshot& snapshot, bool installing) const;
    // Writes `text` when the file still holds `expected`; false (nothing written) when not.
    bool write(const std::string& text, const Snapshot& expected) const;
    ClaudeHookStatus writeFollowingFile(bool installing) const;
    std::variant<ClaudeHookStatus, ClaudeHookChange> writeReviewed(const ClaudeHookChange& reviewed,
                                                                   bool installing) const;
    std::filesystem::path resolvedTarget() const;

    std::filesystem::path settingsURL_;
    std::filesystem::path scriptURL_;
    bool verifiesLocation_;
    std::filesystem::path home_;
};

}  // namespace morrowlake
