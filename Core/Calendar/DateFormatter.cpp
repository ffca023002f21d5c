#include "Core/Calendar/DateFormatter.hpp"

#include <chrono>
#include <utility>

#include "Platform/Linux/TimeZone/TimeZoneFile.hpp"

namespace morrowlake {

std::string ActivityDetails::DateFormatter::string(int64_t unixSeconds) const {
    return string(Instant(std::chrono::seconds(unixSeconds)));
}

ActivityDetails::DateFormatter ActivityDetails::formatter(std::string pattern, const Calendar& calendar) {
    return DateFormatter{std::move(pattern), calendar};
}

std::string ActivityDetails::zoneName(int64_t unixSeconds, const Calendar& calendar) {
    return platform::timezone::abbreviation(calendar.timeZone, unixSeconds).value_or(calendar.timeZone);
}

std::string ActivityDetails::duration(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const int64_t hours = seconds / 3600;
    const int64_t minutes = (seconds % 3600) / 60;
    const std::string rest = std::to_string(seconds % 60) + " s";
    if (seconds >= 3600) return std::to_string(hours) + " h " + std::to_string(minutes) + " m " + rest;
    if (seconds >= 60) return std::to_string(minutes) + " m " + rest;
    return rest;
}

}  // namespace morrowlake
