#include "Core/Presentation/PopoverGlance.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Presentation/ActivityDetails.hpp"

namespace morrowlake {

namespace {

const char* const separator = " \u00b7 ";

// The intensity thresholds, each tested as strictly less than.
int stepOf(double ratio) {
    if (ratio < 0.25) return 0;
    if (ratio < 0.5) return 1;
    if (ratio < 0.8) return 2;
    return 3;
}

const PopoverDay& dayOf(const std::map<std::string, PopoverDay>& days, const std::string& key) {
    static const PopoverDay nothing;
    auto found = days.find(key);
    return found == days.end() ? nothing : found->second;
}

int daysInMonth(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

// Monday to Sunday around a key, whatever the calendar's first weekday; just the key when it is no date.
std::vector<std::string> weekKeys(const std::string& key, const Calendar& calendar) {
    const auto date = LocalDay::date(key, calendar);
    if (!date) return {key};
    const int weekday = calendar.components(*date).weekday;
    const auto monday = LocalDay::dayKey(-((weekday + 5) % 7), key, calendar);
    if (!monday) return {key};
    std::vector<std::string> keys;
    for (int i = 0; i < 7; ++i) {
        if (auto next = LocalDay::dayKey(i, *monday, calendar)) keys.push_back(std::move(*next));
    }
    return keys;
}

std::vector<std::string> monthKeys(Instant instant, const Calendar& calendar) {
    const Calendar::Components components = calendar.components(instant);
    const auto start = calendar.date(components.year, components.month, 1);
    const int count = daysInMonth(components.year, components.month);
    if (!start || count == 0) return {};
    const std::string first = LocalDay::dayKey(*start, calendar);
    std::vector<std::string> keys{first};
    for (int i = 1; i < count; ++i) {
        if (auto next = LocalDay::dayKey(i, first, calendar)) keys.push_back(std::move(*next));
    }
    return keys;
}

std::string dayKeyAt(int offset, const std::string& today, const Calendar& calendar) {
    return LocalDay::dayKey(offset, today, calendar).value_or(today);
}

std::vector<std::string> keysOf(PopoverGlance::Period period, int offset, Instant now, const Calendar& calendar) {
    const std::string today = LocalDay::dayKey(now, calendar);
    switch (period) {
        case PopoverGlance::Period::day:
            return {dayKeyAt(offset, today, calendar)};
        case PopoverGlance::Period::week:
            return weekKeys(dayKeyAt(7 * offset, today, calendar), calendar);
        case PopoverGlance::Period::month:
            return monthKeys(calendar.adding(Calendar::Field::month, offset, now).value_or(now), calendar);
    }
    return {};
}

std::string clockRange(int64_t start, int64_t end, const Calendar& calendar) {
    return PopoverGlance::format(instantFromUnixSeconds(static_cast<double>(start)), "HH:mm", calendar) + "\u2013" +
           PopoverGlance::format(instantFromUnixSeconds(static_cast<double>(end)), "HH:mm", calendar);
}

// Presence and away segments in time order; overlapping spans become their union.
std::vector<PopoverGlance::Segment> segmentsOf(const std::vector<ActiveSpan>& sorted, std::optional<int64_t> now) {
    std::vector<PopoverGlance::Segment> segments;
    std::optional<int64_t> cursor;
    for (const ActiveSpan& span : sorted) {
        if (span.start >= span.end) continue;
        if (!cursor) {
            segments.push_back({span.start, span.end, false});
            cursor = span.end;
            continue;
        }
        if (*cursor < span.start) segments.push_back({*cursor, span.start, true});
        const int64_t from = std::max(span.start, *cursor);
        if (from < span.end) segments.push_back({from, span.end, false});
        cursor = std::max(*cursor, span.end);
    }
    if (cursor && now && *now - *cursor > 60) segments.push_back({*cursor, *now, true});
    return segments;
}

template <typename Item>
std::optional<Item> itemAt(const std::vector<Item>& items, const DayAxis& axis, double x) {
    if (!(x >= 0)) x = 0;
    if (x > 1) x = 1;
    const int64_t span = std::max<int64_t>(axis.end - axis.start, 1);
    const int64_t instant = axis.start + static_cast<int64_t>(std::trunc(x * static_cast<double>(span)));
    for (const Item& item : items) {
        if (item.start <= instant && instant < item.end) return item;
    }
    return std::nullopt;
}

int yearOf(Instant instant, const Calendar& calendar) { return calendar.components(instant).year; }

PopoverGlance::Day buildDay(const std::map<std::string, PopoverDay>& days, Instant now, int offset,
                            PopoverGlance::Stepping stepping, const Calendar& calendar) {
    const std::string today = LocalDay::dayKey(now, calendar);
    PopoverGlance::Day glance;
    glance.dayKey = dayKeyAt(offset, today, calendar);
    glance.stepping = stepping;
    const PopoverDay& day = dayOf(days, glance.dayKey);
    if (glance.dayKey == today) glance.now = unixSeconds(now);

    const LocalDay::Range bounds =
        LocalDay::range(glance.dayKey, calendar).value_or(LocalDay::range(now, calendar));
    std::vector<ActiveSpan> sorted = day.spans;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ActiveSpan& a, const ActiveSpan& b) { return a.start < b.start; });

