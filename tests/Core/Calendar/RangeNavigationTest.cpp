#include "Core/Calendar/RangeNavigation.hpp"

#include <gtest/gtest.h>

#include "Core/Calendar/LocalDay.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using Keys = std::vector<std::string>;

const char* const kRangeZones[] = {"Europe/Berlin", "America/Santiago"};

std::string plus(int days, const char* key, const Calendar& calendar) {
    return *LocalDay::dayKey(days, key, calendar);
}

Keys weekKeys(const std::vector<WeekNavigation>& weeks) {
    Keys keys;
    for (const WeekNavigation& week : weeks) keys.push_back(week.weekKey);
    return keys;
}

TEST(RangeNavigationTest, ExplicitRangesKeepTheirKeysAndTakeTheModeOfTheirLength) {
    for (const char* zone : kRangeZones) {
        SCOPED_TRACE(zone);
        Calendar calendar = Calendar::inTimeZone(zone);
        struct Case {
            int days;
            RangeMode mode;
            RangeGranularity granularity;
        } cases[] = {
            {0, RangeMode::week, RangeGranularity::day},         {6, RangeMode::week, RangeGranularity::day},
            {7, RangeMode::fourWeeks, RangeGranularity::day},    {41, RangeMode::fourWeeks, RangeGranularity::day},
            {42, RangeMode::quarter, RangeGranularity::week},    {209, RangeMode::quarter, RangeGranularity::week},
            {210, RangeMode::quarter, RangeGranularity::month},  {1099, RangeMode::quarter, RangeGranularity::month},
            {1100, RangeMode::quarter, RangeGranularity::year},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.days);
            std::string to = plus(c.days, "2022-09-05", calendar);
            auto range = RangeNavigation::make("2022-09-05", to, calendar);
            ASSERT_TRUE(range);
            EXPECT_EQ(range->mode, c.mode);
            EXPECT_EQ(range->granularity(calendar), c.granularity);
            EXPECT_EQ(range->explicitFrom, "2022-09-05");
            EXPECT_EQ(range->explicitTo, to);
            EXPECT_EQ(range->endWeek.weekKey, *LocalDay::weekKey(std::string_view(to), calendar));
            EXPECT_EQ(range->firstDayKey(calendar), "2022-09-05");
            EXPECT_EQ(range->lastDayKey(), to);
            Keys days = range->dayKeys(calendar);
            ASSERT_EQ(days.size(), static_cast<size_t>(c.days + 1));
            EXPECT_EQ(days.back(), to);
        }

        EXPECT_FALSE(RangeNavigation::make("2024-03-02", "2024-03-01", calendar));
        EXPECT_FALSE(RangeNavigation::make("2024-03-01", "not a day", calendar));
        EXPECT_FALSE(RangeNavigation::make("", "2024-03-01", calendar));
    }
}

TEST(RangeNavigationTest, ExplicitDaysCrossClockChangesOneKeyPerDay) {
    Calendar santiago = Calendar::inTimeZone("America/Santiago");
    auto range = RangeNavigation::make("2022-09-09", "2022-09-13", santiago);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->dayKeys(santiago), (Keys{"2022-09-09", "2022-09-10", "2022-09-11", "2022-09-12", "2022-09-13"}));
    Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    range = RangeNavigation::make("2024-10-26", "2024-10-28", berlin);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->dayKeys(berlin), (Keys{"2024-10-26", "2024-10-27", "2024-10-28"}));
}

TEST(RangeNavigationTest, ModeRangesAreWholeWeeksEndingAtTheGivenWeek) {
    for (const char* zone : kRangeZones) {
        SCOPED_TRACE(zone);
        Calendar calendar = Calendar::inTimeZone(zone);
        struct Case {
            RangeMode mode;
            const char* firstWeek;
            const char* firstDay;
            size_t days;
            RangeGranularity granularity;
        } cases[] = {
            {RangeMode::week, "2025-W01", "2024-12-30", 7, RangeGranularity::day},
            {RangeMode::fourWeeks, "2024-W50", "2024-12-09", 28, RangeGranularity::day},
            {RangeMode::quarter, "2024-W41", "2024-10-07", 91, RangeGranularity::week},
        };
        for (const Case& c : cases) {
            auto range = RangeNavigation::make(c.mode, "2025-W01", calendar);
            ASSERT_TRUE(range);
            EXPECT_FALSE(range->explicitFrom);
            EXPECT_FALSE(range->explicitTo);
            auto weeks = range->weeks(calendar);
            ASSERT_EQ(weeks.size(), static_cast<size_t>(weekCount(c.mode)));
            EXPECT_EQ(weeks.front().weekKey, c.firstWeek);
            EXPECT_EQ(weeks.back().weekKey, "2025-W01");
            EXPECT_EQ(range->firstDayKey(calendar), c.firstDay);
            EXPECT_EQ(range->lastDayKey(), "2025-01-05");
            Keys days = range->dayKeys(calendar);
            ASSERT_EQ(days.size(), c.days);
            EXPECT_EQ(days.front(), c.firstDay);
            EXPECT_EQ(days.back(), "2025-01-05");
            EXPECT_TRUE(std::is_sorted(days.begin(), days.end()));
            EXPECT_EQ(range->granularity(calendar), c.granularity);
        }
        EXPECT_FALSE(RangeNavigation::make(RangeMode::quarter, "2021-W53", calendar));
        EXPECT_FALSE(RangeNavigation::make(RangeMode::week, "2021-13", calendar));
    }
}

