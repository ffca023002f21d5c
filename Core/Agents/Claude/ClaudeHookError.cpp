#include "Core/Agents/Claude/ClaudeHookError.hpp"

namespace morrowlake {

ClaudeHookError::ClaudeHookError(Case errorCase, std::string detail, const std::string& message)
    : MorrowlakeError(message), case_(errorCase), detail_(std::move(detail)) {}

ClaudeHookError ClaudeHookError::malformedSettings(const std::string& detail) {
    return ClaudeHookError(Case::malformedSettings, detail,
                           "~/.claude/settings.json is not valid JSON, so Morrowlake will not touch it: " + detail);
}

ClaudeHookError ClaudeHookError::writeFailed(const std::string& detail) {
    return ClaudeHookError(Case::writeFailed, detail, "Could not write ~/.claude/settings.json: " + detail);
}

ClaudeHookError ClaudeHookError::appNotInstalled(const std::string& place) {
    return ClaudeHookError(Case::appNotInstalled, place,
                           "Morrowlake is running from " + place + ", which is not where it will stay. " +
                               "Install Morrowlake in a permanent folder, open it from there, and install the hook "
                               "again.");
}

}  // namespace morrowlake
