#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// The bins of a timeline: the finest step of a fixed ladder (1 hour … 5 years) whose bins,
// laid on the calendar's boundaries and cut at the period's ends, still fit the width.
struct TimelineScale {
    // [start, end) in Unix seconds; start < end.
    struct Bin {
        int64_t start = 0;
        int64_t end = 0;
        friend bool operator==(const Bin&, const Bin&) = default;
    };
    // The step; weeks are days with 7 or 14.
    struct Unit {
        enum class Kind { hours, days, months, years };
        Kind kind = Kind::hours;
        int count = 1;
        friend bool operator==(const Unit&, const Unit&) = default;
    };
    enum class Component { hour, day, month, year };

    static constexpr int minimumCap = 12;
    static constexpr int maximumCap = 48;
    static constexpr double pointsPerBin = 24;

    std::vector<Bin> bins;  // consecutive and ascending; empty for an empty period
    std::string label = "1 hour";
    bool usesSwimlanes = false;  // at most three calendar days
    Unit unit;

    // The range's days from the start of its first to the end of its last, in `calendar`.
    static TimelineScale make(const RangeNavigation& range, double width, const Calendar& calendar = Calendar::current());
    // [start, end) in Unix seconds; `usesSwimlanes` is carried through.
    static TimelineScale make(int64_t start, int64_t end, bool usesSwimlanes, double width,
                              const Calendar& calendar = Calendar::current());
    // Where a step's bins begin for a period starting at `instant`: the year (a multiple of
    // `amount`), the month (of a group of `amount`) or the ISO week holding it; else itself.
    static Instant anchor(Instant instant, Component component, int amount, const Calendar& calendar);
    // The most bins a width holds: width ÷ 24 within 12…48; 12 for a width not finite or ≤ 0.
    static int cap(double width);

    friend bool operator==(const TimelineScale&, const TimelineScale&) = default;
};

}  // namespace morrowlake