    if (sorted.empty()) {
        if (auto hours = day.hours(calendar)) {
            for (size_t i = 0; i < hours->size(); ++i) {
                const int64_t minutes = (*hours)[i];
                if (minutes <= 0) continue;
                // Placed by offset from the day's start, also across a clock change.
                const int64_t start = bounds.start + 3600 * static_cast<int64_t>(i);
                if (start >= bounds.end) break;
                glance.blocks.push_back({start, std::min(start + 3600, bounds.end), minutes,
                                         stepOf(static_cast<double>(minutes) / 60.0)});
            }
        }
    }

    std::optional<int64_t> first;
    if (!sorted.empty()) {
        first = sorted.front().start;
    } else if (!glance.blocks.empty()) {
        first = glance.blocks.front().start;
    }
    std::optional<int64_t> last = glance.now;
    if (!glance.now) {
        if (!sorted.empty()) {
            int64_t latest = sorted.front().end;
            for (const ActiveSpan& span : sorted) latest = std::max(latest, span.end);
            last = latest;
        } else if (!glance.blocks.empty()) {
            last = glance.blocks.back().end;
        }
    }
    glance.axis = DayAxis::make(bounds.start, bounds.end, first, last);

    if (offset == 0) {
        glance.title = "Today";
    } else if (offset == -1) {
        glance.title = "Yesterday";
    } else if (auto date = LocalDay::date(glance.dayKey, calendar)) {
        const bool thisYear = yearOf(*date, calendar) == yearOf(now, calendar);
        glance.title = PopoverGlance::format(*date, thisYear ? "EEE d MMM" : "EEE d MMM yyyy", calendar);
    } else {
        glance.title = glance.dayKey;
    }
    glance.minutes = day.minutes();
    glance.segments = segmentsOf(sorted, glance.now);
    return glance;
}

std::string weekTitle(const std::string& firstKey, const std::string& lastKey, int offset, Instant now,
                      const Calendar& calendar) {
    if (offset == 0) return "This week";
    if (offset == -1) return "Last week";
    const auto first = LocalDay::date(firstKey, calendar);
    const auto last = LocalDay::date(lastKey, calendar);
    if (!first || !last) return firstKey + " \u2013 " + lastKey;
    const Calendar::Components from = calendar.components(*first);
    const Calendar::Components to = calendar.components(*last);
    if (from.year != to.year) {
        return PopoverGlance::format(*first, "d MMM yyyy", calendar) + " \u2013 " +
               PopoverGlance::format(*last, "d MMM yyyy", calendar);
    }
    const std::string lastPattern = to.year != yearOf(now, calendar) ? "d MMM yyyy" : "d MMM";
    if (from.month != to.month) {
        return PopoverGlance::format(*first, "d MMM", calendar) + " \u2013 " +
               PopoverGlance::format(*last, lastPattern, calendar);
    }
    return PopoverGlance::format(*first, "d", calendar) + "\u2013" + PopoverGlance::format(*last, lastPattern, calendar);
}

HistoryRange rangeOf(int offset, HistoryRangePreset current, HistoryRangePreset previous, const std::string& first,
                     const std::string& last) {
    if (offset == 0) return HistoryRange(current);
    if (offset == -1) return HistoryRange(previous);
    return HistoryRange(HistoryRangePreset::custom, first, last);
}

PopoverGlance::Week buildWeek(const std::map<std::string, PopoverDay>& days, Instant now, int offset,
                              PopoverGlance::Stepping stepping, const Calendar& calendar) {
    static const char* const labels[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const std::string today = LocalDay::dayKey(now, calendar);
    const std::vector<std::string> keys = keysOf(PopoverGlance::Period::week, offset, now, calendar);

    std::vector<std::optional<std::vector<int64_t>>> hoursByKey(keys.size());
    int firstColumn = 7, lastColumn = 21;
    for (size_t p = 0; p < keys.size(); ++p) {
        if (keys[p] > today) continue;
        hoursByKey[p] = dayOf(days, keys[p]).hours(calendar);
        if (!hoursByKey[p]) continue;
        const std::vector<int64_t>& hours = *hoursByKey[p];
        for (size_t h = 0; h < hours.size(); ++h) {
            if (hours[h] > 0) {
                firstColumn = std::min(firstColumn, static_cast<int>(h));
                break;
            }
        }
        for (size_t h = hours.size(); h-- > 0;) {
            if (hours[h] > 0) {
                lastColumn = std::max(lastColumn, static_cast<int>(h));
                break;
            }
        }
    }

    PopoverGlance::Week week;
    week.stepping = stepping;
    for (int h = firstColumn; h <= lastColumn; ++h) week.hours.push_back(h);
    // The clock's hour, so a day of 23 or 25 hours still marks the right column.
    const int currentHour = calendar.components(now).hour;

    for (size_t p = 0; p < keys.size(); ++p) {
        PopoverGlance::WeekRow row;
        row.dayKey = keys[p];
        row.label = labels[p % 7];
        row.isToday = keys[p] == today;
        row.isFuture = today < keys[p];
        row.minutes = row.isFuture ? 0 : dayOf(days, keys[p]).minutes();
        const auto& hours = hoursByKey[p];
        for (int h : week.hours) {
            const int64_t minutes =
                hours && static_cast<size_t>(h) < hours->size() ? (*hours)[static_cast<size_t>(h)] : 0;
            if (row.isFuture || (row.isToday && h > currentHour)) {
                row.cells.push_back(PopoverGlance::Cell::future());
            } else if (!hours) {
                row.cells.push_back(PopoverGlance::Cell::unknown());
            } else if (minutes < 1) {
                row.cells.push_back(PopoverGlance::Cell::quiet());
            } else {
                row.cells.push_back(PopoverGlance::Cell::step(stepOf(static_cast<double>(minutes) / 60.0)));
            }
            row.hourMinutes.push_back(row.isFuture ? 0 : minutes);
        }
        week.minutes += row.minutes;
        week.rows.push_back(std::move(row));
    }
    week.title = weekTitle(keys.front(), keys.back(), offset, now, calendar);
    week.range = rangeOf(offset, HistoryRangePreset::thisWeek, HistoryRangePreset::lastWeek, keys.front(), keys.back());
    return week;
}

PopoverGlance::Month buildMonth(const std::map<std::string, PopoverDay>& days, Instant now, int offset,
                                PopoverGlance::Stepping stepping, const Calendar& calendar) {
    const std::string today = LocalDay::dayKey(now, calendar);
    const std::vector<std::string> keys = keysOf(PopoverGlance::Period::month, offset, now, calendar);

    std::map<std::string, int64_t> minutesByKey;
    int64_t peak = 0;
    for (const std::string& key : keys) {
        if (key > today) continue;
        const int64_t minutes = dayOf(days, key).minutes();
        minutesByKey[key] = minutes;
        peak = std::max(peak, minutes);
    }
    const double divisor = static_cast<double>(std::max<int64_t>(peak, 1));

    std::vector<PopoverGlance::MonthDay> cells;
    if (!keys.empty()) {
        if (auto date = LocalDay::date(keys.front(), calendar)) {
            const int lead = (calendar.components(*date).weekday + 5) % 7;
            for (int i = 0; i < lead; ++i) {
                PopoverGlance::MonthDay filler;
                filler.id = "lead" + std::to_string(i);
                cells.push_back(std::move(filler));
            }
        }
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        PopoverGlance::MonthDay cell;
        cell.dayKey = keys[i];
        cell.day = static_cast<int>(i) + 1;
        cell.id = keys[i];
        cell.isToday = keys[i] == today;
        auto found = minutesByKey.find(keys[i]);
        if (found == minutesByKey.end()) {
            cell.cell = PopoverGlance::Cell::future();
        } else {
            cell.minutes = found->second;
            cell.cell = found->second < 1
                            ? PopoverGlance::Cell::quiet()
                            : PopoverGlance::Cell::step(stepOf(static_cast<double>(found->second) / divisor));
        }
        cells.push_back(std::move(cell));
    }
    while (cells.size() % 7 != 0) {
        PopoverGlance::MonthDay filler;
        filler.id = "trail" + std::to_string(cells.size());
        cells.push_back(std::move(filler));
    }

    PopoverGlance::Month month;
    month.stepping = stepping;
    for (size_t start = 0; start < cells.size(); start += 7) {
        PopoverGlance::MonthRow row;
        row.id = static_cast<int>(start / 7);
        row.days.assign(cells.begin() + static_cast<std::ptrdiff_t>(start),
                        cells.begin() + static_cast<std::ptrdiff_t>(start + 7));
        for (const PopoverGlance::MonthDay& day : row.days) {
            if (day.dayKey && *day.dayKey <= today) row.minutes = row.minutes.value_or(0) + day.minutes;
        }
        month.rows.push_back(std::move(row));
    }
    for (const auto& [key, minutes] : minutesByKey) month.minutes += minutes;

    const std::string firstKey = keys.empty() ? today : keys.front();
    const std::string lastKey = keys.empty() ? today : keys.back();
    const Instant titleDate = LocalDay::date(firstKey, calendar).value_or(now);
    month.title = PopoverGlance::format(
        titleDate, yearOf(titleDate, calendar) == yearOf(now, calendar) ? "LLLL" : "LLLL yyyy", calendar);
    month.range = rangeOf(offset, HistoryRangePreset::thisMonth, HistoryRangePreset::lastMonth, firstKey, lastKey);
    return month;
}

}  // namespace

int& PopoverGlance::Offsets::operator[](Period period) {
    switch (period) {
        case Period::day: return day;
        case Period::week: return week;
        case Period::month: return month;
    }
    return day;
}

int PopoverGlance::Offsets::operator[](Period period) const {
    switch (period) {
        case Period::day: return day;
        case Period::week: return week;
        case Period::month: return month;
    }
    return day;
}

std::optional<PopoverGlance::Segment> PopoverGlance::Day::segment(double x) const { return itemAt(segments, axis, x); }

std::optional<PopoverGlance::HourBlock> PopoverGlance::Day::block(double x) const { return itemAt(blocks, axis, x); }

bool PopoverGlance::isEmpty() const {
    const auto steps = [](const Stepping& s) { return s.canGoBack || s.canGoForward; };
    return day.minutes == 0 && week.minutes == 0 && month.minutes == 0 && !steps(day.stepping) &&
           !steps(week.stepping) && !steps(month.stepping);
}

std::string PopoverGlance::detail(const Segment& segment, const Calendar& calendar) {
    const int64_t seconds = segment.end - segment.start;
    const int64_t minutes = seconds < 60 ? 1 : seconds / 60;
    return clockRange(segment.start, segment.end, calendar) + separator + (segment.isAway ? std::string("away") : std::string("at the computer")) +
           separator + ActiveTimeFormatting::compact(minutes);
}

std::string PopoverGlance::detail(const HourBlock& block, const Calendar& calendar) {
    return clockRange(block.start, block.end, calendar) + separator + std::to_string(block.minutes) + " min";
}

std::string PopoverGlance::detail(const WeekRow& row, int hourIndex, const std::vector<int>& hours) {
    if (hourIndex < 0 || static_cast<size_t>(hourIndex) >= hours.size() ||
        static_cast<size_t>(hourIndex) >= row.hourMinutes.size()) {
        return "";
    }
    const auto index = static_cast<size_t>(hourIndex);
    return ActivityDetails::day(row.dayKey) + separator + ActiveTimeFormatting::hourRangeLabel(hours[index]) +
           separator + std::to_string(row.hourMinutes[index]) + " min";
}

std::string PopoverGlance::format(Instant instant, std::string_view pattern, const Calendar& calendar) {
    return calendar.format(instant, pattern);
}

std::vector<std::string> PopoverGlance::dayKeys(Instant now, const Offsets& offsets, const Calendar& calendar) {
    const std::string today = LocalDay::dayKey(now, calendar);
    std::set<std::string> keys;
    for (Period period : allPeriods) {
        for (std::string& key : keysOf(period, offsets[period], now, calendar)) {
            if (key <= today) keys.insert(std::move(key));
        }
    }
    return {keys.begin(), keys.end()};
}

PopoverGlance::Offsets PopoverGlance::step(const Offsets& offsets, Period period, int by,
                                           const std::optional<std::string>& earliestDay, Instant now,
                                           const Calendar& calendar) {
    const int current = offsets[period];
    const int next = std::min(current + by, 0);
    if (next == current) return offsets;
    if (next < current) {
        if (!earliestDay) return offsets;
        const std::vector<std::string> keys = keysOf(period, next, now, calendar);
        if (keys.empty() || keys.back() < *earliestDay) return offsets;
    }
    Offsets moved = offsets;
    moved[period] = next;
    return moved;
}

PopoverGlance PopoverGlance::build(const std::map<std::string, PopoverDay>& days,
                                   const std::optional<std::string>& earliestDay, Instant now, const Offsets& offsets,
                                   const Calendar& calendar) {
    const auto steppingOf = [&](Period period) {
        return Stepping{step(offsets, period, -1, earliestDay, now, calendar) != offsets, offsets[period] < 0};
    };
    PopoverGlance glance;
    glance.day = buildDay(days, now, offsets.day, steppingOf(Period::day), calendar);
    glance.week = buildWeek(days, now, offsets.week, steppingOf(Period::week), calendar);
    glance.month = buildMonth(days, now, offsets.month, steppingOf(Period::month), calendar);
    return glance;
}

}  // namespace morrowlake
