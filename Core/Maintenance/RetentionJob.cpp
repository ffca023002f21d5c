#include "Core/Maintenance/RetentionJob.hpp"

#include <utility>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/Signposts.hpp"

namespace morrowlake {

RetentionJob::RetentionJob(std::shared_ptr<Database> database, std::shared_ptr<EventStore> eventStore,
                           std::shared_ptr<DayStore> dayStore, std::shared_ptr<CollectorStateStore> state,
                           std::shared_ptr<ChangeStore> changeStore, std::shared_ptr<AgentWorkStore> agentWork,
                           std::shared_ptr<DayPlacesStore> dayPlaces, RetentionPolicy policy, bool interpretationEnabled,
                           bool requiresActivityRecords, std::shared_ptr<const Clock> clock,
                           int64_t vacuumIntervalDays)
    : database_(std::move(database)),
      eventStore_(std::move(eventStore)),
      dayStore_(std::move(dayStore)),
      state_(std::move(state)),
      changeStore_(std::move(changeStore)),
      agentWork_(std::move(agentWork)),
      dayPlaces_(std::move(dayPlaces)),
      policy_(std::move(policy)),
      interpretationEnabled_(interpretationEnabled),
      requiresActivityRecords_(requiresActivityRecords),
      clock_(std::move(clock)),
      vacuumIntervalDays_(vacuumIntervalDays) {}

RetentionJob::Report RetentionJob::run(const ShouldContinue& shouldContinue, bool derivedRecordsCurrent) {
    Signposter::Interval interval = Signposts::perf().beginInterval(Signposts::Name::retention);
    const Instant now = clock_->now();
    Report report;
    // The one size every day of the run is judged by, however much the run deletes.
    const int64_t startSize = measuredSize();

    // Statistics come from activity events and change rows only, places from those and agent
    // work: a day of nothing but Wi-Fi, device, power or VPN rows gets neither, so it must not
    // wait for them.
    std::set<std::string> candidates;
    std::set<std::string> needsStats;
    for (std::string& key : eventStore_->dayKeysWithAnyEvents()) candidates.insert(std::move(key));
    for (std::string& key : eventStore_->dayKeysWithEvents()) needsStats.insert(std::move(key));
    if (changeStore_) {
        for (const std::string& key : changeStore_->dayKeysWithChanges()) {
            candidates.insert(key);
            needsStats.insert(key);
        }
    }
    std::set<std::string> needsPlaces = needsStats;
    if (agentWork_) {
        for (const auto& [key, fingerprint] : agentWork_->fingerprintsByDay()) {
            candidates.insert(key);
            needsPlaces.insert(key);
        }
    }
    const std::vector<std::string> sorted(candidates.begin(), candidates.end());

    const std::map<std::string, DayStatus> statuses = dayStore_->statuses(sorted);
    const std::set<std::string> statsDays = dayStore_->dayKeysWithStats();
    const std::set<std::string> placesDays = dayPlaces_ ? dayPlaces_->storedDayKeys() : std::set<std::string>{};
    const std::set<std::string> activityDays =
        requiresActivityRecords_ ? storedActivityDays() : std::set<std::string>{};

    for (const std::string& dayKey : sorted) {
        if (!shouldContinue()) throw CancellationError();
        // A stored record only says one was written once; after a failed backfill it may be stale.
        const RetentionPolicy::DerivedState derived =
            derivedRecordsCurrent ? RetentionPolicy::DerivedState{
                                        statsDays.contains(dayKey) || !needsStats.contains(dayKey),
                                        !dayPlaces_ || placesDays.contains(dayKey) || !needsPlaces.contains(dayKey),
                                        !requiresActivityRecords_ || activityDays.contains(dayKey),
                                    }
                                  : RetentionPolicy::DerivedState{false, false, false};
        auto found = statuses.find(dayKey);
        const DayStatus status = found == statuses.end() ? DayStatus::pending : found->second;
        if (!policy_.shouldPurge(dayKey, status, derived, interpretationEnabled_, startSize, now)) continue;
        std::optional<LocalDay::Range> range = LocalDay::range(dayKey, eventStore_->calendar());
        if (!range) continue;

        struct Counts {
            int64_t events = 0;
            int64_t changes = 0;
            int64_t agentWork = 0;
        };
        const Counts counts = database_->write([&](Connection& db) {
            Counts deleted;
            deleted.events = EventStore::deleteEvents(db, range->start, range->end);
            if (changeStore_) deleted.changes = ChangeStore::deleteChanges(db, range->start, range->end);
            if (agentWork_) deleted.agentWork = AgentWorkStore::deleteWork(db, range->start, range->end);
            return deleted;
        });
        report.deletedEvents += counts.events;
        report.deletedChanges += counts.changes;
        report.deletedAgentWork += counts.agentWork;
        report.purgedDays.push_back(dayKey);
        if (policy_.purgesWithWarning(dayKey, status, derived, interpretationEnabled_, startSize, now)) {
            report.purgedWithoutDigest.push_back(dayKey);
            Log::retention().error("Purged %{public}s before everything derived from it was written", {dayKey});
        }
    }

    if (!report.purgedDays.empty()) {
        database_->incrementalVacuum();
        report.ranIncrementalVacuum = true;
    }

    if (!shouldContinue()) throw CancellationError();
    if (shouldRunFullVacuum(now)) {
        database_->vacuum();
        // A VACUUM leaves about the whole database in the write-ahead log.
        database_->truncateWriteAheadLog();
        state_->setInt(unixSeconds(now), CollectorStateKeys::retentionLastVacuum);
        report.ranFullVacuum = true;
    }

    report.dbSizeBytes = measuredSize();
    report.overBudget = policy_.isOverBudget(report.dbSizeBytes);
    state_->set(report.overBudget ? std::optional<std::string>("over_budget") : std::nullopt,
                CollectorStateKeys::retentionWarning);
    interval.end();
    return report;
}

bool RetentionJob::overBudget() { return policy_.isOverBudget(measuredSize()); }

int64_t RetentionJob::measuredSize() {
    // sizeBytes counts "-wal": pages already in the database file would count twice.
    database_->truncateWriteAheadLog();
    return database_->sizeBytes();
}

std::set<std::string> RetentionJob::storedActivityDays() {
    return database_->read([](Connection& db) {
        std::set<std::string> keys;
        db.forEach("SELECT date FROM activity_days", {}, [&](const Row& row) {
            if (std::optional<std::string> key = row.optional<std::string>(0)) keys.insert(std::move(*key));
        });
        return keys;
    });
}

bool RetentionJob::shouldRunFullVacuum(Instant now) {
    std::optional<int64_t> last = state_->integer(CollectorStateKeys::retentionLastVacuum);
    if (!last) return true;
    // A stored time in the future gives a negative elapsed time: not due until it has passed.
    const double elapsed = unixSecondsExact(now) - static_cast<double>(*last);
    return elapsed >= static_cast<double>(vacuumIntervalDays_) * 86400.0;
}

}  // namespace morrowlake
