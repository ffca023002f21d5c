#include "Core/Days/DateRangeParser.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Days/DayStore.hpp"

namespace morrowlake {

namespace {

constexpr std::array<const char*, 12> fullMonthNames = {"january", "february", "march",     "april",
                                                        "may",     "june",     "july",      "august",
                                                        "september", "october", "november", "december"};

const std::vector<std::string> countWords = {"last", "past", "previous"};
const std::vector<std::string> dayUnits = {"day", "days"};
const std::vector<std::string> weekUnits = {"week", "weeks"};
const std::vector<std::string> monthUnits = {"month", "months"};

bool isLetterOrNumber(UChar32 c) { return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }
bool isNumber(UChar32 c) { return c >= 0 && (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0; }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Plain decimal digits; a value past 64 bits saturates so that an over-long count still
// clamps to its step's largest one.
std::optional<int64_t> decimal(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return INT64_MAX;
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int clamped(int64_t value, int lowest, int highest) {
    return static_cast<int>(std::clamp<int64_t>(value, lowest, highest));
}

std::string capitalised(std::string word) {
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

}  // namespace

// MARK: DayRange

std::vector<std::string> DayRange::dayKeys(int64_t limit, const Calendar& calendar) const {
    std::vector<std::string> keys;
    std::string key = from;
    while (key <= to && static_cast<int64_t>(keys.size()) < limit) {
        if (!LocalDay::strictRange(key, calendar)) break;
        keys.push_back(key);
        std::optional<std::string> next = LocalDay::dayKey(1, key, calendar);
        if (!next || *next <= key) break;
        key = std::move(*next);
    }
    return keys;
}

int64_t DayRange::dayCount(const Calendar& calendar) const {
    if (!LocalDay::strictRange(from, calendar) || !LocalDay::strictRange(to, calendar)) return 1;
    std::optional<int> days = LocalDay::dayCount(from, to, calendar);
    return days ? static_cast<int64_t>(*days) + 1 : 1;
}

// MARK: vocabulary

const std::map<std::string, int, std::less<>>& DateRangeParser::monthNames() {
    static const std::map<std::string, int, std::less<>> table = [] {
        std::map<std::string, int, std::less<>> names;
        for (size_t i = 0; i < fullMonthNames.size(); ++i) names.emplace(fullMonthNames[i], static_cast<int>(i) + 1);
        return names;
    }();
    return table;
}

const std::map<std::string, int, std::less<>>& DateRangeParser::monthAbbreviations() {
    static const std::map<std::string, int, std::less<>> table = {
        {"jan", 1}, {"feb", 2}, {"mar", 3},  {"apr", 4},  {"may", 5},  {"jun", 6}, {"jul", 7},
        {"aug", 8}, {"sep", 9}, {"sept", 9}, {"oct", 10}, {"nov", 11}, {"dec", 12}};
    return table;
}

const std::map<std::string, int64_t, std::less<>>& DateRangeParser::spelledNumbers() {
    static const std::map<std::string, int64_t, std::less<>> table = {
        {"one", 1},   {"two", 2},     {"three", 3},   {"four", 4},   {"five", 5},
        {"six", 6},   {"seven", 7},   {"eight", 8},   {"nine", 9},   {"ten", 10},
        {"eleven", 11}, {"twelve", 12}, {"fourteen", 14}, {"thirty", 30}};
    return table;
}

// MARK: pieces

std::vector<std::string> DateRangeParser::tokens(std::string_view text) {
    const std::string lowered = IgnoreRules::lowercased(text);
    const auto* bytes = reinterpret_cast<const uint8_t*>(lowered.data());
    const int32_t length = static_cast<int32_t>(lowered.size());
    std::vector<std::string> result;
    std::string current;
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (isLetterOrNumber(c)) {
            current.append(lowered, static_cast<size_t>(start), static_cast<size_t>(i - start));
        } else if (!current.empty()) {
            result.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) result.push_back(std::move(current));
    return result;
}

std::optional<int64_t> DateRangeParser::number(const std::vector<std::string>& after,
                                               const std::vector<std::string>& unit,
                                               const std::vector<std::string>& tokens) {
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (std::find(after.begin(), after.end(), tokens[i]) == after.end()) continue;
        std::optional<int64_t> value = decimal(tokens[i + 1]);
        if (!value) {
            const auto spelled = spelledNumbers().find(tokens[i + 1]);
            if (spelled != spelledNumbers().end()) value = spelled->second;
        }
        const std::string following = i + 2 < tokens.size() ? tokens[i + 2] : std::string();
        if (value && std::find(unit.begin(), unit.end(), following) != unit.end()) return value;
    }
    return std::nullopt;
}

std::optional<int> DateRangeParser::monthNumber(std::string_view token) {
    if (const auto name = monthNames().find(token); name != monthNames().end()) return name->second;
    if (const auto short_ = monthAbbreviations().find(token); short_ != monthAbbreviations().end()) {
        return short_->second;
    }
    return std::nullopt;
}

bool DateRangeParser::isISODate(std::string_view window) {
    if (window.size() != 10) return false;
    // Only a date a store can read back: "2024-02-31" rolls over into no key of its own.
    if (!DayStore::isDayKey(window)) return false;
    return *decimal(window.substr(0, 4)) >= 1970;
}

std::vector<std::string> DateRangeParser::isoDates(std::string_view text) {
    std::vector<std::string> dates;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    auto numberBefore = [&](int32_t at) {
        if (at == 0) return false;
        UChar32 c;
        U8_PREV(bytes, 0, at, c);
        return isNumber(c);
    };
    auto numberAfter = [&](int32_t at) {
        if (at >= length) return false;
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        return isNumber(c);
    };
    for (int32_t i = 0; i + 10 <= length;) {
        if (isISODate(text.substr(static_cast<size_t>(i), 10)) && !numberBefore(i) && !numberAfter(i + 10)) {
            dates.emplace_back(text.substr(static_cast<size_t>(i), 10));
            i += 10;
        } else {
            ++i;
        }
    }
    return dates;
}

std::optional<Instant> DateRangeParser::dateOf(int64_t year, int month, int day) const {
    // Day keys have four-digit years.
    if (year < 1 || year > 9999) return std::nullopt;
    return calendar.date(static_cast<int>(year), month, day);
}

std::optional<std::string> DateRangeParser::movedKey(std::string_view dayKey, int64_t days) const {
    if (days < INT_MIN || days > INT_MAX) return std::nullopt;
    return LocalDay::dayKey(static_cast<int>(days), dayKey, calendar);
}

std::optional<Instant> DateRangeParser::parseMonthDay(std::string_view phrase, Instant now) const {
    const std::vector<std::string> words = tokens(phrase);
    if (words.empty()) return std::nullopt;
    std::optional<int> month;
    std::optional<int64_t> year;
    std::optional<int> day;
    for (size_t i = 0; i < std::min<size_t>(words.size(), 5); ++i) {
        if (!month) {
            if (std::optional<int> named = monthNumber(words[i])) {
                month = named;
                continue;
            }
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(words[i].data());
        const int32_t length = static_cast<int32_t>(words[i].size());
        std::string digits;
        for (int32_t at = 0; at < length;) {
            const int32_t start = at;
            UChar32 c;
            U8_NEXT(bytes, at, length, c);
            if (isNumber(c)) digits.append(words[i], static_cast<size_t>(start), static_cast<size_t>(at - start));
        }
        const std::optional<int64_t> value = decimal(digits);
        if (!value) continue;
        if (*value >= 1970) {
            year = value;
        } else if (*value >= 1 && *value <= 31 && !day) {
            day = static_cast<int>(*value);
        }
    }
    if (!month) return std::nullopt;
    return dateOf(year.value_or(calendar.components(now).year), *month, day.value_or(1));
}

DateRangeParser::Week DateRangeParser::isoWeek(Instant moment) const {
    const int weekday = calendar.components(moment).weekday;
    const int offset = weekday == 1 ? -6 : 2 - weekday;
    const Instant start = calendar.startOfDay(moment).value_or(moment);
    const Instant monday = calendar.adding(Calendar::Field::day, offset, start).value_or(start);
    const Instant sunday = calendar.adding(Calendar::Field::day, 6, monday).value_or(monday);
    return Week{LocalDay::dayKey(monday, calendar), LocalDay::dayKey(sunday, calendar)};
}

Instant DateRangeParser::startOfMonth(Instant moment) const {
    const Calendar::Components fields = calendar.components(moment);
    return dateOf(fields.year, fields.month, 1).value_or(moment);
}

std::optional<DayRange> DateRangeParser::monthRange(Instant moment, std::string_view today, std::string label) const {
    const Instant first = startOfMonth(moment);
    const std::optional<Instant> next = calendar.adding(Calendar::Field::month, 1, first);
    if (!next) return std::nullopt;
    const std::optional<Instant> last = calendar.adding(Calendar::Field::day, -1, *next);
    if (!last) return std::nullopt;
    const std::string from = LocalDay::dayKey(first, calendar);
    const std::string end = LocalDay::dayKey(*last, calendar);
    std::string to = std::min(std::string(today), end);
    if (to < from) to = from;
    return DayRange{from, to, std::move(label), false};
}

// MARK: steps

std::optional<DayRange> DateRangeParser::parseExplicitDates(std::string_view phrase) const {
    std::vector<std::string> dates = isoDates(phrase);
    if (dates.empty() || contains(phrase, "week of")) return std::nullopt;
    std::sort(dates.begin(), dates.end());
    if (dates.size() == 1) return DayRange{dates[0], dates[0], dates[0], false};
    return DayRange{dates.front(), dates.back(), dates.front() + " → " + dates.back(), false};
}

std::optional<DayRange> DateRangeParser::parseWeekOf(std::string_view phrase, Instant now) const {
    constexpr std::string_view marker = "week of ";
    const size_t at = phrase.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = phrase.substr(at + marker.size());
    std::optional<Instant> date;
    if (const std::vector<std::string> dates = isoDates(rest); !dates.empty()) {
        date = LocalDay::date(dates.front(), calendar);
    } else {
        date = parseMonthDay(rest, now);
    }
    if (!date) return std::nullopt;
    const Week week = isoWeek(*date);
    return DayRange{week.monday, week.sunday, "week of " + week.monday, false};
}

std::optional<DayRange> DateRangeParser::parseRelativeDays(std::string_view phrase, std::string_view today) const {
    if (contains(phrase, "yesterday")) {
        const std::optional<std::string> yesterday = movedKey(today, -1);
        if (!yesterday) return std::nullopt;
        return DayRange{*yesterday, *yesterday, "yesterday", false};
    }
    if (contains(phrase, "today")) return DayRange{std::string(today), std::string(today), "today", false};
    const std::optional<int64_t> count = number(countWords, dayUnits, tokens(phrase));
    if (!count) return std::nullopt;
    const int days = clamped(*count, 1, 365);
    return DayRange{movedKey(today, 1 - days).value_or(std::string(today)), std::string(today),
                    "last " + std::to_string(days) + " days", false};
}

std::optional<DayRange> DateRangeParser::parseWeeks(std::string_view phrase, Instant now,
                                                    std::string_view today) const {
    const std::optional<int64_t> count = number(countWords, weekUnits, tokens(phrase));
    if (count && *count >= 2) {
        const int weeks = clamped(*count, 2, 52);
        const Week week = isoWeek(now);
        return DayRange{movedKey(week.monday, 7 - 7 * weeks).value_or(week.monday),
                        std::min(std::string(today), week.sunday), "last " + std::to_string(weeks) + " weeks", false};
    }
    if (contains(phrase, "last week") || contains(phrase, "previous week") || contains(phrase, "past week")) {
        const std::optional<Instant> weekAgo = calendar.adding(Calendar::Field::day, -7, now);
        if (!weekAgo) return std::nullopt;
        const Week week = isoWeek(*weekAgo);
        return DayRange{week.monday, week.sunday, "last week", false};
    }
    if (contains(phrase, "this week") || contains(phrase, "current week")) {
        const Week week = isoWeek(now);
        return DayRange{week.monday, std::min(std::string(today), week.sunday), "this week", false};
    }
    return std::nullopt;
}

std::optional<DayRange> DateRangeParser::parseMonths(std::string_view phrase, Instant now,
                                                     std::string_view today) const {
    if (const std::optional<int64_t> count = number(countWords, monthUnits, tokens(phrase))) {
        const int months = clamped(*count, 1, 24);
        const std::optional<Instant> first = calendar.adding(Calendar::Field::month, -months, startOfMonth(now));
        if (!first) return std::nullopt;
        return DayRange{LocalDay::dayKey(*first, calendar), std::string(today),
                        "last " + std::to_string(months) + " months", false};
    }
    if (contains(phrase, "last month") || contains(phrase, "previous month")) {
        const std::optional<Instant> previous = calendar.adding(Calendar::Field::month, -1, startOfMonth(now));
        if (!previous) return std::nullopt;
        return monthRange(*previous, today, "last month");
    }
    if (contains(phrase, "this month") || contains(phrase, "current month")) {
        return monthRange(now, today, "this month");
    }
    return std::nullopt;
}

std::optional<DayRange> DateRangeParser::parseMonthName(std::string_view phrase, Instant now,
                                                        std::string_view today) const {
    const std::vector<std::string> words = tokens(phrase);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::optional<int> month = monthNumber(words[i]);
        if (!month) continue;
        const Calendar::Components current = calendar.components(now);
        int64_t year = current.year - (*month > current.month ? 1 : 0);
        if (i + 1 < words.size()) {
            if (const std::optional<int64_t> given = decimal(words[i + 1]); given && *given >= 1970) year = *given;
        }
        const std::optional<Instant> first = dateOf(year, *month, 1);
        if (!first) return std::nullopt;
        return monthRange(*first, today,
                          capitalised(fullMonthNames[static_cast<size_t>(*month - 1)]) + " " + std::to_string(year));
    }
    return std::nullopt;
}

DayRange DateRangeParser::parse(std::string_view phrase, Instant now) const {
    const std::string lowered = IgnoreRules::lowercased(phrase);
    const std::string today = LocalDay::dayKey(now, calendar);
    if (auto range = parseExplicitDates(lowered)) return *range;
    if (auto range = parseWeekOf(lowered, now)) return *range;
    if (auto range = parseRelativeDays(lowered, today)) return *range;
    if (auto range = parseWeeks(lowered, now, today)) return *range;
    if (auto range = parseMonths(lowered, now, today)) return *range;
    if (auto range = parseMonthName(lowered, now, today)) return *range;
    return DayRange{movedKey(today, 1 - static_cast<int64_t>(defaultDays)).value_or(today), today,
                    "last " + std::to_string(defaultDays) + " days", true};
}

}  // namespace morrowlake
