#pragma once

#include <array>
#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/HistoryRange.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// A calendar date without a time: the grid compares days as dates, so a zone whose clocks skip
// midnight still gives one distinct cell per day.
struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;

    auto operator<=>(const CalendarDate&) const = default;
    std::string dayKey() const;
    // Days since 1970-01-01 (proleptic Gregorian).
    int serial() const;
    static CalendarDate fromSerial(int serial);
    // 1 (Sunday) to 7 (Saturday).
    int weekday() const;
    CalendarDate addingDays(int days) const;
};

// The picking state of the period calendar: the shown month, the two clicked days and what the
// grid, the hint and the summary read. The view over it only draws and forwards clicks.
class PeriodCalendar {
public:
    static constexpr int cellCount = 42;

    // Empty, on the current month. Weeks start on the calendar's first weekday; `locale` (empty:
    // the process's ICU default) names the months and weekdays.
    explicit PeriodCalendar(Calendar calendar = Calendar::current(), std::string locale = {}, std::function<Instant()> now = {});

    // The step run each time the view is shown: picks the period's first and last day and
    // shows the month of the first.
    void appear(const HistoryRange& selection);

    const CalendarDate& month() const { return month_; }
    const std::optional<CalendarDate>& first() const { return first_; }
    const std::optional<CalendarDate>& last() const { return last_; }
    const Calendar& calendar() const { return calendar_; }

    void pick(const CalendarDate& date);
    CalendarDate cellDate(int index) const;
    bool selected(const CalendarDate& date) const;
    bool endpoint(const CalendarDate& date) const;
    bool inShownMonth(const CalendarDate& date) const;
    bool isFuture(const CalendarDate& date) const;
    std::string summary() const;
    std::string hint() const;
    bool canApply() const { return first_.has_value(); }
    // The custom range "Apply dates" writes, none with no first day.
    std::optional<HistoryRange> applied() const;

    enum class MonthField { month, year };
    void setMonth(MonthField field, int value);
    void previousMonth();
    void nextMonth();

    // Shown texts in the calendar's locale.
    std::string monthTitle() const;                    // "March 2025"
    std::array<std::string, 7> weekdayHeaders() const;  // very short stand-alone, from the first weekday
    std::array<std::string, 12> monthSymbols() const;
    std::vector<int> years() const;                     // next year down to 30 years back
    std::string accessibleName(const CalendarDate& date) const;  // full date style
    CalendarDate today() const;

private:
    Instant now() const;
    // Earlier and later of the picked days; none with no first day.
    std::optional<std::pair<CalendarDate, CalendarDate>> span() const;

    Calendar calendar_;
    std::string locale_;
    std::function<Instant()> now_;
    CalendarDate month_;
    std::optional<CalendarDate> first_;
    std::optional<CalendarDate> last_;
};

}  // namespace morrowlake
