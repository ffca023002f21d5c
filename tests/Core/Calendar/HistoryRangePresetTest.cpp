#include "Core/Calendar/HistoryRangePreset.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morrowlake {
namespace {

TEST(HistoryRangePresetTest, CasesInOrderWithRawValuesAndTitles) {
    std::vector<std::string> raw, titles;
    for (HistoryRangePreset preset : allHistoryRangePresets) {
        raw.emplace_back(rawValue(preset));
        titles.emplace_back(title(preset));
        EXPECT_EQ(historyRangePreset(rawValue(preset)), preset);
    }
    EXPECT_EQ(raw, (std::vector<std::string>{"today", "yesterday", "last7Days", "last30Days", "thisWeek", "lastWeek",
                                              "thisMonth", "lastMonth", "thisYear", "all", "custom"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Today", "Yesterday", "Last 7 days", "Last 30 days", "This week",
                                                 "Last week", "This month", "Last month", "This year", "All history",
                                                 "Custom dates"}));
    EXPECT_FALSE(historyRangePreset("Today"));
    EXPECT_FALSE(historyRangePreset("last7days"));
    EXPECT_FALSE(historyRangePreset(""));
}

}  // namespace
}  // namespace morrowlake
