#include "Core/Calendar/Calendar.hpp"

#include <gtest/gtest.h>

#include "Support/ScopedTimeZone.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {


TEST(CalendarTest, CurrentFollowsTheProcessTimeZoneWithIsoWeekRules) {
    {
        testing::ScopedTimeZone zone("Europe/Berlin");
        Calendar current = Calendar::current();
        EXPECT_EQ(current.timeZone, "Europe/Berlin");
        EXPECT_EQ(current.firstWeekday, 2);
        EXPECT_EQ(current.minimumDaysInFirstWeek, 4);
    }
    {
        testing::ScopedTimeZone zone("America/Santiago");
        EXPECT_EQ(Calendar::current(), Calendar::inTimeZone("America/Santiago"));
    }
    {
        testing::ScopedEnvironment tz("TZ", ":Europe/Berlin");
        EXPECT_EQ(Calendar::current().timeZone, "Europe/Berlin");
    }
}

TEST(CalendarTest, CurrentFallsBackToTheDefaultZoneWithoutAUsableTZ) {
    testing::ScopedTimeZone zone("America/Santiago");
    {
        testing::ScopedEnvironment tz("TZ", nullptr);
        EXPECT_EQ(Calendar::current().timeZone, "America/Santiago");
    }
    {
        testing::ScopedEnvironment tz("TZ", "Not/AZone");
        EXPECT_EQ(Calendar::current().timeZone, "America/Santiago");
    }
}

TEST(CalendarTest, ComponentsAreLocalFields) {
    Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    // 2024-12-29 23:30:15 UTC is Monday 30 December 00:30:15 in Berlin, ISO week 2025-W01.
    Calendar::Components fields = berlin.components(at(1735515015));
    EXPECT_EQ(fields.year, 2024);
    EXPECT_EQ(fields.month, 12);
    EXPECT_EQ(fields.day, 30);
    EXPECT_EQ(fields.hour, 0);
    EXPECT_EQ(fields.minute, 30);
    EXPECT_EQ(fields.second, 15);
    EXPECT_EQ(fields.weekday, 2);
    EXPECT_EQ(fields.yearForWeekOfYear, 2025);
    EXPECT_EQ(fields.weekOfYear, 1);
    EXPECT_EQ(berlin.components(at(1735515015 + 86400)).julianDay, fields.julianDay + 1);
}

TEST(CalendarTest, WallTimesInGapsAndOverlapsResolveToTheFirstInstant) {
    Calendar santiago = Calendar::inTimeZone("America/Santiago");
    Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    // Santiago has no 2022-09-11 00:30; the first instant after the gap is 01:00.
    EXPECT_EQ(santiago.date(2022, 9, 11, 0, 30), at(1662868800));
    EXPECT_EQ(santiago.date(2022, 9, 11), at(1662868800));
    // Berlin's 2024-10-27 02:30 happens twice; the first is still summer time.
    EXPECT_EQ(berlin.date(2024, 10, 27, 2, 30), at(1729989000));
    // Lenient fields roll over.
    EXPECT_EQ(berlin.date(2024, 2, 30), berlin.date(2024, 3, 1));
    EXPECT_EQ(berlin.startOfDay(at(1711922399)), at(1711839600));
    EXPECT_EQ(santiago.startOfDay(at(1662900000)), at(1662868800));
}

TEST(CalendarTest, AddingKeepsTheWallClockAcrossChanges) {
    Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    // 2024-03-30 12:00 CET plus one day is 2024-03-31 12:00 CEST: 23 hours later.
    auto next = berlin.adding(Calendar::Field::day, 1, at(1711796400));
    ASSERT_TRUE(next);
    EXPECT_EQ(*next - at(1711796400), std::chrono::hours(23));
    EXPECT_EQ(berlin.adding(Calendar::Field::month, 1, *berlin.date(2024, 1, 31)), berlin.date(2024, 2, 29));
    EXPECT_EQ(berlin.adding(Calendar::Field::year, -1, *berlin.date(2024, 2, 29)), berlin.date(2023, 2, 28));
    EXPECT_EQ(berlin.dateOfWeek(2020, 53, 2), berlin.date(2020, 12, 28));
    EXPECT_EQ(berlin.dateOfWeek(2025, 1, 2), berlin.date(2024, 12, 30));
}

TEST(CalendarTest, FormatsPatternsInEnglishWhateverTheProcessLocale) {
    testing::ScopedEnvironment lang("LANG", "de_DE.UTF-8");
    Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    EXPECT_EQ(berlin.format(at(1711839600), "EEE, d MMM yyyy \u00b7 HH:mm:ss OOOO"),
              "Sun, 31 Mar 2024 \u00b7 00:00:00 GMT+01:00");
    EXPECT_EQ(berlin.format(at(1711839600), "YYYY-'W'ww"), "2024-W13");
    EXPECT_EQ(Calendar::inTimeZone("America/Santiago").format(at(1662868800), "yyyy-MM-dd HH:mm"),
              "2022-09-11 01:00");
}

// The views' dates and times: the locale's own styles, in the calendar's zone.
TEST(CalendarTest, StyledFormsFollowTheLocaleInTheCalendarsZone) {
    const Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    const Instant instant = at(1711886400);  // 2024-03-31 12:00 UTC, 14:00 in Berlin
    using Style = Calendar::Style;
    struct Case {
        const char* locale;
        Style date;
        Style time;
        std::string expected;
    };
    const Case cases[] = {
        {"de_DE", Style::none, Style::shortStyle, "14:00"},
        {"en_US", Style::none, Style::shortStyle, "2:00\u202fPM"},
        {"de_DE", Style::mediumStyle, Style::none, "31.03.2024"},
        {"en_GB", Style::mediumStyle, Style::shortStyle, "31 Mar 2024, 14:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(berlin.formatStyled(instant, c.date, c.time, Locale{c.locale}), c.expected);
    }
    EXPECT_EQ(Calendar::inTimeZone("UTC").formatStyled(instant, Style::none, Style::shortStyle, Locale{"de_DE"}), "12:00");
}

}  // namespace
}  // namespace morrowlake
