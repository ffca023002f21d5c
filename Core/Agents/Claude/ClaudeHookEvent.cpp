#include "Core/Agents/Claude/ClaudeHookEvent.hpp"

#include <array>
#include <utility>

namespace morrowlake {

namespace {

constexpr std::array<std::pair<ClaudeHookEvent::Kind, std::string_view>, 5> rawValues{{
    {ClaudeHookEvent::Kind::userPromptSubmit, "UserPromptSubmit"},
    {ClaudeHookEvent::Kind::stop, "Stop"},
    {ClaudeHookEvent::Kind::stopFailure, "StopFailure"},
    {ClaudeHookEvent::Kind::sessionEnd, "SessionEnd"},
    {ClaudeHookEvent::Kind::other, "other"},
}};

}  // namespace

std::string_view ClaudeHookEvent::rawValue(Kind kind) {
    for (const auto& [candidate, raw] : rawValues) {
        if (candidate == kind) return raw;
    }
    return "other";
}

std::optional<ClaudeHookEvent::Kind> ClaudeHookEvent::kindFromRawValue(std::string_view raw) {
    for (const auto& [kind, candidate] : rawValues) {
        if (candidate == raw) return kind;
    }
    return std::nullopt;
}

ClaudeHookEvent::Kind ClaudeHookEvent::kind() const {
    if (hookEventName) {
        if (auto known = kindFromRawValue(*hookEventName)) return *known;
    }
    return carriesPrompt ? Kind::userPromptSubmit : Kind::other;
}

bool ClaudeHookEvent::closesWork() const {
    const Kind current = kind();
    return current == Kind::stop || current == Kind::stopFailure || current == Kind::sessionEnd;
}

}  // namespace morrowlake
