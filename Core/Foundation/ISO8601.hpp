#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// ISO 8601 internet date and time ("2025-03-04T05:06:07Z", "2025-03-04T05:06:07.123+02:00"),
// parsed and written by our own code (no locale, no time-zone database).
struct ISO8601 {
    // "yyyy-MM-ddTHH:mm:ss" with fractional seconds ("." and one or more digits), else without,
    // followed by "Z" or an offset "+hh:mm" / "-hh:mm" (also "+hhmm"); nothing when neither form
    // parses, or when the time lies beyond what an Instant holds (before 1677-09-21, after 2262-04-11).
    static std::optional<Instant> date(std::string_view text);

    // UTC with "Z": "2025-03-04T05:06:07Z", or with milliseconds "2025-03-04T05:06:07.123Z".
    static std::string string(Instant instant, bool fractionalSeconds = false);
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);

}  // namespace morrowlake
