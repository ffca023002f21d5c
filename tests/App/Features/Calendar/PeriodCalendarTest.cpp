#include "App/Features/Calendar/PeriodCalendar.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace morrowlake {
namespace {

// Thursday 20 March 2025, mid-afternoon in Berlin.
Instant march20() { return *Calendar::inTimeZone("Europe/Berlin").date(2025, 3, 20, 15); }

// A calendar in the zone whose weeks start on `firstWeekday` (1 Sunday … 7 Saturday).
Calendar weeksFrom(std::string zone, int firstWeekday) {
    Calendar calendar = Calendar::inTimeZone(std::move(zone));
    calendar.firstWeekday = firstWeekday;
    return calendar;
}

PeriodCalendar calendarAt(Instant now, HistoryRange selection = HistoryRange(HistoryRangePreset::custom, "2025-03-01", "2025-03-01"),
                          std::string zone = "Europe/Berlin", std::string locale = "en_GB", int firstWeekday = 2) {
    PeriodCalendar calendar(weeksFrom(std::move(zone), firstWeekday), std::move(locale), [now] { return now; });
    calendar.appear(selection);
    return calendar;
}

CalendarDate day(int year, int month, int d) { return {year, month, d}; }

TEST(PeriodCalendarTest, ANewCalendarIsEmptyOnTheCurrentMonth) {
    const Instant now = march20();
    const PeriodCalendar calendar(Calendar::inTimeZone("Europe/Berlin"), "en_GB", [now] { return now; });
    EXPECT_FALSE(calendar.first());
    EXPECT_FALSE(calendar.canApply());
    EXPECT_FALSE(calendar.applied());
    EXPECT_EQ(calendar.summary(), "No dates selected");
    EXPECT_EQ(calendar.month(), day(2025, 3, 1));
}

TEST(PeriodCalendarTest, PickingOrdersTheTwoDaysAndRestartsOnTheThirdClick) {
    PeriodCalendar calendar = calendarAt(march20());
    calendar.pick(day(2025, 3, 10));  // the shown period is a span, so this starts anew
    EXPECT_EQ(calendar.first(), day(2025, 3, 10));
    EXPECT_FALSE(calendar.last());
    EXPECT_EQ(calendar.hint(), "Now select the last day. Pick the same day for a single day.");
    calendar.pick(day(2025, 3, 3));
    EXPECT_EQ(calendar.hint(), "Select the first day, then the last day.");
    for (int d = 1; d <= 31; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(calendar.selected(day(2025, 3, d)), d >= 3 && d <= 10);
        EXPECT_EQ(calendar.endpoint(day(2025, 3, d)), d == 3 || d == 10);
    }
    EXPECT_EQ(calendar.summary(), "3\u201310 Mar 2025");
    EXPECT_EQ(calendar.applied(), HistoryRange(HistoryRangePreset::custom, "2025-03-03", "2025-03-10"));

    calendar.pick(day(2025, 3, 15));
    EXPECT_EQ(calendar.first(), day(2025, 3, 15));
    EXPECT_FALSE(calendar.last());
    EXPECT_TRUE(calendar.selected(day(2025, 3, 15)));
    EXPECT_FALSE(calendar.selected(day(2025, 3, 10)));
    EXPECT_EQ(calendar.applied(), HistoryRange(HistoryRangePreset::custom, "2025-03-15", "2025-03-15"));

    calendar.pick(day(2025, 3, 15));
    EXPECT_EQ(calendar.last(), day(2025, 3, 15));
    EXPECT_EQ(calendar.hint(), "Select the first day, then the last day.");
    EXPECT_EQ(calendar.summary(), "15 Mar 2025");
    EXPECT_EQ(calendar.applied(), HistoryRange(HistoryRangePreset::custom, "2025-03-15", "2025-03-15"));
}

TEST(PeriodCalendarTest, TodayCanBePickedButNoLaterDayAlsoAtTheGridsEnd) {
    PeriodCalendar calendar = calendarAt(march20());
    calendar.pick(day(2025, 3, 20));
    EXPECT_EQ(calendar.first(), day(2025, 3, 20));
    calendar.pick(day(2025, 3, 21));
    EXPECT_FALSE(calendar.last());
    const CalendarDate lastCell = calendar.cellDate(41);
    EXPECT_EQ(lastCell.month, 4);  // the grid runs on into April
    EXPECT_TRUE(calendar.isFuture(lastCell));
    calendar.pick(lastCell);
    EXPECT_FALSE(calendar.last());
    EXPECT_FALSE(calendar.isFuture(day(2025, 3, 20)));
}

TEST(PeriodCalendarTest, TheGridHas42ConsecutiveDaysFromTheFirstWeekday) {
    struct Case {
        const char* name;
        std::string zone;
        std::string locale;
        int firstWeekday;
        CalendarDate month;
        CalendarDate firstCell;
        std::string firstHeader;
    };
    const Case cases[] = {
        // 1 March 2025 is a Saturday.
        {"Monday first", "Europe/Berlin", "en_GB", 2, day(2025, 3, 1), day(2025, 2, 24), "M"},
        {"Sunday first", "America/New_York", "en_US", 1, day(2025, 3, 1), day(2025, 2, 23), "S"},
        // 1 September 2025 is a Monday: the grid starts with the 1st.
        {"the 1st on the first weekday", "Europe/Berlin", "en_GB", 2, day(2025, 9, 1), day(2025, 9, 1), "M"},
        // Havana's clocks went from midnight to one on 9 March 2025.
        {"a zone whose clocks skip midnight", "America/Havana", "en_US", 1, day(2025, 3, 1), day(2025, 2, 23), "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeriodCalendar calendar =
            calendarAt(march20(), HistoryRange(HistoryRangePreset::today), c.zone, c.locale, c.firstWeekday);
        calendar.setMonth(PeriodCalendar::MonthField::year, c.month.year);
        calendar.setMonth(PeriodCalendar::MonthField::month, c.month.month);
        EXPECT_EQ(calendar.cellDate(0), c.firstCell);
        std::set<CalendarDate> distinct;
        for (int i = 0; i < PeriodCalendar::cellCount; ++i) {
            distinct.insert(calendar.cellDate(i));
            if (i > 0) {
                EXPECT_EQ(calendar.cellDate(i).serial(), calendar.cellDate(i - 1).serial() + 1);
            }
            EXPECT_TRUE(calendar.calendar().date(calendar.cellDate(i).year, calendar.cellDate(i).month, calendar.cellDate(i).day));
        }
        EXPECT_EQ(distinct.size(), 42u);
        EXPECT_EQ(calendar.weekdayHeaders()[0], c.firstHeader);
    }
}

TEST(PeriodCalendarTest, HavanaDaysStillPickAcrossTheSkippedMidnight) {
    const Calendar havana = Calendar::inTimeZone("America/Havana");
    PeriodCalendar calendar = calendarAt(*havana.date(2025, 3, 20, 12), HistoryRange(HistoryRangePreset::today), "America/Havana", "en_US");
    calendar.pick(day(2025, 3, 10));
    calendar.pick(day(2025, 3, 8));
    EXPECT_TRUE(calendar.selected(day(2025, 3, 9)));
    EXPECT_EQ(calendar.applied(), HistoryRange(HistoryRangePreset::custom, "2025-03-08", "2025-03-10"));
    EXPECT_EQ(calendar.summary(), "8–10 Mar 2025");
}

TEST(PeriodCalendarTest, TheWeekdayHeaderRunsFromTheFirstWeekday) {
    const auto monday = calendarAt(march20(), HistoryRange(), "Europe/Berlin", "en_GB").weekdayHeaders();
    EXPECT_EQ((std::array<std::string, 7>{"M", "T", "W", "T", "F", "S", "S"}), monday);
    const auto sunday = calendarAt(march20(), HistoryRange(), "America/New_York", "en_US", 1).weekdayHeaders();
    EXPECT_EQ((std::array<std::string, 7>{"S", "M", "T", "W", "T", "F", "S"}), sunday);
}

// The locale names the days; the weeks start where the calendar in use starts them, as in the
// periods and the tray's month and week, whichever locale the process has.
TEST(PeriodCalendarTest, TheWeeksStartOnTheFirstWeekdayOfTheCalendarInUse) {
    for (const char* locale : {"en_US", "en_GB", "de_DE", ""}) {
        SCOPED_TRACE(locale);
        const Instant now = march20();
        const PeriodCalendar calendar(Calendar::current(), locale, [now] { return now; });
        EXPECT_EQ(calendar.calendar().firstWeekday, Calendar::current().firstWeekday);
        EXPECT_EQ(calendar.cellDate(0).weekday(), Calendar::current().firstWeekday);
    }
    const auto english = calendarAt(march20(), HistoryRange(), "America/New_York", "en_US").weekdayHeaders();
    EXPECT_EQ((std::array<std::string, 7>{"M", "T", "W", "T", "F", "S", "S"}), english);
    const auto sundays = calendarAt(march20(), HistoryRange(), "Europe/Berlin", "en_GB", 1).weekdayHeaders();
    EXPECT_EQ(sundays.front(), "S");
}

TEST(PeriodCalendarTest, TheYearMenuListsNextYearDownThirtyYearsBack) {
    PeriodCalendar calendar = calendarAt(march20());
    const std::vector<int> years = calendar.years();
    ASSERT_EQ(years.size(), 32u);
    EXPECT_EQ(years.front(), 2026);
    EXPECT_EQ(years.back(), 1995);
    calendar.setMonth(PeriodCalendar::MonthField::year, 2026);
    EXPECT_EQ(calendar.month(), day(2026, 3, 1));
    for (int i = 0; i < PeriodCalendar::cellCount; ++i) EXPECT_TRUE(calendar.isFuture(calendar.cellDate(i)) || calendar.cellDate(i).year < 2026);
    calendar.setMonth(PeriodCalendar::MonthField::month, 7);
    EXPECT_EQ(calendar.month(), day(2026, 7, 1));
    EXPECT_EQ(calendar.monthSymbols()[0], "January");
    EXPECT_EQ(calendar.monthTitle(), "July 2026");
    calendar.nextMonth();
    calendar.nextMonth();
    calendar.nextMonth();
    calendar.nextMonth();
    calendar.nextMonth();
    calendar.nextMonth();
    EXPECT_EQ(calendar.month(), day(2027, 1, 1));
    calendar.previousMonth();
    EXPECT_EQ(calendar.month(), day(2026, 12, 1));
}

TEST(PeriodCalendarTest, SummaryAndAppliedRangeForOneDayAMonthAndAcrossMonthsAndYears) {
    struct Case {
        const char* name;
        CalendarDate first;
        CalendarDate last;
        std::string summary;
    };
    const Case cases[] = {
        {"one day", day(2025, 3, 5), day(2025, 3, 5), "5 Mar 2025"},
        {"one month", day(2025, 2, 28), day(2025, 2, 1), "1\u201328 Feb 2025"},
        {"across months", day(2025, 2, 28), day(2025, 3, 6), "28 Feb \u2013 6 Mar 2025"},
        {"across years", day(2024, 12, 29), day(2025, 1, 4), "29 Dec 2024 \u2013 4 Jan 2025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeriodCalendar calendar = calendarAt(march20());
        calendar.pick(c.first);
        calendar.pick(c.last);
        EXPECT_EQ(calendar.summary(), c.summary);
        const CalendarDate from = std::min(c.first, c.last);
        const CalendarDate to = std::max(c.first, c.last);
        EXPECT_EQ(calendar.applied(), HistoryRange(HistoryRangePreset::custom, from.dayKey(), to.dayKey()));
    }
    PeriodCalendar empty = calendarAt(march20(), HistoryRange(HistoryRangePreset::custom, "no", "day"));
    EXPECT_EQ(empty.first(), day(2025, 3, 20));  // a key that does not parse resolves as today
}

TEST(PeriodCalendarTest, OpeningShowsTheBoundPeriod) {
    struct Case {
        const char* name;
        HistoryRange selection;
        CalendarDate first;
        CalendarDate last;
        CalendarDate month;
    };
    const Case cases[] = {
        {"today", HistoryRange(HistoryRangePreset::today), day(2025, 3, 20), day(2025, 3, 20), day(2025, 3, 1)},
        {"all, without an earliest day", HistoryRange(HistoryRangePreset::all), day(2025, 3, 20), day(2025, 3, 20), day(2025, 3, 1)},
        {"last month", HistoryRange(HistoryRangePreset::lastMonth), day(2025, 2, 1), day(2025, 2, 28), day(2025, 2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PeriodCalendar calendar = calendarAt(march20(), c.selection);
        EXPECT_EQ(calendar.first(), c.first);
        EXPECT_EQ(calendar.last(), c.last);
        EXPECT_EQ(calendar.month(), c.month);
        EXPECT_EQ(calendar.hint(), "Select the first day, then the last day.");
        for (int i = 0; i < PeriodCalendar::cellCount; ++i) {
            const CalendarDate cell = calendar.cellDate(i);
            EXPECT_EQ(calendar.selected(cell), c.first <= cell && cell <= c.last);
        }
        EXPECT_TRUE(calendar.endpoint(c.first));
        EXPECT_TRUE(calendar.endpoint(c.last));
    }
}

TEST(PeriodCalendarTest, CellsHaveFullDateAccessibleNames) {
    const PeriodCalendar calendar = calendarAt(march20(), HistoryRange(), "America/New_York", "en_US");
    EXPECT_EQ(calendar.accessibleName(day(2025, 3, 20)), "Thursday, March 20, 2025");
}

}  // namespace
}  // namespace morrowlake
