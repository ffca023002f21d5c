#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/Foundation/Clock.hpp"
#include "Core/Maintenance/RetentionPolicy.hpp"

namespace morrowlake {

class AgentWorkStore;
class ChangeStore;
class CollectorStateStore;
class Database;
class DayPlacesStore;
class DayStore;
class EventStore;

// Purges old raw rows (events, change buckets, agent work) one local day at a time, as far as
// the policy allows, then reclaims space and measures the database against its budget. Derived
// records (days, day_places, activity_days …) are never touched. Holds nothing that changes,
// so overBudget may run while a run is under way; callers start one run at a time.
class RetentionJob {
public:
    struct Report {
        std::vector<std::string> purgedDays;           // oldest first
        std::vector<std::string> purgedWithoutDigest;  // the purgedDays purged under the fallback window
        int64_t deletedEvents = 0;
        int64_t deletedChanges = 0;
        int64_t deletedAgentWork = 0;  // trimmed, deleted or moved
        bool ranIncrementalVacuum = false;
        bool ranFullVacuum = false;
        int64_t dbSizeBytes = 0;  // after the vacuum step
        bool overBudget = false;

        friend bool operator==(const Report&, const Report&) = default;
    };

    // Answers whether the run may go on; called between days, from the running thread.
    using ShouldContinue = std::function<bool()>;

    // `changeStore` and `agentWork` may be null: their rows are then neither listed nor
    // deleted. `dayPlaces` null: no places store is in use and every day counts as having its
    // places record.
    RetentionJob(std::shared_ptr<Database> database, std::shared_ptr<EventStore> eventStore,
                 std::shared_ptr<DayStore> dayStore, std::shared_ptr<CollectorStateStore> state,
                 std::shared_ptr<ChangeStore> changeStore, std::shared_ptr<AgentWorkStore> agentWork,
                 std::shared_ptr<DayPlacesStore> dayPlaces, RetentionPolicy policy, bool interpretationEnabled, bool requiresActivityRecords,
                 std::shared_ptr<const Clock> clock, int64_t vacuumIntervalDays);

    // Throws CancellationError when `shouldContinue` answers false (before a day or after the
    // days: what was purged stays purged, no vacuum, no new size, both state keys untouched),
    // and any store's error as it comes (a day's deletions roll back as a whole and end the
    // run; earlier days stay purged).
    // `derivedRecordsCurrent` false (a backfill before it failed): every day counts as lacking
    // its derived records, so only the policy's fallback window purges.
    Report run(const ShouldContinue& shouldContinue, bool derivedRecordsCurrent = true);
    // Measures the database now (its write-ahead log truncated first).
    bool overBudget();

    const RetentionPolicy& policy() const { return policy_; }

private:
    // The keys of the activity-day archive.
    std::set<std::string> storedActivityDays();
    bool shouldRunFullVacuum(Instant now);
    int64_t measuredSize();

    std::shared_ptr<Database> database_;
    std::shared_ptr<EventStore> eventStore_;
    std::shared_ptr<DayStore> dayStore_;
    std::shared_ptr<CollectorStateStore> state_;
    std::shared_ptr<ChangeStore> changeStore_;
    std::shared_ptr<AgentWorkStore> agentWork_;
    std::shared_ptr<DayPlacesStore> dayPlaces_;
    RetentionPolicy policy_;
    bool interpretationEnabled_;
    bool requiresActivityRecords_;
    std::shared_ptr<const Clock> clock_;
    int64_t vacuumIntervalDays_;
};

}  // namespace morrowlake
