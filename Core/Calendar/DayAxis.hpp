#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace morrowlake {

// The visible hours of a day view, all in whole seconds since 1970. 07:00 and
// 22:00 are offsets from `dayStart` (25,200 and 79,200 s), even on a day of 23 or 25 hours.
struct DayAxis {
    int64_t start = 0;
    int64_t end = 0;
    int64_t dayStart = 0;

    // 07:00 to 22:00, widened to whole hours 30 minutes around the first and
    // last activity, kept inside the day and at least an hour long.
    static DayAxis make(int64_t dayStart, int64_t dayEnd, std::optional<int64_t> first, std::optional<int64_t> last);

    // Hours from the hour of `start` up to, not including, the hour of `end`.
    std::vector<int> cellHours() const;
    // Hours from the hour of `start` to the hour of `end`, both included.
    std::vector<int> hours() const;
    // The share of the axis between two instants, 0 to 1.
    double width(double from, double to) const;

    bool operator==(const DayAxis&) const = default;
};

}  // namespace morrowlake
