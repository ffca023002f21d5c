#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morrowlake {

// Whether the Claude Code settings run this program's hook script.
struct ClaudeHookStatus {
    enum Case : uint8_t { installed, installedElsewhere, installedPartially, settingsUnreadable, notInstalled };

    Case value = notInstalled;
    std::string path;                  // installed, installedElsewhere, installedPartially
    std::vector<std::string> missing;  // installedPartially: events without our handler
    std::string reason;                // settingsUnreadable

    static ClaudeHookStatus makeInstalled(std::string path) { return {installed, std::move(path), {}, {}}; }
    static ClaudeHookStatus makeInstalledElsewhere(std::string path) {
        return {installedElsewhere, std::move(path), {}, {}};
    }
    static ClaudeHookStatus makeInstalledPartially(std::string path, std::vector<std::string> missing) {
        return {installedPartially, std::move(path), std::move(missing), {}};
    }
    static ClaudeHookStatus makeSettingsUnreadable(std::string reason) {
        return {settingsUnreadable, {}, {}, std::move(reason)};
    }
    static ClaudeHookStatus makeNotInstalled() { return {}; }

    bool isInstalled() const { return value == installed || value == installedElsewhere || value == installedPartially; }
    bool needsUpdate() const { return value == installedElsewhere || value == installedPartially || value == notInstalled; }

    // By case and the values that case carries.
    friend bool operator==(const ClaudeHookStatus& a, const ClaudeHookStatus& b) {
        if (a.value != b.value) return false;
        switch (a.value) {
            case installed:
            case installedElsewhere: return a.path == b.path;
            case installedPartially: return a.path == b.path && a.missing == b.missing;
            case settingsUnreadable: return a.reason == b.reason;
            case notInstalled: return true;
        }
        return true;
    }
};

}  // namespace morrowlake
