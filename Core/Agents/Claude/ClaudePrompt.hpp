#pragma once

#include <optional>
#include <string>

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// A prompt submission as recorded: when, where and in which session, never its text.
struct ClaudePrompt {
    Instant ts{};
    std::optional<std::string> sessionID;
    std::optional<std::string> cwd;
    std::optional<std::string> hookEventName;

    bool operator==(const ClaudePrompt&) const = default;
};

}  // namespace morrowlake
