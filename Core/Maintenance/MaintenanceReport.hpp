#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Locale.hpp"

namespace morrowlake {

// The record of one completed maintenance pass, shown as one line (`summary`) and a few
// sentences for the user (`warnings`). A plain value; the retention fields are copied from
// RetentionJob::Report.
struct MaintenanceReport {
    // Why the pass ran; stored and logged as its raw value.
    struct Trigger {
        enum Value : uint8_t { daily, overBudget, manual };

        constexpr Trigger(Value value) : value(value) {}

        // Exactly "daily", "over_budget" or "manual".
        static std::optional<Trigger> fromRawValue(std::string_view raw);
        std::string_view rawValue() const;
        static const std::array<Trigger, 3>& allCases();

        friend constexpr bool operator==(Trigger, Trigger) = default;

        Value value;
    };

    Instant ranAt{};
    std::string dayKey;
    std::vector<std::string> purgedDays;
    std::vector<std::string> purgedWithoutDigest;
    int64_t deletedEvents = 0;
    int64_t deletedChanges = 0;
    int64_t deletedAgentWork = 0;  // agent work intervals trimmed, deleted or moved
    std::vector<std::string> statsDays;
    std::vector<std::string> placesDays;
    std::vector<std::string> vanishedRoots;
    int64_t deletedVanishedRows = 0;
    std::vector<std::string> transientDirectories;
    int64_t deletedTransientRows = 0;
    int64_t dbSizeBytes = 0;
    bool overBudget = false;
    bool ranFullVacuum = false;
    Trigger trigger = Trigger::daily;

    // The pieces that apply, joined with " · ": the size, what was purged (days, events, and
    // change rows and agent intervals when there were any) or "nothing to purge", then days without a digest, statistics, places, vanished folders, swept
    // folders, "full VACUUM" and "over budget".
    std::string summary(const Locale& locale = Locale::current()) const;
    // Over budget, then days purged without everything derived from them. The numbers in them
    // are the standard policy's, whatever policy the pass used.
    std::vector<std::string> warnings(const Locale& locale = Locale::current()) const;

    friend bool operator==(const MaintenanceReport&, const MaintenanceReport&) = default;
};

}  // namespace morrowlake
