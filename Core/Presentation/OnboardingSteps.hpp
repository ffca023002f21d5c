#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Core/Agents/Claude/ClaudeHookStatus.hpp"

namespace morrowlake {

// The setup's texts about the Claude Code hook and the small text helpers they use; pure apart
// from reading the home folder where none is given.
struct OnboardingSteps {
    OnboardingSteps() = delete;

    // The popover's reminder row while the setup is unfinished.
    static constexpr const char* unfinishedRowTitle = "Finish setting up";

    // "installed", "installed elsewhere", "prompt times only", "update available",
    // "settings unreadable" or "not installed".
    static std::string claudeHookShortStatus(const ClaudeHookStatus& status);
    // One sentence explaining the status; another script's path is shown with `home` as "~".
    static std::string claudeStatusText(const ClaudeHookStatus& status);
    static std::string claudeStatusText(const ClaudeHookStatus& status, std::string_view home);
    static std::string claudeHookInstalledMessage(bool createdFile);
    // "~" for `home` itself, "~/…" below it; a sibling that only begins with the home's name,
    // and any path when `home` is empty, stays as it is.
    static std::string abbreviatingHome(std::string_view path, std::string_view home);
    // "", "a", "a and b", "a, b and c".
    static std::string listing(const std::vector<std::string>& items);
};

}  // namespace morrowlake
