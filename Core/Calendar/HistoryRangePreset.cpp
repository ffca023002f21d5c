#include "Core/Calendar/HistoryRangePreset.hpp"

namespace morrowlake {
namespace {

struct Names {
    std::string_view raw;
    std::string_view title;
};

constexpr std::array<Names, 11> kNames = {{
    {"today", "Today"},
    {"yesterday", "Yesterday"},
    {"last7Days", "Last 7 days"},
    {"last30Days", "Last 30 days"},
    {"thisWeek", "This week"},
    {"lastWeek", "Last week"},
    {"thisMonth", "This month"},
    {"lastMonth", "Last month"},
    {"thisYear", "This year"},
    {"all", "All history"},
    {"custom", "Custom dates"},
}};

const Names& names(HistoryRangePreset preset) { return kNames[static_cast<size_t>(preset)]; }

}  // namespace

std::string_view rawValue(HistoryRangePreset preset) { return names(preset).raw; }

std::string_view title(HistoryRangePreset preset) { return names(preset).title; }

std::optional<HistoryRangePreset> historyRangePreset(std::string_view raw) {
    for (HistoryRangePreset preset : allHistoryRangePresets)
        if (rawValue(preset) == raw) return preset;
    return std::nullopt;
}

}  // namespace morrowlake
