#include "Core/Calendar/LocalDay.hpp"

#include "Core/Foundation/IntegerText.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace morrowlake {
namespace {

int64_t wholeSeconds(Instant instant) {
    return std::chrono::duration_cast<std::chrono::seconds>(instant.time_since_epoch()).count();
}

struct YearMonthDay {
    int year, month, day;
};

std::optional<YearMonthDay> parts(std::string_view key) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= key.size()) {
        size_t dash = key.find('-', start);
        if (dash == std::string_view::npos) dash = key.size();
        if (dash > start) pieces.push_back(key.substr(start, dash - start));
        start = dash + 1;
    }
    if (pieces.size() != 3) return std::nullopt;
    auto year = IntegerText::decimal(pieces[0]);
    auto month = IntegerText::decimal(pieces[1]);
    auto day = IntegerText::decimal(pieces[2]);
    if (!year || !month || !day) return std::nullopt;
    return YearMonthDay{*year, *month, *day};
}

std::string formatKey(int year, int month, int day) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

}  // namespace

std::string LocalDay::dayKey(Instant instant, const Calendar& calendar) {
    Calendar::Components fields = calendar.components(instant);
    return formatKey(fields.year, fields.month, fields.day);
}

std::optional<Instant> LocalDay::date(std::string_view dayKey, const Calendar& calendar) {
    auto ymd = parts(dayKey);
    if (!ymd) return std::nullopt;
    return calendar.date(ymd->year, ymd->month, ymd->day);
}

LocalDay::Range LocalDay::range(Instant instant, const Calendar& calendar) {
    Instant start = calendar.startOfDay(instant).value_or(instant);
    Calendar::Components fields = calendar.components(start);
    // The next day's start is its own midnight, not start + 1 day: where a day
    // begins after a skipped midnight the two differ.
    std::optional<Instant> next = calendar.date(fields.year, fields.month, fields.day + 1);
    int64_t startSeconds = wholeSeconds(start);
    return Range{startSeconds, next && *next > start ? wholeSeconds(*next) : startSeconds + 86'400};
}

std::optional<LocalDay::Range> LocalDay::range(std::string_view dayKey, const Calendar& calendar) {
    std::optional<Instant> start = date(dayKey, calendar);
    if (!start) return std::nullopt;
    Calendar::Components fields = calendar.components(*start);
    std::optional<Instant> next = calendar.date(fields.year, fields.month, fields.day + 1);
    if (!next) return std::nullopt;
    return Range{wholeSeconds(*start), wholeSeconds(*next)};
}

std::optional<LocalDay::Range> LocalDay::strictRange(std::string_view dayKey, const Calendar& calendar) {
    std::optional<Range> day = range(dayKey, calendar);
    if (!day || LocalDay::dayKey(Instant(std::chrono::seconds(day->start)), calendar) != dayKey) return std::nullopt;
    return day;
}

std::optional<LocalDay::Range> LocalDay::strictRange(std::string_view firstDayKey, std::string_view lastDayKey,
                                                     const Calendar& calendar) {
    std::optional<Range> first = strictRange(firstDayKey, calendar), last = strictRange(lastDayKey, calendar);
    if (!first || !last || first->start >= last->end) return std::nullopt;
    return Range{first->start, last->end};
}

std::optional<std::string> LocalDay::dayKey(int byAdding, std::string_view key, const Calendar& calendar) {
    std::optional<Instant> start = date(key, calendar);
    if (!start) return std::nullopt;
    Calendar::Components fields = calendar.components(*start);
    long long day = static_cast<long long>(fields.day) + byAdding;
    if (day > INT32_MAX || day < INT32_MIN) return std::nullopt;
    std::optional<Instant> moved = calendar.date(fields.year, fields.month, static_cast<int>(day));
    if (!moved) return std::nullopt;
    return dayKey(*moved, calendar);
}

std::optional<int> LocalDay::dayCount(std::string_view from, std::string_view to, const Calendar& calendar) {
    std::optional<Instant> first = date(from, calendar), second = date(to, calendar);
    if (!first || !second) return std::nullopt;
    return calendar.components(*second).julianDay - calendar.components(*first).julianDay;
}

std::string LocalDay::weekKey(Instant instant, const Calendar& calendar) {
    Calendar::Components fields = calendar.components(instant);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-W%02d", fields.yearForWeekOfYear, fields.weekOfYear);
    return buffer;
}

std::optional<std::string> LocalDay::weekKey(std::string_view dayKey, const Calendar& calendar) {
    std::optional<Instant> start = date(dayKey, calendar);
    if (!start) return std::nullopt;
    return weekKey(*start, calendar);
}

const std::string& LocalDay::KeyCache::key(int64_t seconds) {
    if (seconds >= start_ && seconds < end_) return key_;
    const Instant instant{std::chrono::seconds(seconds)};
    key_ = dayKey(instant, calendar_);
    const Range day = range(instant, calendar_);
    if (seconds >= day.start && seconds < day.end) {
        start_ = day.start;
        end_ = day.end;
    } else {
        start_ = 1;
        end_ = 0;
    }
    return key_;
}

}  // namespace morrowlake
