#include "Core/Presentation/PopoverDay.hpp"

#include <algorithm>

namespace morrowlake {

std::vector<ActiveSpan> PopoverDay::mergedSpans() const {
    std::vector<ActiveSpan> sorted;
    sorted.reserve(spans.size());
    for (const ActiveSpan& span : spans) {
        if (span.end > span.start) sorted.push_back(span);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const ActiveSpan& a, const ActiveSpan& b) { return a.start < b.start; });
    std::vector<ActiveSpan> merged;
    for (const ActiveSpan& span : sorted) {
        if (!merged.empty() && span.start <= merged.back().end) {
            merged.back().end = std::max(merged.back().end, span.end);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

namespace {

int64_t minutesOf(const std::vector<ActiveSpan>& merged) {
    int64_t seconds = 0;
    for (const ActiveSpan& span : merged) seconds += span.seconds();
    return seconds / 60;
}

}  // namespace

int64_t PopoverDay::spanMinutes() const { return minutesOf(mergedSpans()); }

int64_t PopoverDay::minutes() const {
    const int64_t statsMinutes = stats ? stats->activeMinutes : 0;
    return std::max({spanMinutes(), statsMinutes, storedMinutes});
}

std::optional<std::vector<int64_t>> PopoverDay::hours(const Calendar& calendar) const {
    const int64_t statsMinutes = stats ? stats->activeMinutes : 0;
    const std::vector<ActiveSpan> merged = spans.empty() ? std::vector<ActiveSpan>{} : mergedSpans();
    const int64_t fromSpans = minutesOf(merged);
    if (!spans.empty() && fromSpans >= std::max(statsMinutes, storedMinutes)) {
        return DayStatsBuilder::minutesByHour(merged, calendar);
    }
    if (stats && stats->activeMinutesByHour.size() == 24 &&
        std::any_of(stats->activeMinutesByHour.begin(), stats->activeMinutesByHour.end(),
                    [](int64_t m) { return m > 0; })) {
        return stats->activeMinutesByHour;
    }
    if (std::max({fromSpans, statsMinutes, storedMinutes}) == 0) return std::vector<int64_t>(24, 0);
    return std::nullopt;
}

}  // namespace morrowlake
