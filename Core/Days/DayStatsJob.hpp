#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class ChangeStore;
class DayStore;
class EventStore;

// Keeps the stored day statistics current: a day is rewritten when its stored fingerprint
// is missing or differs from the one its raw rows give now (activity events and change
// rows; agent work is no part of it). Calls run one at a time and block; the stores'
// errors pass through. Days without raw rows keep what is stored.
class DayStatsJob {
public:
    // The stores must count days in this very calendar (std::invalid_argument otherwise):
    // two zones would make every day look stale. Without a change store, change rows count
    // neither in the fingerprints nor in the statistics.
    DayStatsJob(std::shared_ptr<EventStore> eventStore, std::shared_ptr<ChangeStore> changeStore,
                std::shared_ptr<DayStore> dayStore, std::shared_ptr<const Clock> clock, Calendar calendar,
                int64_t pollSeconds = DayStatsBuilder::defaultPollSeconds);

    // Builds and saves one day from its events and change rows; none, and nothing written,
    // when the day has neither. A failed read of either fails the call; a failed heartbeat
    // read counts as no heartbeat.
    std::optional<DayStats> write(std::string_view dayKey);
    // Every stale day from the earliest to the latest raw row, in ascending order; gives the
    // days written. A day that fails is logged and skipped; after the last day the first
    // failure is thrown.
    std::vector<std::string> backfill();
    // The same over the given days, both included.
    std::vector<std::string> backfill(std::string_view fromDayKey, std::string_view toDayKey);
    // The same as backfill(), the days before `dayKey` only (DayRecordError for a key that is
    // no day): a day still going on would be stale again at its next row.
    std::vector<std::string> backfillBefore(std::string_view dayKey);

private:
    std::optional<DayStats> writeDay(std::string_view dayKey);
    // The days from the earliest to the latest raw row; none without rows.
    std::optional<std::pair<std::string, std::string>> rawDays();
    std::vector<std::string> backfillDays(const std::string& fromDayKey, const std::string& toDayKey);

    std::shared_ptr<EventStore> eventStore_;
    std::shared_ptr<ChangeStore> changeStore_;
    std::shared_ptr<DayStore> dayStore_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    int64_t pollSeconds_;
    std::mutex mutex_;
};

}  // namespace morrowlake
