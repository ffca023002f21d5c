#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morrowlake {

// A timed pause chosen by the user.
struct PauseDuration {
    enum Value : uint8_t { oneHour, untilTomorrow };

    constexpr PauseDuration(Value value) : value(value) {}

    static std::optional<PauseDuration> fromRawValue(std::string_view raw) {
        if (raw == "oneHour") return PauseDuration(oneHour);
        if (raw == "untilTomorrow") return PauseDuration(untilTomorrow);
        return std::nullopt;
    }
    static constexpr std::array<PauseDuration::Value, 2> allCases{oneHour, untilTomorrow};

    constexpr std::string_view rawValue() const { return value == oneHour ? "oneHour" : "untilTomorrow"; }
    constexpr std::string_view displayName() const { return value == oneHour ? "for an hour" : "until tomorrow"; }

    friend constexpr bool operator==(PauseDuration, PauseDuration) = default;

    Value value;
};

}  // namespace morrowlake
