#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// A range of local days named by a phrase, both ends included.
struct DayRange {
    std::string from;  // day key
    std::string to;    // day key
    std::string label;
    bool isDefault = false;  // nothing in the phrase was recognised

    // The keys from `from` to `to`, at most `limit`; stops at a key that is not a real day.
    // Pass the calendar the range was parsed in.
    std::vector<std::string> dayKeys(int64_t limit, const Calendar& calendar) const;
    // Days from `from` to `to` plus one (zero or fewer when `to` comes first); 1 when either
    // key is not a real day.
    int64_t dayCount(const Calendar& calendar) const;

    friend bool operator==(const DayRange&, const DayRange&) = default;
};

// Reads a short English phrase naming a period ("last 10 days", "week of march 6",
// "sept 2022", "2024-03-01 to 2024-03-10") as a range of day keys. A plain value: it reads no
// store and keeps no state. Its calendar serves every step: today's key, moving keys by
// days, months, month names and ISO weeks (Monday to Sunday).
struct DateRangeParser {
    // The Monday and Sunday of an ISO week.
    struct Week {
        std::string monday;
        std::string sunday;
        friend bool operator==(const Week&, const Week&) = default;
    };

    Calendar calendar;
    int defaultDays;  // the default range's length, not clamped

    DateRangeParser(Calendar calendar, int defaultDays) : calendar(std::move(calendar)), defaultDays(defaultDays) {}

    // Never fails: a phrase with nothing recognised gives the last `defaultDays` days.
    DayRange parse(std::string_view phrase, Instant now) const;

    // The steps of parse, in its order; each answers a range or nothing. Phrases are lower case.
    std::optional<DayRange> parseExplicitDates(std::string_view phrase) const;
    std::optional<DayRange> parseWeekOf(std::string_view phrase, Instant now) const;
    std::optional<DayRange> parseRelativeDays(std::string_view phrase, std::string_view today) const;
    std::optional<DayRange> parseWeeks(std::string_view phrase, Instant now, std::string_view today) const;
    std::optional<DayRange> parseMonths(std::string_view phrase, Instant now, std::string_view today) const;
    std::optional<DayRange> parseMonthName(std::string_view phrase, Instant now, std::string_view today) const;

    // Lower case, split at every character that is neither a letter nor a number.
    static std::vector<std::string> tokens(std::string_view text);
    // The count after the first introducing word followed by a count and one of the units.
    // Digits or a spelled number; a count past 64 bits reads as the largest one.
    static std::optional<int64_t> number(const std::vector<std::string>& after, const std::vector<std::string>& unit,
                                         const std::vector<std::string>& tokens);
    // A full month name, else an abbreviation.
    static std::optional<int> monthNumber(std::string_view token);
    // "YYYY-MM-DD" of a real date in 1970 or later.
    static bool isISODate(std::string_view window);
    // The ISO dates of the text not touching another number, in order.
    static std::vector<std::string> isoDates(std::string_view text);
    // The month word and day and year numbers among the phrase's first five tokens.
    std::optional<Instant> parseMonthDay(std::string_view phrase, Instant now) const;
    Week isoWeek(Instant moment) const;
    Instant startOfMonth(Instant moment) const;
    // The month of the moment, its end cut at today but never before its first day.
    std::optional<DayRange> monthRange(Instant moment, std::string_view today, std::string label) const;

    static const std::map<std::string, int, std::less<>>& monthNames();
    static const std::map<std::string, int, std::less<>>& monthAbbreviations();
    static const std::map<std::string, int64_t, std::less<>>& spelledNumbers();

private:
    std::optional<std::string> movedKey(std::string_view dayKey, int64_t days) const;
    std::optional<Instant> dateOf(int64_t year, int month, int day) const;
};

}  // namespace morrowlake
