#include "Access/AccessDayKey.hpp"

#include <optional>

#include "Access/AccessError.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {

std::string AccessDayKey::validate(std::string_view value, std::string_view field, const Calendar& calendar) {
    if (value.size() == 10) {
        // The round trip refuses what a lenient calendar would roll over (2024-02-30) and
        // every spelling but the canonical one (+024-01-05).
        if (std::optional<Instant> date = LocalDay::date(value, calendar)) {
            if (LocalDay::dayKey(*date, calendar) == value) return std::string(value);
        }
    }
    std::string message(field);
    message += " must be a date as YYYY-MM-DD, got “";
    message += AccessError::shown(value);
    message += "”.";
    throw AccessError::badArgument(std::move(message));
}

std::pair<std::string, std::string> AccessDayKey::range(const std::optional<std::string>& from,
                                                        const std::optional<std::string>& to, int defaultDays,
                                                        Instant now, const Calendar& calendar) {
    std::string end = to ? validate(*to, "to", calendar) : LocalDay::dayKey(now, calendar);
    std::string start;
    if (from) {
        start = validate(*from, "from", calendar);
    } else {
        start = LocalDay::dayKey(1 - defaultDays, end, calendar).value_or(end);
    }
    // Canonical keys sort in date order.
    if (start > end) std::swap(start, end);
    const long long days = static_cast<long long>(LocalDay::dayCount(start, end, calendar).value_or(0)) + 1;
    if (days > AccessSchema::maxRangeDays) {
        throw AccessError::badArgument("That range covers " + std::to_string(days) + " days; ask for at most " +
                                       std::to_string(AccessSchema::maxRangeDays) + ".");
    }
    return {std::move(start), std::move(end)};
}

}  // namespace morrowlake
