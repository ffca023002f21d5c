#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/DayAxis.hpp"
#include "Core/Calendar/HistoryRange.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Presentation/PopoverDay.hpp"

namespace morrowlake {

// The popover's three glances of active time: a day ribbon, a week heat map and a month calendar.
struct PopoverGlance {
    enum class Period { day, week, month };
    static constexpr std::array<Period, 3> allPeriods{Period::day, Period::week, Period::month};

    // Periods before the current one each glance shows; never above 0.
    struct Offsets {
        int day = 0;
        int week = 0;
        int month = 0;

        int& operator[](Period period);
        int operator[](Period period) const;
        bool operator==(const Offsets&) const = default;
    };

    struct Stepping {
        bool canGoBack = false;
        bool canGoForward = false;
        bool operator==(const Stepping&) const = default;
    };

    // Presence, or a gap between spans or after the last span (isAway); identified by start.
    struct Segment {
        int64_t start = 0;
        int64_t end = 0;
        bool isAway = false;
        int64_t id() const { return start; }
        bool operator==(const Segment&) const = default;
    };

    // One hour of a day known only by its hourly totals; identified by start.
    struct HourBlock {
        int64_t start = 0;
        int64_t end = 0;
        int64_t minutes = 0;
        int step = 0;
        int64_t id() const { return start; }
        bool operator==(const HourBlock&) const = default;
    };

    // A heat cell: an intensity step, not yet come, split unknown, or nothing.
    struct Cell {
        enum class Kind { step, future, unknown, quiet };
        Kind kind = Kind::quiet;
        int level = 0;  // read for `step` only

        static Cell step(int n) { return {Kind::step, n}; }
        static Cell future() { return {Kind::future, 0}; }
        static Cell unknown() { return {Kind::unknown, 0}; }
        static Cell quiet() { return {Kind::quiet, 0}; }

        bool operator==(const Cell& other) const {
            return kind == other.kind && (kind != Kind::step || level == other.level);
        }
    };

    struct Day {
        std::string dayKey;
        std::string title;
        int64_t minutes = 0;
        Stepping stepping;
        DayAxis axis;
        std::vector<Segment> segments;
        std::vector<HourBlock> blocks;  // only for a day without spans
        std::optional<int64_t> now;     // only when the day is today

        // `x` is the pointer's fraction of the ribbon width, clamped to 0…1 (NaN reads 0).
        std::optional<Segment> segment(double x) const;
        std::optional<HourBlock> block(double x) const;

        bool operator==(const Day&) const = default;
    };

    struct WeekRow {
        std::string dayKey;
        std::string label;
        int64_t minutes = 0;
        std::vector<Cell> cells;
        std::vector<int64_t> hourMinutes;
        bool isToday = false;
        bool isFuture = false;
        const std::string& id() const { return dayKey; }
        bool operator==(const WeekRow&) const = default;
    };

    struct Week {
        std::string title;
        HistoryRange range;
        int64_t minutes = 0;
        Stepping stepping;
        std::vector<int> hours;  // consecutive, always covering 7…21
        std::vector<WeekRow> rows;
        bool operator==(const Week&) const = default;
    };

    struct MonthDay {
        std::optional<std::string> dayKey;  // absent for a filler
        std::optional<int> day;
        int64_t minutes = 0;
        Cell cell;
        bool isToday = false;
        std::string id;
        bool operator==(const MonthDay&) const = default;
    };

    struct MonthRow {
        std::vector<MonthDay> days;     // seven
        std::optional<int64_t> minutes;  // absent when no day of the row has come
        int id = 0;
        bool operator==(const MonthRow&) const = default;
    };

    struct Month {
        std::string title;
        HistoryRange range;
        int64_t minutes = 0;
        Stepping stepping;
        std::vector<MonthRow> rows;
        bool operator==(const Month&) const = default;
    };

    Day day;
    Week week;
    Month month;

    // No minutes anywhere and no glance can step.
    bool isEmpty() const;

    // Hover texts; the calendar is the one the glance was built with.
    static std::string detail(const Segment& segment, const Calendar& calendar);
    static std::string detail(const HourBlock& block, const Calendar& calendar);
    // "" for an index outside `hours` or the row's hour minutes.
    static std::string detail(const WeekRow& row, int hourIndex, const std::vector<int>& hours);

    // A fresh en_US_POSIX formatter in the calendar's zone.
    static std::string format(Instant instant, std::string_view pattern, const Calendar& calendar);

    // The keys the glances at these offsets show: ascending, each once, none after today.
    static std::vector<std::string> dayKeys(Instant now, const Offsets& offsets, const Calendar& calendar);
    // A missing key reads as a day with nothing.
    static PopoverGlance build(const std::map<std::string, PopoverDay>& days,
                               const std::optional<std::string>& earliestDay, Instant now, const Offsets& offsets,
                               const Calendar& calendar);
    // Forward stops at 0; back only while the target period still reaches the earliest day.
    static Offsets step(const Offsets& offsets, Period period, int by, const std::optional<std::string>& earliestDay,
                        Instant now, const Calendar& calendar);

    bool operator==(const PopoverGlance&) const = default;
};

}  // namespace morrowlake
