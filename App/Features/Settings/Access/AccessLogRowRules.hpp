#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Access/AccessLogStore.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Locale.hpp"

namespace morrowlake {

// The texts of one read in the Access pane's recent list. The client and the action come from
// outside programs: they are shown as plain text, never as markup.
struct AccessLogRowRules {
    AccessLogRowRules() = delete;

    // Abbreviated month, day, hour (with the locale's am/pm marker where it has one) and minute:
    // ICU's skeleton "MMMdjmm" in `locale`, in the calendar's time zone.
    static std::string time(int64_t ts, const Locale& locale = Locale::current(),
                            const Calendar& calendar = Calendar::current());
    // The row count as a plain integer, or "—" without one.
    static std::string rows(const std::optional<int64_t>& rows);
    // The action, " by ", the client, ", ", then the count and " rows", or "no rows".
    static std::string accessibilityLabel(const AccessLogEntry& entry);
};

}  // namespace morrowlake
