#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morrowlake {

// The coding agents whose work is recorded; the raw value is the `tool` of an interval and
// the source of a prompt event.
struct AgentTool {
    enum Value : uint8_t { claude, codex };

    constexpr AgentTool(Value value) : value(value) {}

    // Exact, case-sensitive match of a raw value.
    static std::optional<AgentTool> fromRawValue(std::string_view raw);
    static const std::array<AgentTool, 2>& allCases();

    std::string_view rawValue() const;
    std::string_view displayName() const;

    friend constexpr bool operator==(AgentTool, AgentTool) = default;

    Value value;
};

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::AgentTool> {
    std::size_t operator()(morrowlake::AgentTool tool) const noexcept { return tool.value; }
};