TEST(RangeNavigationTest, WeeksOfAnExplicitRangeAreEveryWeekItTouches) {
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    auto range = RangeNavigation::make("2024-12-28", "2025-01-06", calendar);
    ASSERT_TRUE(range);
    EXPECT_EQ(weekKeys(range->weeks(calendar)), (Keys{"2024-W52", "2025-W01", "2025-W02"}));
    EXPECT_EQ(range->endWeek.weekKey, "2025-W02");

    EXPECT_TRUE(range->contains("2024-12-28", calendar));
    EXPECT_TRUE(range->contains("2025-01-01", calendar));
    EXPECT_TRUE(range->contains("2025-01-06", calendar));
    EXPECT_FALSE(range->contains("2024-12-27", calendar));
    EXPECT_FALSE(range->contains("2025-01-07", calendar));

    auto week = RangeNavigation::make(RangeMode::week, "2025-W01", calendar);
    EXPECT_TRUE(week->contains("2024-12-30", calendar));
    EXPECT_TRUE(week->contains("2025-01-05", calendar));
    EXPECT_FALSE(week->contains("2024-12-29", calendar));
}

TEST(RangeNavigationTest, ColumnGroupsFollowTheGranularity) {
    Calendar calendar = Calendar::inTimeZone("America/Santiago");
    struct Group {
        const char* first;
        const char* last;
        size_t size;
    };
    struct Case {
        const char* from;
        const char* to;
        RangeGranularity granularity;
        std::vector<Group> groups;  // first, last and size of the first two and the last group
        size_t count;
    } cases[] = {
        {"2022-09-10", "2022-09-12", RangeGranularity::day,
         {{"2022-09-10", "2022-09-10", 1}, {"2022-09-11", "2022-09-11", 1}, {"2022-09-12", "2022-09-12", 1}}, 3},
        {"2024-12-28", "2025-03-01", RangeGranularity::week,
         {{"2024-12-28", "2024-12-29", 2}, {"2024-12-30", "2025-01-05", 7}, {"2025-02-24", "2025-03-01", 6}}, 10},
        {"2024-01-15", "2024-09-10", RangeGranularity::month,
         {{"2024-01-15", "2024-01-31", 17}, {"2024-02-01", "2024-02-29", 29}, {"2024-09-01", "2024-09-10", 10}}, 9},
        {"2022-06-01", "2025-06-10", RangeGranularity::year,
         {{"2022-06-01", "2022-12-31", 214}, {"2023-01-01", "2023-12-31", 365}, {"2025-01-01", "2025-06-10", 161}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        auto range = RangeNavigation::make(c.from, c.to, calendar);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->granularity(calendar), c.granularity);
        auto groups = range->columnDayGroups(calendar);
        ASSERT_EQ(groups.size(), c.count);
        const std::vector<std::string>* picked[] = {&groups[0], &groups[1], &groups.back()};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(picked[i]->front(), c.groups[i].first);
            EXPECT_EQ(picked[i]->back(), c.groups[i].last);
            EXPECT_EQ(picked[i]->size(), c.groups[i].size);
        }
        Keys flattened;
        for (const auto& group : groups) flattened.insert(flattened.end(), group.begin(), group.end());
        EXPECT_EQ(flattened, range->dayKeys(calendar));
    }
}

TEST(RangeNavigationTest, DateRangeTitles) {
    struct Case {
        const char* from;
        const char* to;
        const char* title;
    } cases[] = {
        {"2025-03-03", "2025-03-09", "3\u20139 Mar 2025"},
        {"2025-03-03", "2025-03-03", "3 Mar 2025"},
        {"2025-02-28", "2025-03-06", "28 Feb \u2013 6 Mar 2025"},
        {"2024-12-29", "2025-01-04", "29 Dec 2024 \u2013 4 Jan 2025"},
        {"2022-09-11", "2022-09-11", "11 Sep 2022"},
    };
    for (const char* zone : kRangeZones) {
        testing::ScopedTimeZone fixed(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.from);
            auto range = RangeNavigation::make(c.from, c.to);
            ASSERT_TRUE(range);
            EXPECT_EQ(range->dateRangeTitle(), c.title);
            EXPECT_EQ(range->title(), c.title);
        }
        EXPECT_EQ(RangeNavigation::make(RangeMode::week, "2025-W10")->dateRangeTitle(), "3\u20139 Mar 2025");
        EXPECT_EQ(RangeNavigation::make(RangeMode::fourWeeks, "2025-W01")->dateRangeTitle(),
                  "9 Dec 2024 \u2013 5 Jan 2025");
    }
}

TEST(RangeNavigationTest, EqualityIsMemberwise) {
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    auto a = RangeNavigation::make("2025-03-03", "2025-03-09", calendar);
    auto b = RangeNavigation::make(RangeMode::week, "2025-W10", calendar);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a, RangeNavigation::make("2025-03-03", "2025-03-09", calendar));
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->endWeek, b->endWeek);
    b->explicitFrom = a->explicitFrom;
    b->explicitTo = a->explicitTo;
    EXPECT_EQ(*a, *b);
}

}  // namespace
}  // namespace morrowlake
