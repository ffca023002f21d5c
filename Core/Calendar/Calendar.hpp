#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Locale.hpp"

namespace morrowlake {

// The calendar callers pass around: Gregorian with ISO-8601 week rules in one
// time zone. A plain value; the ICU objects behind it stay in the source file.
struct Calendar {
    // Local fields of an instant. `weekday` is 1 (Sunday) to 7 (Saturday).
    struct Components {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int weekday = 0;
        int weekOfYear = 0;
        int yearForWeekOfYear = 0;
        int julianDay = 0;  // local day number, for counting calendar days
    };

    enum class Field { day, weekOfYear, month, year };

    std::string timeZone = "UTC";     // ICU / Olson zone identifier
    int firstWeekday = 2;             // Monday
    int minimumDaysInFirstWeek = 4;

    // ISO rules in the process time zone: TZ when it names a zone, else ICU's default.
    static Calendar current();
    // ISO rules in the given zone.
    static Calendar inTimeZone(std::string identifier);

    // Fields of an instant; a field the calendar cannot give is 0.
    Components components(Instant instant) const;

    // Lenient construction (month 13 or day 30 of February roll over). A wall
    // time that does not exist gives the first instant after the gap; one that
    // occurs twice gives the earlier instant. None when ICU refuses the fields or the result
    // lies beyond what an Instant holds (as do dateOfWeek, adding and startOfDay).
    std::optional<Instant> date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const;
    // Local midnight of the given weekday (1 Sunday … 7 Saturday) in an ISO week.
    std::optional<Instant> dateOfWeek(int yearForWeekOfYear, int weekOfYear, int weekday) const;
    // Calendar arithmetic keeping the wall time where it exists.
    std::optional<Instant> adding(Field field, int amount, Instant instant) const;
    // The first instant of the local day holding `instant`.
    std::optional<Instant> startOfDay(Instant instant) const;

    // An ICU date pattern with locale en_US_POSIX in this calendar and zone.
    std::string format(Instant instant, std::string_view pattern) const;

    // ICU's date and time styles.
    enum class Style { none, shortStyle, mediumStyle, longStyle, fullStyle };
    // The locale's own form of the date and the time in this calendar's zone ("" for the
    // locale is ICU's default); empty when ICU has no formatter for them.
    std::string formatStyled(Instant instant, Style date, Style time, const Locale& locale) const;

    bool operator==(const Calendar&) const = default;
};

}  // namespace morrowlake
