#include "Core/Presentation/PopoverGlance.hpp"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "Support/ScopedTimeZone.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

using Glance = PopoverGlance;
using Cell = PopoverGlance::Cell;
using Days = std::map<std::string, PopoverDay>;


Instant at(int year, int month, int day, int hour = 12, int minute = 0) {
    return *berlin.date(year, month, day, hour, minute);
}
int64_t secondsAt(int year, int month, int day, int hour, int minute = 0) {
    return unixSeconds(at(year, month, day, hour, minute));
}

std::vector<int64_t> popoverHoursWith(std::map<int, int64_t> values) {
    std::vector<int64_t> hours(24, 0);
    for (auto [hour, minutes] : values) hours[static_cast<size_t>(hour)] = minutes;
    return hours;
}

PopoverDay statsDay(std::map<int, int64_t> byHour) {
    PopoverDay day;
    DayStats stats;
    stats.activeMinutesByHour = popoverHoursWith(byHour);
    for (auto [hour, minutes] : byHour) stats.activeMinutes += minutes;
    day.stats = stats;
    return day;
}

std::vector<std::string> ids(const Glance::Month& month) {
    std::vector<std::string> result;
    for (const auto& row : month.rows) {
        for (const auto& day : row.days) result.push_back(day.id);
    }
    return result;
}

const Glance::WeekRow& rowFor(const Glance::Week& week, const std::string& key) {
    for (const auto& row : week.rows) {
        if (row.dayKey == key) return row;
    }
    throw std::runtime_error("no row " + key);
}

Cell cellAt(const Glance::WeekRow& row, const Glance::Week& week, int hour) {
    for (size_t i = 0; i < week.hours.size(); ++i) {
        if (week.hours[i] == hour) return row.cells[i];
    }
    throw std::runtime_error("no column");
}

