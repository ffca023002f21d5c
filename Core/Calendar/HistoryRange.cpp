#include "Core/Calendar/HistoryRange.hpp"

#include <string_view>

#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {
namespace {

struct Span {
    std::string first;
    std::string last;
};

struct Today {
    std::string key;
    Calendar::Components fields;
};

std::string shifted(int days, const std::string& key, const Calendar& calendar) {
    return LocalDay::dayKey(days, key, calendar).value_or(key);
}

std::string keyOf(int year, int month, int day, const std::string& fallback, const Calendar& calendar) {
    auto date = calendar.date(year, month, day);
    return date ? LocalDay::dayKey(*date, calendar) : fallback;
}

// The key in "%04d-%02d-%02d" form, or today's when it does not parse.
std::string normalised(std::string_view key, const std::string& today, const Calendar& calendar) {
    auto date = LocalDay::date(key, calendar);
    return date ? LocalDay::dayKey(*date, calendar) : today;
}

Calendar::Components fieldsOf(const std::string& key, const Calendar& calendar) {
    auto date = LocalDay::date(key, calendar);
    return date ? calendar.components(*date) : Calendar::Components{};
}

std::string mondayOf(const std::string& key, const Calendar& calendar) {
    int weekday = fieldsOf(key, calendar).weekday;
    return shifted(-(weekday >= 1 ? (weekday + 5) % 7 : 0), key, calendar);
}

Span bounds(const HistoryRange& range, Instant now, const std::optional<std::string>& earliest,
            const Calendar& calendar) {
    const std::string today = LocalDay::dayKey(now, calendar);
    Calendar::Components day = fieldsOf(today, calendar);
    switch (range.preset) {
        case HistoryRangePreset::today: return {today, today};
        case HistoryRangePreset::yesterday: {
            std::string yesterday = shifted(-1, today, calendar);
            return {yesterday, yesterday};
        }
        case HistoryRangePreset::last7Days: return {shifted(-6, today, calendar), today};
        case HistoryRangePreset::last30Days: return {shifted(-29, today, calendar), today};
        case HistoryRangePreset::thisWeek: return {mondayOf(today, calendar), today};
        case HistoryRangePreset::lastWeek: {
            std::string monday = mondayOf(today, calendar);
            return {shifted(-7, monday, calendar), shifted(-1, monday, calendar)};
        }
        case HistoryRangePreset::thisMonth: return {keyOf(day.year, day.month, 1, today, calendar), today};
        case HistoryRangePreset::lastMonth:
            // Lenient construction: month 0 is December before, day 0 the last day of the month before.
            return {keyOf(day.year, day.month - 1, 1, today, calendar), keyOf(day.year, day.month, 0, today, calendar)};
        case HistoryRangePreset::thisYear: return {keyOf(day.year, 1, 1, today, calendar), today};
        case HistoryRangePreset::all: {
            if (!earliest) return {today, today};
            std::string first = normalised(*earliest, today, calendar);
            return {first > today ? today : first, today};
        }
        case HistoryRangePreset::custom: {
            std::string a = normalised(range.from, today, calendar), b = normalised(range.to, today, calendar);
            if (b < a) std::swap(a, b);
            return {a, b};
        }
    }
    return {today, today};
}

}  // namespace

std::optional<HistoryPaging> HistoryRange::pageSize(Instant now, const Calendar& calendar) const {
    switch (preset) {
        case HistoryRangePreset::today:
        case HistoryRangePreset::yesterday: return HistoryPaging::days(1);
        case HistoryRangePreset::last7Days: return HistoryPaging::days(7);
        case HistoryRangePreset::last30Days: return HistoryPaging::days(30);
        case HistoryRangePreset::thisWeek:
        case HistoryRangePreset::lastWeek: return HistoryPaging::week();
        case HistoryRangePreset::thisMonth:
        case HistoryRangePreset::lastMonth: return HistoryPaging::month();
        case HistoryRangePreset::thisYear: return HistoryPaging::year();
        case HistoryRangePreset::all: return std::nullopt;
        case HistoryRangePreset::custom: {
            if (paging) return paging;
            Span span = bounds(*this, now, std::nullopt, calendar);
            int days = LocalDay::dayCount(span.first, span.last, calendar).value_or(0) + 1;
            return HistoryPaging::days(days < 1 ? 1 : days);
        }
    }
    return std::nullopt;
}

std::optional<HistoryRange> HistoryRange::page(int step, Instant now, const Calendar& calendar) const {
    if (step != -1 && step != 1) return std::nullopt;
    std::optional<HistoryPaging> size = pageSize(now, calendar);
    if (!size) return std::nullopt;
    Span span = bounds(*this, now, std::nullopt, calendar);
    if (step == 1 && span.last >= LocalDay::dayKey(now, calendar)) return std::nullopt;

    Calendar::Components first = fieldsOf(span.first, calendar);
    Span next;
    switch (size->unit) {
        case HistoryPaging::Unit::days:
            next = {shifted(step * size->count, span.first, calendar), shifted(step * size->count, span.last, calendar)};
            break;
        case HistoryPaging::Unit::week: {
            std::string monday = shifted(7 * step, mondayOf(span.first, calendar), calendar);
            next = {monday, shifted(6, monday, calendar)};
            break;
        }
        case HistoryPaging::Unit::month:
            next = {keyOf(first.year, first.month + step, 1, span.first, calendar),
                    keyOf(first.year, first.month + step + 1, 0, span.first, calendar)};
            break;
        case HistoryPaging::Unit::year:
            next = {keyOf(first.year + step, 1, 1, span.first, calendar),
                    keyOf(first.year + step, 12, 31, span.first, calendar)};
            break;
    }
    return HistoryRange(HistoryRangePreset::custom, std::move(next.first), std::move(next.last), size);
}

RangeNavigation HistoryRange::resolve(Instant now, const std::optional<std::string>& earliest,
                                      const Calendar& calendar) const {
    Span span = bounds(*this, now, earliest, calendar);
    if (auto range = RangeNavigation::make(span.first, span.last, calendar)) return *range;
    // Unreachable with well-formed keys; keep the promise of always giving a range.
    RangeNavigation range;
    range.explicitFrom = span.first;
    range.explicitTo = span.last;
    range.endWeek = WeekNavigation::thisWeek(now, calendar);
    return range;
}

}  // namespace morrowlake
