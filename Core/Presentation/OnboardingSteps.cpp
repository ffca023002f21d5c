#include "Core/Presentation/OnboardingSteps.hpp"

#include <algorithm>

#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

namespace {

bool missesStop(const ClaudeHookStatus& status) {
    return std::find(status.missing.begin(), status.missing.end(), "Stop") != status.missing.end();
}

std::string hookEventNames() {
    std::string names;
    for (const char* key : ClaudeHookInstaller::hookEventKeys) {
        if (!names.empty()) names += ", ";
        names += key;
    }
    return names;
}

}  // namespace

std::string OnboardingSteps::claudeHookShortStatus(const ClaudeHookStatus& status) {
    switch (status.value) {
        case ClaudeHookStatus::installed: return "installed";
        case ClaudeHookStatus::installedElsewhere: return "installed elsewhere";
        case ClaudeHookStatus::installedPartially: return missesStop(status) ? "prompt times only" : "update available";
        case ClaudeHookStatus::settingsUnreadable: return "settings unreadable";
        case ClaudeHookStatus::notInstalled: return "not installed";
    }
    return "not installed";
}

std::string OnboardingSteps::claudeStatusText(const ClaudeHookStatus& status) {
    return claudeStatusText(status, AppPaths::homeDirectory().string());
}

std::string OnboardingSteps::claudeStatusText(const ClaudeHookStatus& status, std::string_view home) {
    switch (status.value) {
        case ClaudeHookStatus::installed:
            return "Installed. Morrowlake records when you prompted Claude and when it worked, while capture is on.";
        case ClaudeHookStatus::installedElsewhere:
            return "Installed, but pointing at " + abbreviatingHome(status.path, home) +
                   ". Installing again repoints it here.";
        case ClaudeHookStatus::installedPartially:
            if (missesStop(status))
                return "Installed for prompt times only. Installing again adds " + listing(status.missing) +
                       ", which is how Morrowlake sees when Claude was working rather than only when you asked.";
            return "Installed by an earlier version. Installing again adds " + listing(status.missing) +
                   ", so a turn that ends on an error also closes Claude's work interval.";
        case ClaudeHookStatus::settingsUnreadable: return "Morrowlake will not touch this file: " + status.reason;
        case ClaudeHookStatus::notInstalled:
            return "Not installed. Morrowlake would add " + std::to_string(ClaudeHookInstaller::hookEventKeys.size()) +
                   " entries: " + hookEventNames() + ".";
    }
    return {};
}

bool OnboardingSteps::canInstallClaudeHook(const ClaudeHookStatus& status) {
    switch (status.value) {
        case ClaudeHookStatus::installedElsewhere:
        case ClaudeHookStatus::installedPartially:
        case ClaudeHookStatus::notInstalled: return true;
        case ClaudeHookStatus::installed:
        case ClaudeHookStatus::settingsUnreadable: return false;
    }
    return false;
}

std::string OnboardingSteps::claudeHookChangeNote(bool createsFile) {
    std::string note = "Adds Morrowlake entries for " + hookEventNames();
    if (createsFile)
        return note + ". Claude Code has no settings file yet, so Morrowlake creates it with just these entries.";
    return note + ". Other hooks and settings are preserved. The file is rewritten with sorted keys, which the diff "
                  "above shows in full, and the old version is kept as settings.json" +
           ClaudeHookInstaller::backupSuffix + ".";
}

std::string OnboardingSteps::claudeHookInstalledMessage(bool createdFile) {
    // One string built in place and returned: g++ 12 takes the move of a short string (a chain of
    // +, or a second return) for a write past its end.
    std::string message;
    if (createdFile) {
        message = "Installed. Claude Code had no settings file, so Morrowlake created one.";
    } else {
        message = "Installed. The previous file is beside it as settings.json";
        message += ClaudeHookInstaller::backupSuffix;
        message += ".";
    }
    return message;
}

std::string OnboardingSteps::abbreviatingHome(std::string_view path, std::string_view home) {
    if (home.empty()) return std::string(path);
    if (path == home) return "~";
    if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

std::string OnboardingSteps::listing(const std::vector<std::string>& items) {
    if (items.empty()) return {};
    std::string text = items.front();
    for (std::size_t index = 1; index < items.size(); ++index)
        text += (index + 1 == items.size() ? " and " : ", ") + items[index];
    return text;
}

}  // namespace morrowlake
