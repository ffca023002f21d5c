#pragma once

#include <cstdint>
#include <string>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// The date-formatter recipe and the duration wording the detail texts share, the Wi-Fi
// history's among them; the activity views' own texts are in Core/Presentation/ActivityDetails.hpp.
namespace ActivityDetails {

// A date pattern bound to a calendar and its zone, locale en_US_POSIX.
struct DateFormatter {
    std::string pattern;
    Calendar calendar;

    std::string string(Instant instant) const { return calendar.format(instant, pattern); }
    std::string string(int64_t unixSeconds) const;
};

DateFormatter formatter(std::string pattern, const Calendar& calendar);

// The calendar's zone as every activity text names it: its abbreviation at the instant ("CET",
// "UTC", "+04"), else its identifier.
std::string zoneName(int64_t unixSeconds, const Calendar& calendar);

// "45 s", "1 m 5 s", "1 h 0 m 7 s"; a negative count reads as 0 s.
std::string duration(int64_t seconds);

}  // namespace ActivityDetails

}  // namespace morrowlake
