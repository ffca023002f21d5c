#include "Core/Trackers/TimelineScale.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {

namespace {

using Component = TimelineScale::Component;
using UnitKind = TimelineScale::Unit::Kind;

struct Step {
    Component component;
    int amount;
    const char* label;
    UnitKind unit;
};

constexpr std::array<Step, 12> ladder{{
    {Component::hour, 1, "1 hour", UnitKind::hours},
    {Component::hour, 2, "2 hours", UnitKind::hours},
    {Component::hour, 4, "4 hours", UnitKind::hours},
    {Component::hour, 8, "8 hours", UnitKind::hours},
    {Component::day, 1, "1 day", UnitKind::days},
    {Component::day, 2, "2 days", UnitKind::days},
    {Component::day, 7, "1 week", UnitKind::days},
    {Component::day, 14, "2 weeks", UnitKind::days},
    {Component::month, 1, "1 month", UnitKind::months},
    {Component::month, 3, "3 months", UnitKind::months},
    {Component::year, 1, "1 year", UnitKind::years},
    {Component::year, 5, "5 years", UnitKind::years},
}};

Instant secondsInstant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

// The calendar's own arithmetic; an hour is always 3,600 seconds.
std::optional<Instant> advance(Instant cursor, const Step& step, const Calendar& calendar) {
    switch (step.component) {
        case Component::hour: return cursor + std::chrono::seconds(3600 * step.amount);
        case Component::day: return calendar.adding(Calendar::Field::day, step.amount, cursor);
        case Component::month: return calendar.adding(Calendar::Field::month, step.amount, cursor);
        case Component::year: return calendar.adding(Calendar::Field::year, step.amount, cursor);
    }
    return std::nullopt;
}

// The bins of one step, possibly one more than the cap (the caller rejects those).
std::vector<TimelineScale::Bin> binsOf(const Step& step, int64_t start, int64_t end, int cap, const Calendar& calendar) {
    std::vector<TimelineScale::Bin> bins;
    Instant cursor = TimelineScale::anchor(secondsInstant(start), step.component, step.amount, calendar);
    while (unixSeconds(cursor) < end && bins.size() <= size_t(cap)) {
        std::optional<Instant> next = advance(cursor, step, calendar);
        if (!next || *next <= cursor) break;
        const int64_t from = std::max(unixSeconds(cursor), start);
        const int64_t to = std::min(unixSeconds(*next), end);
        if (from < to) bins.push_back({from, to});
        cursor = *next;
    }
    return bins;
}

}  // namespace

int TimelineScale::cap(double width) {
    if (!std::isfinite(width) || width <= 0) return minimumCap;
    // Clamped as a double first: a huge width must not overflow the conversion.
    return static_cast<int>(std::clamp(width / pointsPerBin, double(minimumCap), double(maximumCap)));
}

Instant TimelineScale::anchor(Instant instant, Component component, int amount, const Calendar& calendar) {
    if (amount <= 0) return instant;
    switch (component) {
        case Component::year: {
            const int year = calendar.components(instant).year;
            return calendar.date(amount * (year / amount), 1, 1).value_or(instant);
        }
        case Component::month: {
            const Calendar::Components fields = calendar.components(instant);
            const int month = fields.month == 0 ? 1 : fields.month;
            return calendar.date(fields.year, amount * ((month - 1) / amount) + 1, 1).value_or(instant);
        }
        case Component::day: {
            if (amount % 7 != 0) return instant;
            Calendar iso = calendar;
            iso.firstWeekday = 2;
            iso.minimumDaysInFirstWeek = 4;
            const Calendar::Components fields = iso.components(instant);
            if (fields.weekOfYear == 0) return instant;
            return iso.dateOfWeek(fields.yearForWeekOfYear, fields.weekOfYear, 2).value_or(instant);
        }
        case Component::hour: return instant;
    }
    return instant;
}

TimelineScale TimelineScale::make(const RangeNavigation& range, double width, const Calendar& calendar) {
    const std::string first = range.firstDayKey(calendar);
    const std::string last = range.lastDayKey();
    const std::optional<int> days = LocalDay::dayCount(first, last, calendar);
    const std::optional<LocalDay::Range> firstDay = LocalDay::range(first, calendar);
    const std::optional<LocalDay::Range> lastDay = LocalDay::range(last, calendar);
    return make(firstDay ? firstDay->start : 0, lastDay ? lastDay->end : 0, !days || *days < 3, width, calendar);
}

TimelineScale TimelineScale::make(int64_t start, int64_t end, bool usesSwimlanes, double width,
                                  const Calendar& calendar) {
    TimelineScale scale;
    scale.usesSwimlanes = usesSwimlanes;
    if (start >= end) return scale;
    const int limit = cap(width);
    for (size_t i = 0; i < ladder.size(); ++i) {
        const Step& step = ladder[i];
        std::vector<Bin> bins = binsOf(step, start, end, limit, calendar);
        const bool fits = !bins.empty() && bins.size() <= size_t(limit) && bins.back().end == end;
        if (fits || i + 1 == ladder.size()) {
            scale.bins = std::move(bins);
            scale.label = step.label;
            scale.unit = {step.unit, step.amount};
            return scale;
        }
    }
    return scale;
}

}  // namespace morrowlake
