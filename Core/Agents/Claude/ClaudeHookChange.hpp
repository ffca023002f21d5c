#pragma once

#include <filesystem>
#include <string>

namespace morrowlake {

// A planned edit of the Claude Code settings, to be shown as a diff before it is made.
struct ClaudeHookChange {
    std::filesystem::path settingsURL;
    std::string currentText;   // empty when the file is missing or not UTF-8
    std::string proposedText;
    std::string diff;          // unified diff from currentText to proposedText
    bool createsFile = false;

    const std::filesystem::path& id() const { return settingsURL; }
    bool isNoop() const { return currentText == proposedText; }

    bool operator==(const ClaudeHookChange&) const = default;
};

}  // namespace morrowlake
