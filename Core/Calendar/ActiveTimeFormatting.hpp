#pragma once

#include <cstdint>
#include <string>

#include "Core/Calendar/Calendar.hpp"

namespace morrowlake {

// The one wording of durations and clock times.
struct ActiveTimeFormatting {
    // "—" below 1; "45 m", "2 h", "1 h 5 m".
    static std::string compact(int64_t minutes);
    // "—" below 1; "42 s" below a minute; else compact of the whole minutes.
    static std::string duration(int64_t seconds);
    // "no active time" below 1; "1 hour 5 minutes active".
    static std::string spoken(int64_t minutes);
    // The hour clamped to 0…23 as "%02d".
    static std::string hourLabel(int hour);
    // "09:00 to 10:00"; hour 23 reads "23:00 to 00:00".
    static std::string hourRangeLabel(int hour);
    // Local "%02d:%02d".
    static std::string clock(int64_t seconds, const Calendar& calendar);
    // As `clock`, but exactly local midnight reads "24:00".
    static std::string endClock(int64_t seconds, const Calendar& calendar);
    // "09:15", or "09:15 – 10:40" for spans of 60 seconds or more.
    static std::string clockRange(int64_t from, int64_t to, const Calendar& calendar);
};

}  // namespace morrowlake
