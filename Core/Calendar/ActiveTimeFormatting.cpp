#include "Core/Calendar/ActiveTimeFormatting.hpp"

#include <algorithm>
#include <cstdio>

namespace morrowlake {
namespace {

const char* const kNone = "\u2014";

std::string twoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string counted(int64_t value, const char* unit) {
    return std::to_string(value) + " " + unit + (value == 1 ? "" : "s");
}

Calendar::Components local(int64_t seconds, const Calendar& calendar) {
    return calendar.components(Instant(std::chrono::seconds(seconds)));
}

}  // namespace

std::string ActiveTimeFormatting::compact(int64_t minutes) {
    if (minutes < 1) return kNone;
    int64_t hours = minutes / 60, rest = minutes % 60;
    if (hours == 0) return std::to_string(rest) + " m";
    if (rest == 0) return std::to_string(hours) + " h";
    return std::to_string(hours) + " h " + std::to_string(rest) + " m";
}

std::string ActiveTimeFormatting::duration(int64_t seconds) {
    if (seconds < 1) return kNone;
    if (seconds < 60) return std::to_string(seconds) + " s";
    return compact(seconds / 60);
}

std::string ActiveTimeFormatting::spoken(int64_t minutes) {
    if (minutes < 1) return "no active time";
    int64_t hours = minutes / 60, rest = minutes % 60;
    std::string text;
    if (hours > 0) text = counted(hours, "hour");
    if (rest > 0) text += (text.empty() ? "" : " ") + counted(rest, "minute");
    return text + " active";
}

std::string ActiveTimeFormatting::hourLabel(int hour) { return twoDigits(std::clamp(hour, 0, 23)); }

std::string ActiveTimeFormatting::hourRangeLabel(int hour) {
    int clamped = std::clamp(hour, 0, 23);
    return twoDigits(clamped) + ":00 to " + twoDigits((clamped + 1) % 24) + ":00";
}

std::string ActiveTimeFormatting::clock(int64_t seconds, const Calendar& calendar) {
    Calendar::Components fields = local(seconds, calendar);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", fields.hour, fields.minute);
    return buffer;
}

std::string ActiveTimeFormatting::endClock(int64_t seconds, const Calendar& calendar) {
    Calendar::Components fields = local(seconds, calendar);
    if (fields.hour == 0 && fields.minute == 0 && fields.second == 0) return "24:00";
    return clock(seconds, calendar);
}

std::string ActiveTimeFormatting::clockRange(int64_t from, int64_t to, const Calendar& calendar) {
    std::string text = clock(from, calendar);
    if (to - from >= 60) text += " \u2013 " + endClock(to, calendar);
    return text;
}

}  // namespace morrowlake
