#include "Core/Calendar/RangeNavigation.hpp"

#include <cstdio>

#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {
namespace {

bool isExplicit(const RangeNavigation& range) { return range.explicitFrom.has_value(); }

std::optional<WeekNavigation> weekOfDay(std::string_view dayKey, const Calendar& calendar) {
    auto key = LocalDay::weekKey(dayKey, calendar);
    if (!key) return std::nullopt;
    return WeekNavigation::make(*key, calendar);
}

struct DayParts {
    int year, month, day;
};

std::optional<DayParts> dayParts(std::string_view key, const Calendar& calendar) {
    auto date = LocalDay::date(key, calendar);
    if (!date) return std::nullopt;
    Calendar::Components fields = calendar.components(*date);
    return DayParts{fields.year, fields.month, fields.day};
}

std::string dayMonth(const DayParts& parts) {
    return std::to_string(parts.day) + " " + WeekNavigation::monthName(parts.month);
}

std::string year(const DayParts& parts) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d", parts.year);
    return buffer;
}

}  // namespace

std::optional<RangeNavigation> RangeNavigation::make(std::string_view from, std::string_view to,
                                                     const Calendar& calendar) {
    auto days = LocalDay::dayCount(from, to, calendar);
    if (!days || *days < 0) return std::nullopt;
    auto week = weekOfDay(to, calendar);
    if (!week) return std::nullopt;
    RangeNavigation range;
    range.mode = *days < 7 ? RangeMode::week : *days < 42 ? RangeMode::fourWeeks : RangeMode::quarter;
    range.explicitFrom = std::string(from);
    range.explicitTo = std::string(to);
    range.endWeek = std::move(*week);
    return range;
}

std::optional<RangeNavigation> RangeNavigation::make(RangeMode mode, std::string_view weekKey,
                                                     const Calendar& calendar) {
    auto week = WeekNavigation::make(weekKey, calendar);
    if (!week) return std::nullopt;
    RangeNavigation range;
    range.mode = mode;
    range.endWeek = std::move(*week);
    return range;
}

std::vector<WeekNavigation> RangeNavigation::weeks(const Calendar& calendar) const {
    if (!isExplicit(*this)) return endWeek.trailingWeeks(weekCount(mode), calendar);
    std::vector<WeekNavigation> out;
    auto week = weekOfDay(*explicitFrom, calendar);
    std::string last = lastDayKey();
    // Bounded: a quarter-century of weeks is far beyond any displayed range.
    for (int guard = 0; week && guard < 1400; ++guard) {
        if (week->dayKeys.empty() || week->dayKeys.front() > last) break;
        auto nextMonday = LocalDay::dayKey(7, week->dayKeys.front(), calendar);
        out.push_back(std::move(*week));
        week = nextMonday ? weekOfDay(*nextMonday, calendar) : std::nullopt;
    }
    return out;
}

std::vector<std::string> RangeNavigation::dayKeys(const Calendar& calendar) const {
    std::vector<std::string> out;
    if (explicitFrom && explicitTo) {
        auto days = LocalDay::dayCount(*explicitFrom, *explicitTo, calendar);
        if (!days) return out;
        for (int offset = 0; offset <= *days; ++offset)
            if (auto key = LocalDay::dayKey(offset, *explicitFrom, calendar)) out.push_back(std::move(*key));
        return out;
    }
    for (const WeekNavigation& week : weeks(calendar))
        out.insert(out.end(), week.dayKeys.begin(), week.dayKeys.end());
    return out;
}

std::string RangeNavigation::firstDayKey(const Calendar& calendar) const {
    if (explicitFrom) return *explicitFrom;
    auto all = weeks(calendar);
    const WeekNavigation& first = all.empty() ? endWeek : all.front();
    return first.dayKeys.empty() ? std::string() : first.dayKeys.front();
}

std::string RangeNavigation::lastDayKey() const { return explicitTo ? *explicitTo : endWeek.lastDayKey(); }

bool RangeNavigation::contains(std::string_view dayKey, const Calendar& calendar) const {
    return dayKey >= std::string_view(firstDayKey(calendar)) && dayKey <= std::string_view(lastDayKey());
}

RangeGranularity RangeNavigation::granularity(const Calendar& calendar) const {
    if (!explicitFrom && !explicitTo) return mode == RangeMode::quarter ? RangeGranularity::week : RangeGranularity::day;
    auto days = LocalDay::dayCount(firstDayKey(calendar), lastDayKey(), calendar);
    if (!days || *days < 42) return RangeGranularity::day;
    if (*days < 210) return RangeGranularity::week;
    if (*days < 1100) return RangeGranularity::month;
    return RangeGranularity::year;
}

std::vector<std::vector<std::string>> RangeNavigation::columnDayGroups(const Calendar& calendar) const {
    RangeGranularity unit = granularity(calendar);
    std::vector<std::vector<std::string>> groups;
    std::string currentColumn;
    for (std::string& key : dayKeys(calendar)) {
        std::string column;
        switch (unit) {
            case RangeGranularity::day: column = key; break;
            case RangeGranularity::week: column = LocalDay::weekKey(key, calendar).value_or(key); break;
            case RangeGranularity::month: column = key.substr(0, 7); break;
            case RangeGranularity::year: column = key.substr(0, 4); break;
        }
        if (groups.empty() || column != currentColumn) {
            groups.emplace_back();
            currentColumn = std::move(column);
        }
        groups.back().push_back(std::move(key));
    }
    return groups;
}

std::string RangeNavigation::dateRangeTitle(const Calendar& calendar) const {
    std::string firstKey = firstDayKey(calendar), lastKey = lastDayKey();
    auto first = dayParts(firstKey, calendar), last = dayParts(lastKey, calendar);
    if (!first || !last) return firstKey == lastKey ? firstKey : firstKey + " \u2013 " + lastKey;
    if (first->year == last->year && first->month == last->month) {
        std::string days = std::to_string(first->day);
        if (last->day != first->day) days += "\u2013" + std::to_string(last->day);
        return days + " " + WeekNavigation::monthName(first->month) + " " + year(*first);
    }
    if (first->year == last->year) return dayMonth(*first) + " \u2013 " + dayMonth(*last) + " " + year(*last);
    return dayMonth(*first) + " " + year(*first) + " \u2013 " + dayMonth(*last) + " " + year(*last);
}

std::string RangeNavigation::title(const Calendar& calendar) const { return dateRangeTitle(calendar); }

}  // namespace morrowlake
