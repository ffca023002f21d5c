#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// One line of the Claude Code hook inbox. Of the prompt only whether one was given is kept.
struct ClaudeHookEvent {
    enum class Kind : uint8_t { userPromptSubmit, stop, stopFailure, sessionEnd, other };

    // "UserPromptSubmit", "Stop", "StopFailure", "SessionEnd", "other".
    static std::string_view rawValue(Kind kind);
    // Exact, case-sensitive match of one of the five raw values.
    static std::optional<Kind> kindFromRawValue(std::string_view raw);

    Instant ts{};
    std::optional<std::string> sessionID;
    std::optional<std::string> cwd;
    bool carriesPrompt = false;
    std::optional<std::string> hookEventName;
    std::optional<std::string> reason;

    // A known hook event name wins; otherwise a prompt makes it a prompt submission.
    Kind kind() const;
    bool opensWork() const { return kind() == Kind::userPromptSubmit; }
    bool closesWork() const;

    bool operator==(const ClaudeHookEvent&) const = default;
};

}  // namespace morrowlake
