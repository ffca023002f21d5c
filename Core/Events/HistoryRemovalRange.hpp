#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// The stretches of recent history the user can erase (EventStore::clearHistory), in menu order.
struct HistoryRemovalRange {
    enum Value : uint8_t { fifteenMinutes, oneHour, oneDay, all };

    constexpr HistoryRemovalRange(Value value) : value(value) {}

    // Exactly one of the raw values ("fifteenMinutes", "oneHour", "oneDay", "all").
    static std::optional<HistoryRemovalRange> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    static const std::array<HistoryRemovalRange, 4>& allCases();

    // "Last 15 minutes", "Last hour", "Last 24 hours", "All history".
    std::string_view title() const;
    // The first second to erase: now in whole seconds (toward zero) minus 900, 3600 or 86400;
    // 0 for all.
    int64_t cutoff(Instant now) const;

    friend constexpr bool operator==(HistoryRemovalRange, HistoryRemovalRange) = default;

    Value value;
};

}  // namespace morrowlake
