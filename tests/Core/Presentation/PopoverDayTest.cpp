#include "Core/Presentation/PopoverDay.hpp"
#include "Support/TestTime.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {


int64_t at(int hour, int minute = 0) { return unixSeconds(*berlin.date(2026, 3, 3, hour, minute)); }

std::vector<int64_t> hoursWith(std::map<int, int64_t> values, size_t count = 24) {
    std::vector<int64_t> hours(count, 0);
    for (auto [hour, minutes] : values) hours[static_cast<size_t>(hour)] = minutes;
    return hours;
}

DayStats stats(int64_t activeMinutes, std::vector<int64_t> byHour) {
    DayStats s;
    s.activeMinutes = activeMinutes;
    s.activeMinutesByHour = std::move(byHour);
    return s;
}

TEST(PopoverDayTest, MinutesAndHours) {
    struct Case {
        const char* name;
        PopoverDay day;
        int64_t minutes;
        std::optional<std::vector<int64_t>> hours;
    };
    const auto statsHours = hoursWith({{9, 25}, {10, 20}});
    const Case cases[] = {
        {"stats above the spans", {{{at(9), at(9, 30)}}, stats(45, statsHours), 0}, 45, statsHours},
        {"spans above the stats", {{{at(9, 10), at(10, 0)}}, stats(45, statsHours), 0}, 50, hoursWith({{9, 50}})},
        {"stored minutes only", {{}, std::nullopt, 20}, 20, std::nullopt},
        {"stored minutes above the spans", {{{at(9), at(9, 10)}}, std::nullopt, 20}, 20, std::nullopt},
        {"nothing at all", {}, 0, hoursWith({})},
        {"23 hourly entries", {{}, stats(30, hoursWith({{9, 30}}, 23)), 0}, 30, std::nullopt},
        {"25 hourly entries", {{}, stats(30, hoursWith({{9, 30}}, 25)), 0}, 30, std::nullopt},
        {"only zero hours", {{}, stats(30, hoursWith({})), 0}, 30, std::nullopt},
        {"bad hours and no minutes", {{}, stats(0, hoursWith({}, 23)), 0}, 0, hoursWith({})},
        {"overlapping spans count once",
         {{{at(9, 30), at(11)}, {at(9), at(10)}}, std::nullopt, 0}, 120, hoursWith({{9, 60}, {10, 60}})},
        {"a span inside another", {{{at(9), at(11)}, {at(9, 15), at(9, 45)}}, stats(100, statsHours), 0}, 120,
         hoursWith({{9, 60}, {10, 60}})},
        {"empty and reversed spans", {{{at(9), at(9)}, {at(10), at(9)}}, std::nullopt, 0}, 0, hoursWith({})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.day.minutes(), c.minutes) << c.name;
        EXPECT_EQ(c.day.hours(berlin), c.hours) << c.name;
    }
}

TEST(PopoverDayTest, MergedSpansAreSortedAndDisjoint) {
    const PopoverDay day{{{at(14), at(15)}, {at(9, 30), at(11)}, {at(9), at(10)}, {at(15), at(15, 30)}}, {}, 0};
    const std::vector<ActiveSpan> expected = {{at(9), at(11)}, {at(14), at(15, 30)}};
    EXPECT_EQ(day.mergedSpans(), expected);
    EXPECT_EQ(day.minutes(), 210);
}

}  // namespace
}  // namespace morrowlake
