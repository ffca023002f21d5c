#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// The day arguments of the access queries: strict day keys and inclusive from/to ranges.
// Every failure is AccessError::badArgument. The calendar is the facade's (the process's
// current one in both programs).
struct AccessDayKey {
    // The value unchanged when it is a real date written "YYYY-MM-DD" exactly as the calendar
    // writes it back; `field` names the argument in the message ("from", "to", "date").
    static std::string validate(std::string_view value, std::string_view field,
                                const Calendar& calendar = Calendar::current());

    // The inclusive (from, to): an absent end is today, an absent start gives `defaultDays`
    // days ending on the end, reversed bounds are swapped; more than AccessSchema::maxRangeDays
    // days fails. `to` is checked before `from`.
    static std::pair<std::string, std::string> range(const std::optional<std::string>& from,
                                                     const std::optional<std::string>& to, int defaultDays,
                                                     Instant now, const Calendar& calendar = Calendar::current());
};

}  // namespace morrowlake
