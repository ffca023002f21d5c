#include "Core/Calendar/WeekNavigation.hpp"

#include <gtest/gtest.h>

#include "Support/ScopedTimeZone.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

using Keys = std::vector<std::string>;


const char* const kWeekZones[] = {"Europe/Berlin", "America/Santiago"};

TEST(WeekNavigationTest, WeekKeysNameOnlyWeeksThatExist) {
    struct Case {
        const char* key;
        const char* monday;  // nullptr: not a week
        const char* sunday;
    } cases[] = {
        {"2020-W53", "2020-12-28", "2021-01-03"},
        {"2025-W01", "2024-12-30", "2025-01-05"},
        {"2026-W53", "2026-12-28", "2027-01-03"},
        {"2022-W36", "2022-09-05", "2022-09-11"},
        {"2021-W53", nullptr, nullptr},
        {"2025-W53", nullptr, nullptr},
        {"2021-W00", nullptr, nullptr},
        {"2021-W54", nullptr, nullptr},
        {"2021-W1", nullptr, nullptr},
        {"21-W01", nullptr, nullptr},
        {"2021W01", nullptr, nullptr},
        {"2021-w01", nullptr, nullptr},
        {"2021-W01 ", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const char* zone : kWeekZones) {
        Calendar calendar = Calendar::inTimeZone(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " \"" + c.key + "\"");
            auto week = WeekNavigation::make(c.key, calendar);
            if (!c.monday) {
                EXPECT_FALSE(week);
                continue;
            }
            ASSERT_TRUE(week);
            EXPECT_EQ(week->weekKey, c.key);
            ASSERT_EQ(week->dayKeys.size(), 7u);
            EXPECT_EQ(week->dayKeys.front(), c.monday);
            EXPECT_EQ(week->lastDayKey(), c.sunday);
        }
    }
}

TEST(WeekNavigationTest, ThisWeekHoldsTheInstantAndTrailingWeeksEndWithIt) {
    // Sunday 2022-09-11 10:00 in Santiago, the day that starts at 01:00.
    WeekNavigation santiago = WeekNavigation::thisWeek(at(1662901200), Calendar::inTimeZone("America/Santiago"));
    EXPECT_EQ(santiago.weekKey, "2022-W36");
    EXPECT_EQ(santiago.dayKeys, (Keys{"2022-09-05", "2022-09-06", "2022-09-07", "2022-09-08", "2022-09-09",
                                      "2022-09-10", "2022-09-11"}));

    // 2024-12-29 23:30 UTC is Monday in Berlin: the first week of 2025.
    Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    WeekNavigation week = WeekNavigation::thisWeek(at(1735515000), berlin);
    EXPECT_EQ(week, *WeekNavigation::make("2025-W01", berlin));
    {
        testing::ScopedTimeZone zone("America/Santiago");
        EXPECT_EQ(WeekNavigation::thisWeek(at(1735515000)).weekKey, "2024-W52");
    }

    Keys trailing;
    for (const WeekNavigation& each : week.trailingWeeks(3, berlin)) trailing.push_back(each.weekKey);
    EXPECT_EQ(trailing, (Keys{"2024-W51", "2024-W52", "2025-W01"}));
    EXPECT_EQ(week.trailingWeeks(1, berlin), std::vector<WeekNavigation>{week});
    EXPECT_TRUE(week.trailingWeeks(0, berlin).empty());
    EXPECT_TRUE(week.trailingWeeks(-2, berlin).empty());
    EXPECT_EQ(week.trailingWeeks(53, berlin).front().weekKey, "2024-W01");
}

TEST(WeekNavigationTest, NumbersAndNamesOfKeys) {
    EXPECT_EQ((WeekNavigation{"2025-W07", {}}).weekNumber(), 7);
    EXPECT_EQ((WeekNavigation{"2020-W53", {}}).weekNumber(), 53);
    EXPECT_EQ((WeekNavigation{"2025-Wx", {}}).weekNumber(), 0);
    EXPECT_EQ((WeekNavigation{"", {}}).weekNumber(), 0);

    struct Case {
        const char* key;
        std::optional<int> month;
        std::optional<int> day;
    } cases[] = {
        {"2024-03-07", 3, 7},
        {"2024-12-31", 12, 31},
        {"2024--07", std::nullopt, 7},
        {"2024-03-", 3, std::nullopt},
        {"2024-ab-0x", std::nullopt, std::nullopt},
        {"2024-03", std::nullopt, std::nullopt},
        {"2024-03-07-01", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(WeekNavigation::month(c.key), c.month);
        EXPECT_EQ(WeekNavigation::dayNumber(c.key), c.day);
    }

    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month) EXPECT_EQ(WeekNavigation::monthName(month), months[month - 1]);
    EXPECT_EQ(WeekNavigation::monthName(0), "");
    EXPECT_EQ(WeekNavigation::monthName(13), "");
    EXPECT_EQ(Keys(WeekNavigation::weekdayInitials().begin(), WeekNavigation::weekdayInitials().end()),
              (Keys{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
}

}  // namespace
}  // namespace morrowlake
