#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// One ISO week (Monday first, at least four days in the year's first week).
struct WeekNavigation {
    std::string weekKey;                // "%04d-W%02d"
    std::vector<std::string> dayKeys;   // Monday to Sunday

    // None unless the text is a "YYYY-Www" key of a week that exists ("2021-W53" does not).
    static std::optional<WeekNavigation> make(std::string_view weekKey, const Calendar& calendar = Calendar::current());
    // The week holding `now`.
    static WeekNavigation thisWeek(Instant now, const Calendar& calendar = Calendar::current());

    // The number after the last "W" of the key, 0 when it does not parse.
    int weekNumber() const;
    std::string lastDayKey() const;
    // `count` weeks ending with this one, oldest first; empty below 1.
    std::vector<WeekNavigation> trailingWeeks(int count, const Calendar& calendar = Calendar::current()) const;

    // The third / second "-"-separated part of a day key of exactly three parts.
    static std::optional<int> dayNumber(std::string_view dayKey);
    static std::optional<int> month(std::string_view dayKey);
    // "Jan" … "Dec" for 1 … 12, empty text otherwise.
    static std::string monthName(int month);
    static const std::array<std::string, 7>& weekdayInitials();

    bool operator==(const WeekNavigation&) const = default;
};

}  // namespace morrowlake
