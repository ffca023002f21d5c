#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morrowlake {

// What keeps the user from counting as present. Ordered by raw value as text, which is
// asleep, idle, paused, screenLocked, sessionInactive.
struct SessionBlocker {
    enum Value : uint8_t { screenLocked, asleep, sessionInactive, idle, paused };

    constexpr SessionBlocker(Value value) : value(value) {}

    static std::optional<SessionBlocker> fromRawValue(std::string_view raw);
    static const std::array<SessionBlocker, 5>& allCases();
    std::string_view rawValue() const;

    friend constexpr bool operator==(SessionBlocker, SessionBlocker) = default;
    friend bool operator<(SessionBlocker a, SessionBlocker b) { return a.rawValue() < b.rawValue(); }

    Value value;
};

}  // namespace morrowlake
