#include "Core/Calendar/HistoryRange.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using Preset = HistoryRangePreset;

const char* const kZones[] = {"Europe/Berlin", "America/Santiago"};

Instant noon(const Calendar& calendar, int year, int month, int day) { return *calendar.date(year, month, day, 12); }

struct Bounds {
    std::string first;
    std::string last;
    bool operator==(const Bounds&) const = default;
};

Bounds boundsOf(const RangeNavigation& range) {
    EXPECT_TRUE(range.explicitFrom && range.explicitTo);
    return {range.explicitFrom.value_or(""), range.explicitTo.value_or("")};
}

std::ostream& operator<<(std::ostream& out, const Bounds& bounds) {
    return out << bounds.first << " .. " << bounds.last;
}

TEST(HistoryRangeTest, PresetsResolveOnTheFirstAndLastDaysOfMonthsAndYears) {
    struct Case {
        Preset preset;
        Bounds newYearsDay;  // Monday 2024-01-01
        Bounds newYearsEve;  // Tuesday 2024-12-31
        Bounds leapDay;      // Thursday 2024-02-29
    } cases[] = {
        {Preset::today, {"2024-01-01", "2024-01-01"}, {"2024-12-31", "2024-12-31"}, {"2024-02-29", "2024-02-29"}},
        {Preset::yesterday, {"2023-12-31", "2023-12-31"}, {"2024-12-30", "2024-12-30"}, {"2024-02-28", "2024-02-28"}},
        {Preset::last7Days, {"2023-12-26", "2024-01-01"}, {"2024-12-25", "2024-12-31"}, {"2024-02-23", "2024-02-29"}},
        {Preset::last30Days, {"2023-12-03", "2024-01-01"}, {"2024-12-02", "2024-12-31"}, {"2024-01-31", "2024-02-29"}},
        {Preset::thisWeek, {"2024-01-01", "2024-01-01"}, {"2024-12-30", "2024-12-31"}, {"2024-02-26", "2024-02-29"}},
        {Preset::lastWeek, {"2023-12-25", "2023-12-31"}, {"2024-12-23", "2024-12-29"}, {"2024-02-19", "2024-02-25"}},
        {Preset::thisMonth, {"2024-01-01", "2024-01-01"}, {"2024-12-01", "2024-12-31"}, {"2024-02-01", "2024-02-29"}},
        {Preset::lastMonth, {"2023-12-01", "2023-12-31"}, {"2024-11-01", "2024-11-30"}, {"2024-01-01", "2024-01-31"}},
        {Preset::thisYear, {"2024-01-01", "2024-01-01"}, {"2024-01-01", "2024-12-31"}, {"2024-01-01", "2024-02-29"}},
        {Preset::all, {"2024-01-01", "2024-01-01"}, {"2024-12-31", "2024-12-31"}, {"2024-02-29", "2024-02-29"}},
    };
    for (const char* zone : kZones) {
        Calendar calendar = Calendar::inTimeZone(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + std::string(rawValue(c.preset)));
            HistoryRange range(c.preset);
            EXPECT_EQ(boundsOf(range.resolve(noon(calendar, 2024, 1, 1), std::nullopt, calendar)), c.newYearsDay);
            EXPECT_EQ(boundsOf(range.resolve(noon(calendar, 2024, 12, 31), std::nullopt, calendar)), c.newYearsEve);
            EXPECT_EQ(boundsOf(range.resolve(noon(calendar, 2024, 2, 29), std::nullopt, calendar)), c.leapDay);
        }
        // Day 0 of a month is the last day of the one before, even for February.
        EXPECT_EQ(boundsOf(HistoryRange(Preset::lastMonth).resolve(noon(calendar, 2024, 3, 31), std::nullopt, calendar)),
                  (Bounds{"2024-02-01", "2024-02-29"}));
    }
}

TEST(HistoryRangeTest, ResolvingAtTheEdgesOfALocalDay) {
    // Just before and at the start of Santiago's Sunday 2022-09-11, which begins at 01:00.
    Calendar santiago = Calendar::inTimeZone("America/Santiago");
    Instant lastSecondOfSaturday = Instant(std::chrono::seconds(1662868799));
    Instant firstSecondOfSunday = Instant(std::chrono::seconds(1662868800));
    HistoryRange thisWeek(Preset::thisWeek);
    EXPECT_EQ(boundsOf(thisWeek.resolve(lastSecondOfSaturday, std::nullopt, santiago)),
              (Bounds{"2022-09-05", "2022-09-10"}));
    EXPECT_EQ(boundsOf(thisWeek.resolve(firstSecondOfSunday, std::nullopt, santiago)),
              (Bounds{"2022-09-05", "2022-09-11"}));
    EXPECT_EQ(boundsOf(HistoryRange(Preset::today).resolve(firstSecondOfSunday, std::nullopt, santiago)),
              (Bounds{"2022-09-11", "2022-09-11"}));
}

