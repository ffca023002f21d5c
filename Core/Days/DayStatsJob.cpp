#include "Core/Days/DayStatsJob.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <stdexcept>
#include <utility>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayRecordError.hpp"
#include "Core/Days/DayVersions.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

std::string dayKeyOf(int64_t ts, const Calendar& calendar) {
    return LocalDay::dayKey(Instant(std::chrono::seconds(ts)), calendar);
}

}  // namespace

DayStatsJob::DayStatsJob(std::shared_ptr<EventStore> eventStore, std::shared_ptr<ChangeStore> changeStore,
                         std::shared_ptr<DayStore> dayStore, std::shared_ptr<const Clock> clock, Calendar calendar,
                         int64_t pollSeconds)
    : eventStore_(std::move(eventStore)),
      changeStore_(std::move(changeStore)),
      dayStore_(std::move(dayStore)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      pollSeconds_(pollSeconds) {
    if (!eventStore_ || !dayStore_ || !clock_) throw std::invalid_argument("DayStatsJob needs its stores and clock");
    if (eventStore_->calendar() != calendar_ || (changeStore_ && changeStore_->calendar() != calendar_)) {
        throw std::invalid_argument("DayStatsJob needs stores that count days in its own calendar");
    }
}

std::optional<DayStats> DayStatsJob::write(std::string_view dayKey) {
    std::lock_guard lock(mutex_);
    return writeDay(dayKey);
}

std::optional<DayStats> DayStatsJob::writeDay(std::string_view dayKey) {
    if (!LocalDay::strictRange(dayKey, calendar_)) throw DayRecordError::invalidDayKey(dayKey);
    const std::vector<Event> events = eventStore_->events(dayKey);
    // Statistics written without the day's change rows would stand as current.
    const std::vector<ChangeRow> changes = changeStore_ ? changeStore_->changes(dayKey) : std::vector<ChangeRow>{};
    if (events.empty() && changes.empty()) return std::nullopt;

    const Instant now = clock_->now();
    std::optional<int64_t> heartbeat;
    try {
        heartbeat = eventStore_->sessionHeartbeat();
    } catch (const std::exception& error) {
        Log::retention().error("Heartbeat read failed, day statistics go without it: %{private}s", {error.what()});
    }
    DayStats stats = DayStatsBuilder::build(dayKey, events, changes, now, pollSeconds_, calendar_, heartbeat);
    dayStore_->setStats(stats, dayKey);
    return stats;
}

std::optional<std::pair<std::string, std::string>> DayStatsJob::rawDays() {
    std::optional<std::pair<int64_t, int64_t>> bounds = eventStore_->tsBounds(EventKindFilter::activity);
    if (changeStore_) {
        if (std::optional<std::pair<int64_t, int64_t>> buckets = changeStore_->bucketBounds()) {
            bounds = bounds ? std::pair{std::min(bounds->first, buckets->first), std::max(bounds->second, buckets->second)}
                            : *buckets;
        }
    }
    if (!bounds) return std::nullopt;
    return std::pair{dayKeyOf(bounds->first, calendar_), dayKeyOf(bounds->second, calendar_)};
}

std::vector<std::string> DayStatsJob::backfill() {
    std::lock_guard lock(mutex_);
    std::optional<std::pair<std::string, std::string>> days = rawDays();
    if (!days) return {};
    return backfillDays(days->first, days->second);
}

std::vector<std::string> DayStatsJob::backfillBefore(std::string_view dayKey) {
    std::lock_guard lock(mutex_);
    std::optional<std::string> last = LocalDay::strictRange(dayKey, calendar_) ? LocalDay::dayKey(-1, dayKey, calendar_)
                                                                                : std::nullopt;
    if (!last) throw DayRecordError::invalidDayKey(dayKey);
    std::optional<std::pair<std::string, std::string>> days = rawDays();
    if (!days || days->first > *last) return {};
    return backfillDays(days->first, std::min(days->second, *last));
}

std::vector<std::string> DayStatsJob::backfill(std::string_view fromDayKey, std::string_view toDayKey) {
    std::lock_guard lock(mutex_);
    for (std::string_view key : {fromDayKey, toDayKey}) {
        if (!LocalDay::strictRange(key, calendar_)) throw DayRecordError::invalidDayKey(key);
    }
    if (fromDayKey > toDayKey) return {};
    return backfillDays(std::string(fromDayKey), std::string(toDayKey));
}

std::vector<std::string> DayStatsJob::backfillDays(const std::string& fromDayKey, const std::string& toDayKey) {
    // From the day counters, not the rows: a pass with nothing to do reads no raw row.
    std::vector<std::string> days;
    if (std::optional<LocalDay::Range> span = LocalDay::strictRange(fromDayKey, toDayKey, calendar_)) {
        for (std::string key = fromDayKey; key <= toDayKey;) {
            days.push_back(key);
            std::optional<std::string> next = LocalDay::dayKey(1, key, calendar_);
            if (!next || *next <= key) break;
            key = *next;
        }
    }
    const std::map<std::string, DayVersion> versions = eventStore_->database()->read(
        [&](Connection& db) { return DayVersions::read(db, days, calendar_); });
    std::map<std::string, DayFingerprint> current;
    for (const auto& [key, version] : versions) {
        const DayFingerprint print = changeStore_ ? version.statistics() : version.activity;
        if (print.events > 0) current[key] = print;
    }
    if (current.empty()) return {};

    const std::map<std::string, DayStats> stored = dayStore_->stats(current.begin()->first, current.rbegin()->first);
    std::vector<std::string> written;
    std::exception_ptr firstFailure;
    for (const auto& [key, print] : current) {
        auto found = stored.find(key);
        if (found != stored.end() && found->second.fingerprint == print) continue;
        try {
            if (writeDay(key)) written.push_back(key);
        } catch (const std::exception& error) {
            // One bad day must not keep the later ones from their statistics before the purge.
            Log::retention().error("Day statistics for %{public}s not written: %{private}s", {key, error.what()});
            if (!firstFailure) firstFailure = std::current_exception();
        }
    }
    if (!written.empty()) {
        Log::retention().notice("Wrote day statistics for %{public}ld day(s) before the purge",
                                {static_cast<long>(written.size())});
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
    return written;
}

}  // namespace morrowlake
