#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Maintenance/ArtifactSweep.hpp"
#include "Core/Maintenance/MaintenanceReport.hpp"
#include "Core/Maintenance/MaintenanceScheduler.hpp"
#include "Core/Maintenance/RetentionPolicy.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

class AgentWorkStore;
class ChangeStore;
class CollectorStateStore;
class Database;
class DayPlacesJob;
class DayStatsJob;
class DayStore;
class EventStore;
class RetentionJob;
class ThrowawayDirectories;

// The maintenance pass: sweeps rows of folders that no longer count, makes sure every day's
// derived records exist, and only then lets retention purge old raw rows, so no day loses its
// raw rows before what is derived from them is written. Runs at most once per local day, and
// again that day only while the database is over its budget. Operations block and run one at
// a time; lastReport may be read meanwhile.
class NightlyMaintenance final : public MaintenancePass {
public:
    using ShouldContinue = MaintenancePass::ShouldContinue;
    // Archives finished days into activity_days; throws CancellationError once
    // `shouldContinue` answers false.
    using ActivityBackfill = std::function<void(Instant now, const ShouldContinue& shouldContinue)>;
    // A fresh prober per pass and sweep: a folder whose marker went must stop losing rows.
    using ThrowawayFactory = std::function<std::shared_ptr<ThrowawayDirectories>()>;

    static constexpr int64_t vacuumIntervalDays = 30;

    // Optional collaborators may be null (or empty): their step is skipped. `system` answers
    // the file-system questions of the sweeps (existence, mounts, home, environment).
    NightlyMaintenance(std::shared_ptr<RetentionJob> job, ActivityBackfill activityHistory,
                       std::shared_ptr<DayStatsJob> statsJob, std::shared_ptr<DayPlacesJob> placesJob,
                       std::shared_ptr<ChangeStore> changeStore, std::shared_ptr<AgentWorkStore> agentWork,
                       ThrowawayFactory throwaway, bool sweepsTemporaryLocations,
                       std::shared_ptr<CollectorStateStore> state, std::shared_ptr<const Clock> clock, Calendar calendar, RootAvailability::System system = {});

    // The application's and the command-line tool's wiring over one database.
    NightlyMaintenance(std::shared_ptr<Database> database, std::shared_ptr<EventStore> eventStore,
                       std::shared_ptr<DayStore> dayStore, std::shared_ptr<CollectorStateStore> state,
                       RetentionPolicy policy, bool sweepsTemporaryLocations, bool interpretationEnabled,
                       std::shared_ptr<const Clock> clock, Calendar calendar);

    // The automatic pass: `daily` when none completed today, `overBudget` when one did and the
    // database is over budget, else none. A failed read of the last day throws before anything runs.
    std::optional<MaintenanceReport> runIfNeeded(ShouldContinue shouldContinue) override;
    // An `overBudget` pass that is never cancelled, when the database is over budget.
    std::optional<MaintenanceReport> runIfOverBudget();
    MaintenanceReport runNow(ShouldContinue shouldContinue) override;
    // The stored "maintenance.last_day"; throws the state store's error.
    std::optional<std::string> lastRunDay() override;
    // The launch sweep: best effort throughout, never fails.
    ArtifactSweep sweepNow();
    // Once per local day (at start-up, and at the first chance after midnight): every
    // finished day's statistics, places and activity archive, as the daily pass writes them,
    // without its sweeps and purge, and nothing of today (at start-up that would derive a
    // whole heavy today beside the window's first load, for records stale at its next row). Reads only counters and stored fingerprints when every
    // record stands. Best effort: failures are logged; a cancelled step is taken again.
    void storeFinishedDays(ShouldContinue shouldContinue) override;
    std::optional<MaintenanceReport> lastReport() const;

private:
    MaintenanceReport run(Instant now, const std::string& dayKey, MaintenanceReport::Trigger trigger,
                          const ShouldContinue& shouldContinue);
    void sweepCodexSeedMarkers();
    // Both sweeps of one pass judge volumes by one reading of the mount table.
    std::pair<std::vector<std::string>, int64_t> sweepVanishedRoots(const MountTable& mounts);
    std::pair<std::vector<std::string>, int64_t> sweepTransientArtifacts(const MountTable& mounts);
    // No days when the job is absent or fails (logged; `failed` set). With `before`, only
    // the days before it.
    std::vector<std::string> backfillStats(bool* failed = nullptr, const std::optional<std::string>& before = std::nullopt);
    std::vector<std::string> backfillPlaces(bool* failed = nullptr, const std::optional<std::string>& before = std::nullopt);

    std::shared_ptr<RetentionJob> job_;
    ActivityBackfill activityHistory_;
    std::shared_ptr<DayStatsJob> statsJob_;
    std::shared_ptr<DayPlacesJob> placesJob_;
    std::shared_ptr<ChangeStore> changeStore_;
    std::shared_ptr<AgentWorkStore> agentWork_;
    ThrowawayFactory throwaway_;
    bool sweepsTemporaryLocations_;
    std::shared_ptr<CollectorStateStore> state_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    RootAvailability::System system_;

    std::mutex operationMutex_;  // one operation at a time
    std::optional<std::string> finishedDaysStored_;  // the day of the last complete step
    mutable std::mutex reportMutex_;
    std::optional<MaintenanceReport> lastReport_;
};

}  // namespace morrowlake