TEST(HistoryRangeTest, AllAndCustomReadTheirKeysWithTodayAsTheFallback) {
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    Instant now = noon(calendar, 2024, 2, 29);
    HistoryRange all(Preset::all);
    EXPECT_EQ(boundsOf(all.resolve(now, std::string("2023-05-06"), calendar)), (Bounds{"2023-05-06", "2024-02-29"}));
    EXPECT_EQ(boundsOf(all.resolve(now, std::string("2024-03-10"), calendar)), (Bounds{"2024-02-29", "2024-02-29"}));
    EXPECT_EQ(boundsOf(all.resolve(now, std::string("garbage"), calendar)), (Bounds{"2024-02-29", "2024-02-29"}));

    struct Case {
        const char* from;
        const char* to;
        Bounds expected;
    } cases[] = {
        {"2024-01-10", "2024-01-12", {"2024-01-10", "2024-01-12"}},
        {"2024-01-12", "2024-01-10", {"2024-01-10", "2024-01-12"}},
        {"2024-2-3", "2024-02-30", {"2024-02-03", "2024-03-01"}},
        {"", "2024-02-20", {"2024-02-20", "2024-02-29"}},
        {"nonsense", "", {"2024-02-29", "2024-02-29"}},
        {"2024-03-05", "", {"2024-02-29", "2024-03-05"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " / " + c.to);
        RangeNavigation range = HistoryRange(Preset::custom, c.from, c.to).resolve(now, std::nullopt, calendar);
        EXPECT_EQ(boundsOf(range), c.expected);
    }

    RangeNavigation year = HistoryRange(Preset::thisYear).resolve(noon(calendar, 2024, 12, 31), std::nullopt, calendar);
    EXPECT_EQ(year.mode, RangeMode::quarter);
    EXPECT_EQ(year.granularity(calendar), RangeGranularity::month);
    EXPECT_EQ(year.endWeek.weekKey, "2025-W01");
}

TEST(HistoryRangeTest, PageSizes) {
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    Instant now = noon(calendar, 2024, 2, 29);
    struct Case {
        HistoryRange range;
        std::optional<HistoryPaging> size;
    } cases[] = {
        {HistoryRange(Preset::today), HistoryPaging::days(1)},
        {HistoryRange(Preset::yesterday), HistoryPaging::days(1)},
        {HistoryRange(Preset::last7Days), HistoryPaging::days(7)},
        {HistoryRange(Preset::last30Days), HistoryPaging::days(30)},
        {HistoryRange(Preset::thisWeek), HistoryPaging::week()},
        {HistoryRange(Preset::lastWeek), HistoryPaging::week()},
        {HistoryRange(Preset::thisMonth), HistoryPaging::month()},
        {HistoryRange(Preset::lastMonth), HistoryPaging::month()},
        {HistoryRange(Preset::thisYear), HistoryPaging::year()},
        {HistoryRange(Preset::all), std::nullopt},
        {HistoryRange(Preset::custom, "2024-01-10", "2024-01-12"), HistoryPaging::days(3)},
        {HistoryRange(Preset::custom, "2024-01-12", "2024-01-12"), HistoryPaging::days(1)},
        {HistoryRange(Preset::custom, "2024-01-01", "2024-01-31", HistoryPaging::month()), HistoryPaging::month()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.range.preset)) + " " + c.range.from);
        EXPECT_EQ(c.range.pageSize(now, calendar), c.size);
    }
}

