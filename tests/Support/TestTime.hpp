#pragma once

#include <chrono>
#include <cstdint>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// The two calendars most tests lay their days out in, and moments from Unix seconds.
inline const Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
inline const Calendar utc = Calendar::inTimeZone("UTC");

inline Instant at(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
inline Instant atUnix(double unixSeconds) { return instantFromUnixSeconds(unixSeconds); }

}  // namespace morrowlake
