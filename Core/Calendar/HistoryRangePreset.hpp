#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace morrowlake {

// Period presets in their fixed order.
enum class HistoryRangePreset {
    today,
    yesterday,
    last7Days,
    last30Days,
    thisWeek,
    lastWeek,
    thisMonth,
    lastMonth,
    thisYear,
    all,
    custom,
};

inline constexpr std::array<HistoryRangePreset, 11> allHistoryRangePresets = {
    HistoryRangePreset::today,     HistoryRangePreset::yesterday, HistoryRangePreset::last7Days,
    HistoryRangePreset::last30Days, HistoryRangePreset::thisWeek, HistoryRangePreset::lastWeek,
    HistoryRangePreset::thisMonth, HistoryRangePreset::lastMonth, HistoryRangePreset::thisYear,
    HistoryRangePreset::all,       HistoryRangePreset::custom,
};

// The case name ("today", "last7Days", …), which is also its identifier.
std::string_view rawValue(HistoryRangePreset preset);
std::optional<HistoryRangePreset> historyRangePreset(std::string_view rawValue);
// "Today", "Last 7 days", …, "All history", "Custom dates".
std::string_view title(HistoryRangePreset preset);

}  // namespace morrowlake