TEST(HistoryRangeTest, PagesStepOneSizeAndStopAtToday) {
    for (const char* zone : kZones) {
        Calendar calendar = Calendar::inTimeZone(zone);
        Instant now = noon(calendar, 2024, 2, 29);
        struct Case {
            HistoryRange range;
            int step;
            std::optional<HistoryRange> expected;
        } cases[] = {
            {HistoryRange(Preset::today), -1, HistoryRange(Preset::custom, "2024-02-28", "2024-02-28", HistoryPaging::days(1))},
            {HistoryRange(Preset::today), 1, std::nullopt},
            {HistoryRange(Preset::yesterday), 1, HistoryRange(Preset::custom, "2024-02-29", "2024-02-29", HistoryPaging::days(1))},
            {HistoryRange(Preset::custom, "2024-02-29", "2024-02-29", HistoryPaging::days(1)), 1, std::nullopt},
            {HistoryRange(Preset::last7Days), -1, HistoryRange(Preset::custom, "2024-02-16", "2024-02-22", HistoryPaging::days(7))},
            {HistoryRange(Preset::last7Days), 1, std::nullopt},
            {HistoryRange(Preset::thisWeek), -1, HistoryRange(Preset::custom, "2024-02-19", "2024-02-25", HistoryPaging::week())},
            {HistoryRange(Preset::thisWeek), 1, std::nullopt},
            {HistoryRange(Preset::lastWeek), -1, HistoryRange(Preset::custom, "2024-02-12", "2024-02-18", HistoryPaging::week())},
            {HistoryRange(Preset::lastWeek), 1, HistoryRange(Preset::custom, "2024-02-26", "2024-03-03", HistoryPaging::week())},
            {HistoryRange(Preset::thisMonth), -1, HistoryRange(Preset::custom, "2024-01-01", "2024-01-31", HistoryPaging::month())},
            {HistoryRange(Preset::thisMonth), 1, std::nullopt},
            {HistoryRange(Preset::lastMonth), -1, HistoryRange(Preset::custom, "2023-12-01", "2023-12-31", HistoryPaging::month())},
            {HistoryRange(Preset::lastMonth), 1, HistoryRange(Preset::custom, "2024-02-01", "2024-02-29", HistoryPaging::month())},
            {HistoryRange(Preset::thisYear), -1, HistoryRange(Preset::custom, "2023-01-01", "2023-12-31", HistoryPaging::year())},
            {HistoryRange(Preset::custom, "2023-01-01", "2023-12-31", HistoryPaging::year()), 1,
             HistoryRange(Preset::custom, "2024-01-01", "2024-12-31", HistoryPaging::year())},
            {HistoryRange(Preset::custom, "2024-01-12", "2024-01-10"), -1, HistoryRange(Preset::custom, "2024-01-07", "2024-01-09", HistoryPaging::days(3))},
            {HistoryRange(Preset::custom, "2024-01-10", "2024-01-12"), 1, HistoryRange(Preset::custom, "2024-01-13", "2024-01-15", HistoryPaging::days(3))},
            {HistoryRange(Preset::custom, "2024-02-27", "2024-03-02"), 1, std::nullopt},
            {HistoryRange(Preset::all), -1, std::nullopt},
            {HistoryRange(Preset::all), 1, std::nullopt},
            {HistoryRange(Preset::today), 0, std::nullopt},
            {HistoryRange(Preset::today), -2, std::nullopt},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + std::string(rawValue(c.range.preset)) + " " + c.range.from + " step " +
                         std::to_string(c.step));
            EXPECT_EQ(c.range.page(c.step, now, calendar), c.expected);
        }

        // Stepping back twice and forward twice returns to a page that reaches today.
        auto back = HistoryRange(Preset::thisWeek).page(-1, now, calendar)->page(-1, now, calendar);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->from, "2024-02-12");
        auto forward = back->page(1, now, calendar)->page(1, now, calendar);
        ASSERT_TRUE(forward);
        EXPECT_EQ(*forward, HistoryRange(Preset::custom, "2024-02-26", "2024-03-03", HistoryPaging::week()));
        EXPECT_FALSE(forward->page(1, now, calendar));
    }
}

TEST(HistoryRangeTest, EqualityComparesAllFourFields) {
    EXPECT_EQ(HistoryRange(Preset::today), HistoryRange());
    EXPECT_NE(HistoryRange(Preset::today), HistoryRange(Preset::yesterday));
    EXPECT_NE(HistoryRange(Preset::custom, "2024-01-01", "2024-01-02"), HistoryRange(Preset::custom, "2024-01-01", "2024-01-03"));
    EXPECT_NE(HistoryRange(Preset::custom, "2024-01-01", "2024-01-02"),
              HistoryRange(Preset::custom, "2024-01-01", "2024-01-02", HistoryPaging::days(2)));
}

}  // namespace
}  // namespace morrowlake
