#include "Core/Presentation/TimelineAxis.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "Core/Events/Trim.hpp"
#include "Core/Presentation/ActivityDetails.hpp"

namespace morrowlake {

namespace {

Instant instantOf(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

std::vector<int64_t> multiplesOf(std::initializer_list<int64_t> candidates, int64_t n) {
    if (n < 2) n = 1;
    std::vector<int64_t> steps;
    for (int64_t step : candidates) {
        if (step % n == 0) steps.push_back(step);
    }
    return steps;
}

bool sameDay(const Calendar::Components& a, const Calendar::Components& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

TimelineAxis::TimelineAxis(const TimelineScale& scale, const Calendar& calendar) {
    using Kind = TimelineScale::Unit::Kind;
    const auto& bins = scale.bins;
    const int64_t n = scale.unit.count;
    marks.reserve(bins.size());
    switch (scale.unit.kind) {
        case Kind::hours: {
            const auto major = ActivityDetails::formatter("EEE d MMM", calendar);
            const auto minor = ActivityDetails::formatter("HH:mm", calendar);
            const bool spansDays = !bins.empty() && !sameDay(calendar.components(instantOf(bins.front().start)),
                                                             calendar.components(instantOf(bins.back().end - 1)));
            std::optional<Calendar::Components> previous;
            for (const auto& bin : bins) {
                const auto components = calendar.components(instantOf(bin.start));
                const bool isMajor = spansDays && (!previous || !sameDay(components, *previous));
                marks.push_back({isMajor ? major.string(bin.start) : minor.string(bin.start), isMajor, components.hour});
                previous = components;
            }
            steps = multiplesOf({1, 2, 3, 4, 6, 8, 12, 24}, n);
            break;
        }
        case Kind::days: {
            const auto format = ActivityDetails::formatter("d MMM", calendar);
            for (size_t i = 0; i < bins.size(); ++i) {
                marks.push_back({format.string(bins[i].start), false, static_cast<int64_t>(i)});
            }
            for (int64_t step = 1; step <= std::max<int64_t>(1, static_cast<int64_t>(bins.size())); ++step) {
                steps.push_back(step);
            }
            break;
        }
        case Kind::months: {
            const auto format = ActivityDetails::formatter("MMM yyyy", calendar);
            for (const auto& bin : bins) {
                const auto components = calendar.components(instantOf(bin.start));
                // A calendar that gives no fields counts as year 0, month 1.
                const int64_t month = components.month == 0 ? 1 : components.month;
                marks.push_back({format.string(bin.start), false, int64_t{components.year} * 12 + month - 1});
            }
            steps = multiplesOf({1, 2, 3, 6, 12}, n);
            break;
        }
        case Kind::years: {
            const auto format = ActivityDetails::formatter("yyyy", calendar);
            for (const auto& bin : bins) {
                marks.push_back({format.string(bin.start), false, calendar.components(instantOf(bin.start)).year});
            }
            steps = multiplesOf({1, 2, 5, 10, 20, 50}, n);
            break;
        }
    }
}

bool TimelineAxis::fits(const std::vector<int64_t>& indices, double column) const {
    for (size_t i = 1; i < indices.size(); ++i) {
        const int64_t a = indices[i - 1];
        const int64_t b = indices[i];
        const double needed =
            static_cast<double>(Trim::characterCount(marks[static_cast<size_t>(a)].label)) * pointsPerCharacter +
            labelPadding;
        if (column * static_cast<double>(b - a) < needed) return false;
    }
    return true;
}

std::vector<TimelineAxis::Tick> TimelineAxis::ticks(double width) const {
    if (marks.empty() || !(width > 0)) return {};
    const double column = width / static_cast<double>(marks.size());
    std::vector<int64_t> list(marks.size());
    for (size_t i = 0; i < marks.size(); ++i) list[i] = static_cast<int64_t>(i);

    for (int64_t step : steps) {
        std::vector<int64_t> kept;
        for (size_t i = 0; i < marks.size(); ++i) {
            if (marks[i].isMajor || marks[i].slot % step == 0) kept.push_back(static_cast<int64_t>(i));
        }
        list = std::move(kept);
        if (fits(list, column)) break;
    }
    if (!fits(list, column)) {
        const std::vector<int64_t> base = list;
        const size_t last = std::max<size_t>(2, base.size());
        for (size_t k = 2; k <= last; ++k) {
            std::vector<int64_t> thinned;
            for (size_t i = 0; i < base.size(); i += k) thinned.push_back(base[i]);
            list = std::move(thinned);
            if (fits(list, column)) break;
        }
    }
    if (list.size() > 1) {
        const int64_t i = list.back();
        const double labelWidth =
            static_cast<double>(Trim::characterCount(marks[static_cast<size_t>(i)].label)) * pointsPerCharacter;
        if (width < column * static_cast<double>(i) + labelWidth) list.pop_back();
    }
    std::vector<Tick> ticks;
    ticks.reserve(list.size());
    for (int64_t i : list) {
        const Mark& mark = marks[static_cast<size_t>(i)];
        ticks.push_back({i, mark.label, mark.isMajor});
    }
    return ticks;
}

int64_t TimelinePointer::timestamp(double fraction, int64_t from, int64_t to) {
    if (!std::isfinite(fraction) || fraction < 0) fraction = 0;
    fraction = std::min(fraction, 1.0);
    const int64_t span = std::max<int64_t>(to - from, 0);
    return from + static_cast<int64_t>(std::floor(fraction * static_cast<double>(span)));
}

std::string TimelinePointer::label(int64_t timestamp, const Calendar& calendar) {
    const auto components = calendar.components(instantOf(timestamp));
    const std::string zone = ActivityDetails::zoneName(timestamp, calendar);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "At pointer: %02d:%02d · ", components.hour, components.minute);
    return buffer + zone;
}

std::string TimelinePointer::hourLabel(int hour, double fraction) {
    const int64_t minute = std::min<int64_t>(timestamp(fraction, 0, 60), 59);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "At pointer: %02d:%02lld · local time", hour, static_cast<long long>(minute));
    return buffer;
}

double TimelineRowLayout::unclampedCellWidth() const {
    const double gaps = gap * static_cast<double>(std::max<int64_t>(count - 1, 0));
    return (width - gaps) / static_cast<double>(std::max<int64_t>(count, 1));
}

double TimelineRowLayout::cellWidth() const { return std::max(unclampedCellWidth(), 0.0); }

double TimelineRowLayout::origin(int64_t index) const { return static_cast<double>(index) * (gap + cellWidth()); }

std::optional<int64_t> TimelineRowLayout::index(double x) const {
    if (!std::isfinite(x) || x < 0 || !(x < width)) return std::nullopt;
    const double cell = unclampedCellWidth();
    if (!(cell > 0)) return std::nullopt;
    const double pitch = gap + cell;
    const double quotient = std::trunc(x / pitch);
    if (quotient >= static_cast<double>(count)) return std::nullopt;
    const auto i = static_cast<int64_t>(quotient);
    if (x - pitch * static_cast<double>(i) < cell) return i;
    return std::nullopt;
}

}  // namespace morrowlake