TEST(PopoverGlanceTest, BuildCases) {
    struct Case {
        const char* name;
        Instant now;
        Glance::Offsets offsets;
        std::optional<std::string> earliest;
        Days days;
        std::function<void(const Glance&, const Case&)> expect;
    };
    const Instant wednesday = at(2025, 3, 26, 10, 30);
    const std::vector<Case> cases = {
        {"no earliest day: nothing steps back", wednesday, {-1, -2, 0}, std::nullopt, {},
         [](const Glance& g, const Case& c) {
             EXPECT_EQ(g.day.stepping, (Glance::Stepping{false, true}));
             EXPECT_EQ(g.week.stepping, (Glance::Stepping{false, true}));
             EXPECT_EQ(g.month.stepping, (Glance::Stepping{false, false}));
             for (auto period : Glance::allPeriods) {
                 EXPECT_EQ(Glance::step(c.offsets, period, -1, std::nullopt, c.now, berlin), c.offsets);
             }
             EXPECT_FALSE(g.isEmpty());
             EXPECT_TRUE(Glance::build({}, std::nullopt, c.now, {}, berlin).isEmpty());
         }},
        {"earliest on Thursday of last week", wednesday, {}, "2025-03-20", {},
         [](const Glance& g, const Case& c) {
             EXPECT_TRUE(g.week.stepping.canGoBack);
             const auto back = Glance::step(c.offsets, Glance::Period::week, -1, c.earliest, c.now, berlin);
             EXPECT_EQ(back, (Glance::Offsets{0, -1, 0}));
             EXPECT_EQ(Glance::step(back, Glance::Period::week, -1, c.earliest, c.now, berlin), back);
             EXPECT_FALSE(Glance::build({}, c.earliest, c.now, back, berlin).week.stepping.canGoBack);
             EXPECT_TRUE(g.isEmpty() == false);
         }},
        {"earliest is today", wednesday, {}, "2025-03-26", {},
         [](const Glance& g, const Case&) {
             EXPECT_FALSE(g.day.stepping.canGoBack);
             EXPECT_FALSE(g.week.stepping.canGoBack);
             EXPECT_FALSE(g.month.stepping.canGoBack);
             EXPECT_TRUE(g.isEmpty());
         }},
        {"forward stops at 0", wednesday, {-1, -1, -1}, "2020-01-01", {},
         [](const Glance&, const Case& c) {
             EXPECT_EQ(Glance::step(c.offsets, Glance::Period::month, 3, c.earliest, c.now, berlin),
                       (Glance::Offsets{-1, -1, 0}));
             EXPECT_EQ(Glance::step(c.offsets, Glance::Period::day, -1, c.earliest, c.now, berlin),
                       (Glance::Offsets{-2, -1, -1}));
         }},
        {"week columns widen to 5 and 23", wednesday, {}, std::nullopt,
         {{"2025-03-24", statsDay({{23, 10}})}, {"2025-03-25", statsDay({{5, 20}})}},
         [](const Glance& g, const Case&) {
             ASSERT_EQ(g.week.hours.size(), 19u);
             EXPECT_EQ(g.week.hours.front(), 5);
             EXPECT_EQ(g.week.hours.back(), 23);
             EXPECT_EQ(rowFor(g.week, "2025-03-25").hourMinutes.front(), 20);
             EXPECT_EQ(g.week.minutes, 30);
         }},
        {"today at 10:30: hour 10 real, 11 future; tomorrow all future", wednesday, {}, std::nullopt,
         {{"2025-03-26", statsDay({{10, 40}})}, {"2025-03-27", statsDay({{9, 50}})},
          {"2025-03-24", PopoverDay{{}, std::nullopt, 90}}},
         [](const Glance& g, const Case&) {
             ASSERT_EQ(g.week.hours.front(), 7);
             ASSERT_EQ(g.week.hours.back(), 21);
             const auto& today = rowFor(g.week, "2025-03-26");
             EXPECT_TRUE(today.isToday);
             EXPECT_EQ(today.label, "Wed");
             EXPECT_EQ(cellAt(today, g.week, 10), Cell::step(2));
             EXPECT_EQ(cellAt(today, g.week, 9), Cell::quiet());
             EXPECT_EQ(cellAt(today, g.week, 11), Cell::future());
             const auto& tomorrow = rowFor(g.week, "2025-03-27");
             EXPECT_TRUE(tomorrow.isFuture);
             EXPECT_EQ(tomorrow.minutes, 0);
             for (const Cell& cell : tomorrow.cells) EXPECT_EQ(cell, Cell::future());
             for (int64_t m : tomorrow.hourMinutes) EXPECT_EQ(m, 0);
             const auto& monday = rowFor(g.week, "2025-03-24");  // stored minutes, no split
             EXPECT_EQ(monday.minutes, 90);
             for (const Cell& cell : monday.cells) EXPECT_EQ(cell, Cell::unknown());
             EXPECT_EQ(g.week.minutes, 130);
             EXPECT_EQ(g.week.title, "This week");
             EXPECT_EQ(g.week.range, HistoryRange(HistoryRangePreset::thisWeek));
         }},
        {"spring-forward day at 10:30", at(2025, 3, 30, 10, 30), {}, std::nullopt,
         {{"2025-03-30", statsDay({{10, 30}})}},
         [](const Glance& g, const Case&) {
             const auto& today = rowFor(g.week, "2025-03-30");
             EXPECT_EQ(cellAt(today, g.week, 10), Cell::step(2));
             EXPECT_EQ(cellAt(today, g.week, 11), Cell::future());
         }},
        {"fall-back day at 10:30", at(2025, 10, 26, 10, 30), {}, std::nullopt,
         {{"2025-10-26", statsDay({{10, 30}})}},
         [](const Glance& g, const Case&) {
             const auto& today = rowFor(g.week, "2025-10-26");
             EXPECT_EQ(cellAt(today, g.week, 10), Cell::step(2));
             EXPECT_EQ(cellAt(today, g.week, 11), Cell::future());
         }},
        {"30-day month from a Monday", at(2025, 9, 10), {}, std::nullopt,
         {{"2025-09-02", PopoverDay{{}, std::nullopt, 100}}, {"2025-09-03", PopoverDay{{}, std::nullopt, 30}}},
         [](const Glance& g, const Case&) {
             const auto all = ids(g.month);
             ASSERT_EQ(all.size(), 35u);
             EXPECT_EQ(all.front(), "2025-09-01");
             EXPECT_EQ(all[29], "2025-09-30");
             EXPECT_EQ(std::vector<std::string>(all.begin() + 30, all.end()),
                       (std::vector<std::string>{"trail30", "trail31", "trail32", "trail33", "trail34"}));
             EXPECT_EQ(g.month.rows[0].days[1].cell, Cell::step(3));
             EXPECT_EQ(g.month.rows[0].days[2].cell, Cell::step(1));
             EXPECT_EQ(g.month.rows[0].days[0].cell, Cell::quiet());
             EXPECT_EQ(g.month.rows[1].days[2].cell, Cell::quiet());  // the 10th, today
             EXPECT_TRUE(g.month.rows[1].days[2].isToday);
             EXPECT_EQ(g.month.rows[1].days[3].cell, Cell::future());
             EXPECT_EQ(g.month.rows[0].minutes, 130);
             EXPECT_EQ(g.month.rows[1].minutes, 0);
             EXPECT_EQ(g.month.rows[2].minutes, std::nullopt);
             EXPECT_EQ(g.month.rows[4].minutes, std::nullopt);
             EXPECT_EQ(g.month.minutes, 130);
             EXPECT_EQ(g.month.title, "September");
             EXPECT_EQ(g.month.range, HistoryRange(HistoryRangePreset::thisMonth));
             const auto& filler = g.month.rows[4].days[6];
             EXPECT_EQ(filler.dayKey, std::nullopt);
             EXPECT_EQ(filler.cell, Cell::quiet());
         }},
        {"31-day month from a Sunday", at(2026, 3, 10), {}, std::nullopt, {},
         [](const Glance& g, const Case&) {
             const auto all = ids(g.month);
             ASSERT_EQ(g.month.rows.size(), 6u);
             EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 6),
                       (std::vector<std::string>{"lead0", "lead1", "lead2", "lead3", "lead4", "lead5"}));
             EXPECT_EQ(all[6], "2026-03-01");
             EXPECT_EQ(std::vector<std::string>(all.begin() + 37, all.end()),
                       (std::vector<std::string>{"trail37", "trail38", "trail39", "trail40", "trail41"}));
             EXPECT_EQ(g.month.title, "March");
             EXPECT_EQ(g.month.rows[2].minutes, 0);
             EXPECT_EQ(g.month.rows[3].minutes, std::nullopt);
             EXPECT_EQ(g.month.rows[5].minutes, std::nullopt);
             EXPECT_EQ(g.month.minutes, 0);
         }},
        {"a month of an earlier year", at(2026, 3, 10), {0, 0, -12}, std::nullopt, {},
         [](const Glance& g, const Case&) {
             EXPECT_EQ(g.month.title, "March 2025");
             EXPECT_EQ(g.month.range, HistoryRange(HistoryRangePreset::custom, "2025-03-01", "2025-03-31"));
             EXPECT_EQ(g.month.minutes, 0);
             EXPECT_EQ(g.month.rows.back().minutes, 0);
             for (const auto& row : g.month.rows) {
                 for (const auto& day : row.days) EXPECT_EQ(day.cell, Cell::quiet()) << day.id;
             }
         }},
        {"week of this year within a month", wednesday, {0, -3, -1}, std::nullopt, {},
         [](const Glance& g, const Case&) {
             EXPECT_EQ(g.week.title, "3\u20139 Mar");
             EXPECT_EQ(g.week.rows.front().dayKey, "2025-03-03");
             EXPECT_EQ(g.week.rows.back().label, "Sun");
             EXPECT_EQ(g.week.range, HistoryRange(HistoryRangePreset::custom, "2025-03-03", "2025-03-09"));
             EXPECT_EQ(g.month.range, HistoryRange(HistoryRangePreset::lastMonth));
             EXPECT_EQ(g.month.title, "February");
         }},
        {"week of this year across months", at(2022, 3, 23), {0, -3, 0}, std::nullopt, {},
         [](const Glance& g, const Case&) { EXPECT_EQ(g.week.title, "28 Feb \u2013 6 Mar"); }},
        {"week of an earlier year", at(2026, 3, 3), {0, -39, 0}, std::nullopt, {},
         [](const Glance& g, const Case&) { EXPECT_EQ(g.week.title, "2\u20138 Jun 2025"); }},
        {"week across a new year", at(2026, 3, 3), {0, -9, 0}, std::nullopt, {},
         [](const Glance& g, const Case&) {
             EXPECT_EQ(g.week.title, "29 Dec 2025 \u2013 4 Jan 2026");
             EXPECT_EQ(g.week.range, HistoryRange(HistoryRangePreset::custom, "2025-12-29", "2026-01-04"));
         }},
        {"last week", wednesday, {0, -1, 0}, std::nullopt, {},
         [](const Glance& g, const Case&) {
             EXPECT_EQ(g.week.title, "Last week");
             EXPECT_EQ(g.week.range, HistoryRange(HistoryRangePreset::lastWeek));
         }},
        {"day titles", at(2025, 3, 5), {-2, 0, 0}, std::nullopt, {},
         [](const Glance& g, const Case& c) {
             EXPECT_EQ(g.day.title, "Mon 3 Mar");
             EXPECT_EQ(g.day.dayKey, "2025-03-03");
             EXPECT_EQ(g.day.now, std::nullopt);
             EXPECT_EQ(Glance::build({}, std::nullopt, at(2026, 3, 5), {-367, 0, 0}, berlin).day.title,
                       "Mon 3 Mar 2025");
             EXPECT_EQ(Glance::build({}, std::nullopt, c.now, {}, berlin).day.title, "Today");
             EXPECT_EQ(Glance::build({}, std::nullopt, c.now, {-1, 0, 0}, berlin).day.title, "Yesterday");
         }},
        {"away until now after 60 seconds", at(2025, 3, 26, 14, 5), {}, std::nullopt,
         {{"2025-03-26", PopoverDay{{{secondsAt(2025, 3, 26, 13), secondsAt(2025, 3, 26, 14)}}, {}, 0}}},
         [](const Glance& g, const Case&) {
             const auto start = secondsAt(2025, 3, 26, 13), end = secondsAt(2025, 3, 26, 14);
             EXPECT_EQ(g.day.now, secondsAt(2025, 3, 26, 14, 5));
             EXPECT_EQ(g.day.segments, (std::vector<Glance::Segment>{
                                           {start, end, false}, {end, secondsAt(2025, 3, 26, 14, 5), true}}));
             const Days days = {{"2025-03-26", PopoverDay{{{start, end}}, {}, 0}}};
             EXPECT_EQ(Glance::build(days, std::nullopt, at(2025, 3, 26, 14, 1), {}, berlin).day.segments,
                       (std::vector<Glance::Segment>{{start, end, false}}));
         }},
        {"overlapping spans are one presence", at(2025, 3, 24, 12), {-1, 0, 0}, std::nullopt,
         {{"2025-03-23", PopoverDay{{{secondsAt(2025, 3, 23, 9, 30), secondsAt(2025, 3, 23, 11)},
                                     {secondsAt(2025, 3, 23, 9), secondsAt(2025, 3, 23, 10)}},
                                    {},
                                    0}}},
         [](const Glance& g, const Case&) {
             EXPECT_EQ(g.day.segments,
                       (std::vector<Glance::Segment>{
                           {secondsAt(2025, 3, 23, 9), secondsAt(2025, 3, 23, 10), false},
                           {secondsAt(2025, 3, 23, 10), secondsAt(2025, 3, 23, 11), false}}));
             EXPECT_EQ(g.day.minutes, 120);
             EXPECT_TRUE(g.day.blocks.empty());
             EXPECT_EQ(g.day.axis.start, secondsAt(2025, 3, 23, 7));
         }},
        {"hour blocks for a day without spans", at(2025, 3, 24, 12), {-1, 0, 0}, std::nullopt,
         {{"2025-03-23", statsDay({{6, 15}, {9, 60}})}},
         [](const Glance& g, const Case&) {
             const auto six = secondsAt(2025, 3, 23, 6), nine = secondsAt(2025, 3, 23, 9);
             EXPECT_EQ(g.day.blocks, (std::vector<Glance::HourBlock>{{six, six + 3600, 15, 1},
                                                                     {nine, nine + 3600, 60, 3}}));
             EXPECT_TRUE(g.day.segments.empty());
             EXPECT_EQ(g.day.minutes, 75);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.expect(Glance::build(c.days, c.earliest, c.now, c.offsets, berlin), c);
    }
}

