#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Places/PlaceWeight.hpp"

namespace morrowlake {

// The five groups a day lane or heat row belongs to; stored and compared as the raw value.
struct DayRowGroup {
    enum Value : uint8_t { attention, websites, agents, changes, wifi };

    constexpr DayRowGroup() : value(attention) {}
    constexpr DayRowGroup(Value value) : value(value) {}
    // The group of a place tree.
    static DayRowGroup make(PlaceTreeKind tree);

    static std::optional<DayRowGroup> fromRawValue(std::string_view raw);
    static const std::array<DayRowGroup, 5>& allCases();

    std::string_view rawValue() const;
    // "Apps", "Websites", "Agents", "Changes", "Wi-Fi".
    std::string_view displayName() const;
    // None for Wi-Fi, which has no place tree.
    std::optional<PlaceTreeKind> tree() const;

    friend constexpr bool operator==(DayRowGroup, DayRowGroup) = default;

    Value value;
};

// What the day view says when a day has nothing to draw.
struct DayEmptyState {
    std::string title;
    std::string message;

    // `keepsRawRows`: the day lies inside the raw-row retention window; `hasStats`: a
    // statistics record exists for it. The first row that applies decides; today wins.
    static DayEmptyState make(bool isToday, bool keepsRawRows, bool hasStats, int64_t rawRetentionDays);

    friend bool operator==(const DayEmptyState&, const DayEmptyState&) = default;
};

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::DayRowGroup> {
    std::size_t operator()(morrowlake::DayRowGroup group) const noexcept {
        return std::hash<std::string_view>{}(group.rawValue());
    }
};
