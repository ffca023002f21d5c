#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Days/DayDigest.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Settings/RetentionPolicyConfiguration.hpp"

namespace morrowlake {

// How many days one local day's raw rows (events, change buckets, agent work) stay before
// the retention job purges them. A pure value: it reads and writes nothing. It takes any four
// numbers (Settings::retentionPolicy clamps the user's), but no number makes it purge today
// or a day it cannot place: a cutoff it cannot compute purges nothing.
struct RetentionPolicy {
    using Configuration = RetentionPolicyConfiguration;

    // What is stored of the records derived from a day (each flag also true when the day
    // needs no such record).
    struct DerivedState {
        bool hasStats = false;
        bool hasPlaces = false;
        bool hasActivity = false;

        bool isComplete() const { return hasStats && hasPlaces && hasActivity; }
        static constexpr DerivedState complete() { return {true, true, true}; }
        static constexpr DerivedState none() { return {false, false, false}; }

        friend bool operator==(const DerivedState&, const DerivedState&) = default;
    };

    RetentionPolicy(Configuration configuration, Calendar calendar)
        : configuration(configuration), calendar(std::move(calendar)) {}

    Configuration configuration;
    Calendar calendar;

    bool isOverBudget(int64_t sizeBytes) const { return sizeBytes > configuration.budgetBytes; }

    // The first row that matches: derived records missing, or interpretation on and the day
    // not done: maxRetentionDaysWithoutDigest (the budget never shortens it); over budget:
    // rawRetentionDaysOverBudget; else rawRetentionDays.
    int64_t retentionDays(DayStatus status, DerivedState derived, bool interpretationEnabled,
                          int64_t dbSizeBytes) const;
    // The start of the oldest local day that keeps its rows: today's midnight moved back by the
    // retention days in calendar days, never later than today's midnight (a count below 0
    // counts as 0). None, so nothing is purged, when the count does not fit an int or the
    // calendar cannot give the date.
    std::optional<Instant> cutoff(DayStatus status, DerivedState derived, bool interpretationEnabled,
                                  int64_t dbSizeBytes, Instant now) const;
    // The day starts strictly before its cutoff. A key that gives no date is kept.
    bool shouldPurge(std::string_view dayKey, DayStatus status, DerivedState derived, bool interpretationEnabled,
                     int64_t dbSizeBytes, Instant now) const;
    // Purged under the fallback window: before everything derived from it was stored (or, with
    // interpretation on, before its record was done).
    bool purgesWithWarning(std::string_view dayKey, DayStatus status, DerivedState derived,
                           bool interpretationEnabled, int64_t dbSizeBytes, Instant now) const;

    friend bool operator==(const RetentionPolicy&, const RetentionPolicy&) = default;

private:
    static bool usesFallbackWindow(DayStatus status, DerivedState derived, bool interpretationEnabled);
};

}  // namespace morrowlake
