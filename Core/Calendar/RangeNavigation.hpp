#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/RangeGranularity.hpp"
#include "Core/Calendar/RangeMode.hpp"
#include "Core/Calendar/WeekNavigation.hpp"

namespace morrowlake {

// A displayed range of days: whole ISO weeks ending at `endWeek`, or the
// explicit days `explicitFrom` to `explicitTo`. Members that need a calendar
// take one, defaulting to the process calendar.
struct RangeNavigation {
    RangeMode mode = RangeMode::week;
    std::optional<std::string> explicitFrom;
    std::optional<std::string> explicitTo;
    WeekNavigation endWeek;

    // None when either key names no day or `to` is before `from`. The mode
    // follows the day difference: below 7 a week, below 42 four weeks, else a quarter.
    static std::optional<RangeNavigation> make(std::string_view from, std::string_view to,
                                               const Calendar& calendar = Calendar::current());
    // `mode`'s number of weeks ending at the given week; none for an invalid week key.
    static std::optional<RangeNavigation> make(RangeMode mode, std::string_view weekKey,
                                               const Calendar& calendar = Calendar::current());

    // Ascending; for explicit days every ISO week that holds one of them.
    std::vector<WeekNavigation> weeks(const Calendar& calendar = Calendar::current()) const;
    std::vector<std::string> dayKeys(const Calendar& calendar = Calendar::current()) const;
    std::string firstDayKey(const Calendar& calendar = Calendar::current()) const;
    std::string lastDayKey() const;
    // Text comparison against the first and last day keys, both included.
    bool contains(std::string_view dayKey, const Calendar& calendar = Calendar::current()) const;
    RangeGranularity granularity(const Calendar& calendar = Calendar::current()) const;
    // The day keys grouped per display column: by day, ISO week, "yyyy-MM" or "yyyy".
    std::vector<std::vector<std::string>> columnDayGroups(const Calendar& calendar = Calendar::current()) const;
    // "3–9 Mar 2025", "28 Feb – 6 Mar 2025", "29 Dec 2025 – 4 Jan 2026".
    std::string dateRangeTitle(const Calendar& calendar = Calendar::current()) const;
    // The range's title: its date title.
    std::string title(const Calendar& calendar = Calendar::current()) const;

    bool operator==(const RangeNavigation&) const = default;
};

}  // namespace morrowlake
