#include "Core/Maintenance/RetentionPolicy.hpp"

#include <limits>

#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {

bool RetentionPolicy::usesFallbackWindow(DayStatus status, DerivedState derived, bool interpretationEnabled) {
    return !derived.isComplete() || (interpretationEnabled && status != DayStatus::done);
}

int64_t RetentionPolicy::retentionDays(DayStatus status, DerivedState derived, bool interpretationEnabled,
                                       int64_t dbSizeBytes) const {
    if (usesFallbackWindow(status, derived, interpretationEnabled)) return configuration.maxRetentionDaysWithoutDigest;
    if (isOverBudget(dbSizeBytes)) return configuration.rawRetentionDaysOverBudget;
    return configuration.rawRetentionDays;
}

std::optional<Instant> RetentionPolicy::cutoff(DayStatus status, DerivedState derived, bool interpretationEnabled,
                                               int64_t dbSizeBytes, Instant now) const {
    const int64_t days = retentionDays(status, derived, interpretationEnabled, dbSizeBytes);
    // Falling back to today's start here would purge every older day: a count we cannot use
    // keeps everything instead.
    if (days < std::numeric_limits<int>::min() || days > std::numeric_limits<int>::max()) return std::nullopt;
    std::optional<Instant> today = calendar.startOfDay(now);
    if (!today) return std::nullopt;
    if (days <= 0) return today;
    std::optional<Instant> moved = calendar.adding(Calendar::Field::day, -static_cast<int>(days), *today);
    if (!moved || *moved > *today) return std::nullopt;
    return moved;
}

bool RetentionPolicy::shouldPurge(std::string_view dayKey, DayStatus status, DerivedState derived,
                                  bool interpretationEnabled, int64_t dbSizeBytes, Instant now) const {
    std::optional<Instant> start = LocalDay::date(dayKey, calendar);
    if (!start) return false;
    std::optional<Instant> limit = cutoff(status, derived, interpretationEnabled, dbSizeBytes, now);
    return limit && *start < *limit;
}

bool RetentionPolicy::purgesWithWarning(std::string_view dayKey, DayStatus status, DerivedState derived,
                                        bool interpretationEnabled, int64_t dbSizeBytes, Instant now) const {
    return usesFallbackWindow(status, derived, interpretationEnabled) &&
           shouldPurge(dayKey, status, derived, interpretationEnabled, dbSizeBytes, now);
}

}  // namespace morrowlake
