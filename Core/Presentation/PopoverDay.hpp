#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Days/DayStatsBuilder.hpp"

namespace morrowlake {

// What the popover knows of one day: its presence spans, stored statistics and stored minutes.
struct PopoverDay {
    std::vector<ActiveSpan> spans;  // any order, possibly overlapping
    std::optional<DayStats> stats;
    int64_t storedMinutes = 0;

    // The largest of the spans' minutes, the statistics' active minutes and the stored minutes.
    int64_t minutes() const;
    // Minutes per clock hour 0-23; none when the day has active minutes but no known split.
    std::optional<std::vector<int64_t>> hours(const Calendar& calendar) const;

    // The spans sorted and merged, so overlapping presence counts once.
    std::vector<ActiveSpan> mergedSpans() const;
    int64_t spanMinutes() const;

    bool operator==(const PopoverDay&) const = default;
};

}  // namespace morrowlake
