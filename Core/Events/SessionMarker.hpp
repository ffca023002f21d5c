#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morrowlake {

// The key of a session row: the user became present or left.
struct SessionMarker {
    enum Value : uint8_t { activeStart, activeEnd };

    constexpr SessionMarker(Value value) : value(value) {}

    static constexpr std::optional<SessionMarker> fromRawValue(std::string_view raw) {
        if (raw == "active_start") return SessionMarker(activeStart);
        if (raw == "active_end") return SessionMarker(activeEnd);
        return std::nullopt;
    }

    constexpr std::string_view rawValue() const {
        return value == activeStart ? "active_start" : "active_end";
    }

    friend constexpr bool operator==(SessionMarker, SessionMarker) = default;

    Value value;
};

}  // namespace morrowlake
