#include "Core/Calendar/ActiveTimeFormatting.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(ActiveTimeFormattingTest, CompactDurationAndSpokenMinutes) {
    struct Case {
        int64_t minutes;
        const char* compact;
        const char* spoken;
    } cases[] = {
        {-5, "\u2014", "no active time"},
        {0, "\u2014", "no active time"},
        {1, "1 m", "1 minute active"},
        {2, "2 m", "2 minutes active"},
        {45, "45 m", "45 minutes active"},
        {59, "59 m", "59 minutes active"},
        {60, "1 h", "1 hour active"},
        {61, "1 h 1 m", "1 hour 1 minute active"},
        {65, "1 h 5 m", "1 hour 5 minutes active"},
        {80, "1 h 20 m", "1 hour 20 minutes active"},
        {120, "2 h", "2 hours active"},
        {125, "2 h 5 m", "2 hours 5 minutes active"},
        {1501, "25 h 1 m", "25 hours 1 minute active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(ActiveTimeFormatting::compact(c.minutes), c.compact);
        EXPECT_EQ(ActiveTimeFormatting::spoken(c.minutes), c.spoken);
    }

    struct Seconds {
        int64_t seconds;
        const char* text;
    } durations[] = {
        {-1, "\u2014"}, {0, "\u2014"}, {1, "1 s"},      {42, "42 s"},          {59, "59 s"},
        {60, "1 m"},    {119, "1 m"},  {3600, "1 h"},   {3900, "1 h 5 m"},     {7559, "2 h 5 m"},
    };
    for (const Seconds& c : durations) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(ActiveTimeFormatting::duration(c.seconds), c.text);
    }
}

TEST(ActiveTimeFormattingTest, HourLabelsClampTheHour) {
    struct Case {
        int hour;
        const char* label;
        const char* range;
    } cases[] = {
        {-1, "00", "00:00 to 01:00"}, {0, "00", "00:00 to 01:00"},  {6, "06", "06:00 to 07:00"},
        {9, "09", "09:00 to 10:00"},  {18, "18", "18:00 to 19:00"}, {23, "23", "23:00 to 00:00"},
        {24, "23", "23:00 to 00:00"}, {99, "23", "23:00 to 00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        EXPECT_EQ(ActiveTimeFormatting::hourLabel(c.hour), c.label);
        EXPECT_EQ(ActiveTimeFormatting::hourRangeLabel(c.hour), c.range);
    }
}

TEST(ActiveTimeFormattingTest, ClockTimesAreLocalAndMidnightEndsReadTwentyFour) {
    Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    Calendar santiago = Calendar::inTimeZone("America/Santiago");
    const int64_t midnight = 1711839600;  // Berlin 2024-03-31 00:00, the day clocks go forward
    struct Case {
        const Calendar* calendar;
        int64_t seconds;
        const char* clock;
        const char* endClock;
    } cases[] = {
        {&berlin, midnight, "00:00", "24:00"},
        {&berlin, midnight + 1, "00:00", "00:00"},
        {&berlin, midnight - 60, "23:59", "23:59"},
        {&berlin, midnight + 7200, "03:00", "03:00"},  // 02:00 does not exist that night
        {&berlin, 1730070000, "00:00", "24:00"},       // 2024-10-28 after the 25-hour day
        // Santiago's 2022-09-11 starts at 01:00: no local midnight, so no "24:00".
        {&santiago, 1662868800, "01:00", "01:00"},
        {&santiago, 1662868799, "23:59", "23:59"},
        {&santiago, 1662951600, "00:00", "24:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(ActiveTimeFormatting::clock(c.seconds, *c.calendar), c.clock);
        EXPECT_EQ(ActiveTimeFormatting::endClock(c.seconds, *c.calendar), c.endClock);
    }

    const int64_t nineFifteen = 1711753200 + 9 * 3600 + 15 * 60;  // Berlin 2024-03-30
    EXPECT_EQ(ActiveTimeFormatting::clockRange(nineFifteen, nineFifteen + 85 * 60, berlin), "09:15 \u2013 10:40");
    EXPECT_EQ(ActiveTimeFormatting::clockRange(nineFifteen, nineFifteen + 60, berlin), "09:15 \u2013 09:16");
    EXPECT_EQ(ActiveTimeFormatting::clockRange(nineFifteen, nineFifteen + 59, berlin), "09:15");
    EXPECT_EQ(ActiveTimeFormatting::clockRange(nineFifteen, nineFifteen - 600, berlin), "09:15");
    EXPECT_EQ(ActiveTimeFormatting::clockRange(midnight - 3600, midnight, berlin), "23:00 \u2013 24:00");
}

}  // namespace
}  // namespace morrowlake