TEST(PopoverGlanceTest, DayKeys) {
    const auto keys = [](std::vector<std::string> list) { return list; };
    EXPECT_EQ(Glance::dayKeys(at(2025, 10, 1), {}, berlin), keys({"2025-09-29", "2025-09-30", "2025-10-01"}));
    std::vector<std::string> fifteen;
    for (int d = 1; d <= 15; ++d) {
        char key[32];
        std::snprintf(key, sizeof key, "2025-10-%02d", d);
        fifteen.push_back(key);
    }
    EXPECT_EQ(Glance::dayKeys(at(2025, 10, 15), {}, berlin), fifteen);
    const auto back = Glance::dayKeys(at(2025, 10, 15), {-20, -1, -1}, berlin);
    EXPECT_EQ(back.front(), "2025-09-01");
    EXPECT_EQ(back.back(), "2025-10-12");  // last week's Sunday
    EXPECT_TRUE(std::is_sorted(back.begin(), back.end()));
}

TEST(PopoverGlanceTest, LookupAndHoverTexts) {
    testing::ScopedTimeZone zone("Europe/Berlin");
    const int64_t two = secondsAt(2026, 3, 3, 14);
    Glance::Day day;
    day.axis = DayAxis{secondsAt(2026, 3, 3, 7), secondsAt(2026, 3, 3, 22), secondsAt(2026, 3, 3, 0)};
    day.segments = {{day.axis.start, day.axis.start + 600, false}, {day.axis.end - 600, day.axis.end, true}};
    day.blocks = {{day.axis.start, day.axis.start + 3600, 20, 1}};
    EXPECT_EQ(day.segment(-0.3), day.segments[0]);
    EXPECT_EQ(day.segment(std::nan("")), day.segments[0]);
    EXPECT_EQ(day.block(std::nan("")), day.blocks[0]);
    EXPECT_EQ(day.segment(1.7), std::nullopt);  // the axis end is outside the last segment
    EXPECT_EQ(day.segment(0.999), day.segments[1]);
    EXPECT_EQ(day.segment(0.5), std::nullopt);
    day.segments.back().end += 1;
    EXPECT_EQ(day.segment(1.7), day.segments[1]);

    EXPECT_EQ(Glance::detail(Glance::Segment{two, two + 20, false}, berlin), "14:00\u201314:00 \u00b7 at the computer \u00b7 1 m");
    EXPECT_EQ(Glance::detail(Glance::Segment{two, two + 5400, true}, berlin), "14:00\u201315:30 \u00b7 away \u00b7 1 h 30 m");
    EXPECT_EQ(Glance::detail(Glance::HourBlock{two, two + 3600, 42, 2}, berlin), "14:00\u201315:00 \u00b7 42 min");

    Glance::WeekRow row;
    row.dayKey = "2026-03-03";
    row.hourMinutes = {0, 0, 42};
    const std::vector<int> hours = {7, 8, 9, 10};
    EXPECT_EQ(Glance::detail(row, 2, hours), "Tuesday, 3 March 2026 \u00b7 09:00 to 10:00 \u00b7 42 min");
    EXPECT_EQ(Glance::detail(row, -1, hours), "");
    EXPECT_EQ(Glance::detail(row, 3, hours), "");  // past the row's hour minutes
    EXPECT_EQ(Glance::detail(row, 2, {7, 8}), "");  // past the hours
}

TEST(PopoverGlanceTest, OffsetsAndCells) {
    Glance::Offsets offsets;
    offsets[Glance::Period::week] = -2;
    EXPECT_EQ(offsets, (Glance::Offsets{0, -2, 0}));
    EXPECT_EQ(std::as_const(offsets)[Glance::Period::week], -2);
    EXPECT_EQ(Cell::step(2), Cell::step(2));
    EXPECT_NE(Cell::step(2), Cell::step(1));
    EXPECT_NE(Cell::future(), Cell::quiet());
    EXPECT_EQ((Cell{Cell::Kind::quiet, 3}), Cell::quiet());
}

}  // namespace
}  // namespace morrowlake
