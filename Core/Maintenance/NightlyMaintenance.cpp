#include "Core/Maintenance/NightlyMaintenance.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <unordered_set>

#include "Core/Activity/ActivityHistoryStore.hpp"
#include "Core/Activity/DayResultStore.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/CaptureRules/DirectoryLabel.hpp"
#include "Core/CaptureRules/PathFilter.hpp"
#include "Core/CaptureRules/ThrowawayDirectories.hpp"
#include "Core/CaptureRules/ThrowawayMarker.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Days/DayStatsJob.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Maintenance/RetentionJob.hpp"
#include "Core/Places/DayPlacesJob.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Places/TransientArtifacts.hpp"

namespace morrowlake {

namespace {

constexpr std::string_view seedMarkerPrefix = "codex.seeded.";

void checkContinue(const NightlyMaintenance::ShouldContinue& shouldContinue) {
    if (shouldContinue && !shouldContinue()) throw CancellationError();
}

std::string parentFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

NightlyMaintenance::NightlyMaintenance(std::shared_ptr<RetentionJob> job, ActivityBackfill activityHistory,
                                       std::shared_ptr<DayStatsJob> statsJob, std::shared_ptr<DayPlacesJob> placesJob,
                                       std::shared_ptr<ChangeStore> changeStore,
                                       std::shared_ptr<AgentWorkStore> agentWork, ThrowawayFactory throwaway,
                                       bool sweepsTemporaryLocations, std::shared_ptr<CollectorStateStore> state,
                                       std::shared_ptr<const Clock> clock, Calendar calendar,
                                       RootAvailability::System system)
    : job_(std::move(job)),
      activityHistory_(std::move(activityHistory)),
      statsJob_(std::move(statsJob)),
      placesJob_(std::move(placesJob)),
      changeStore_(std::move(changeStore)),
      agentWork_(std::move(agentWork)),
      throwaway_(throwaway ? std::move(throwaway) : ThrowawayFactory(&ThrowawayDirectories::live)),
      sweepsTemporaryLocations_(sweepsTemporaryLocations),
      state_(std::move(state)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      system_(std::move(system)) {}

NightlyMaintenance::NightlyMaintenance(std::shared_ptr<Database> database, std::shared_ptr<EventStore> eventStore,
                                       std::shared_ptr<DayStore> dayStore, std::shared_ptr<CollectorStateStore> state,
                                       RetentionPolicy policy, bool sweepsTemporaryLocations,
                                       bool interpretationEnabled, std::shared_ptr<const Clock> clock,
                                       Calendar calendar)
    : NightlyMaintenance(nullptr, {}, nullptr, nullptr, nullptr, nullptr, {}, sweepsTemporaryLocations, state, clock,
                         calendar) {
    auto history = std::make_shared<ActivityHistoryStore>(database, eventStore, calendar_);
    activityHistory_ = [history, database, calendar = calendar_](Instant now, const ShouldContinue& shouldContinue) {
        history->backfill(now, shouldContinue);
        // Counted as the window counts roots, so its loads take what is stored here.
        DayResultStore::backfill(*database, now, RootAvailability::live(), calendar, {}, shouldContinue);
    };
    changeStore_ = std::make_shared<ChangeStore>(database, calendar_);
    agentWork_ = std::make_shared<AgentWorkStore>(database, calendar_);
    auto places = std::make_shared<DayPlacesStore>(database, clock_);
    job_ = std::make_shared<RetentionJob>(database, eventStore, dayStore, state_, changeStore_, agentWork_, places,
                                          std::move(policy), interpretationEnabled, true, clock_, vacuumIntervalDays);
    statsJob_ = std::make_shared<DayStatsJob>(eventStore, changeStore_, dayStore, clock_, calendar_, 20);
    // Roots on an unplugged volume keep counting, as everywhere places are built: a record
    // rebuilt without them would stay that way once the volume is back.
    placesJob_ = std::make_shared<DayPlacesJob>(eventStore, changeStore_, agentWork_, places, clock_, calendar_,
                                                PlaceRollup::Configuration::standard,
                                                RootAvailability::keepingUnmounted());
}

std::optional<MaintenanceReport> NightlyMaintenance::runIfNeeded(ShouldContinue shouldContinue) {
    std::lock_guard lock(operationMutex_);
    const Instant now = clock_->now();
    const std::string today = LocalDay::dayKey(now, calendar_);
    const std::optional<std::string> last = state_->string(CollectorStateKeys::maintenanceLastDay);
    if (!last || *last != today) return run(now, today, MaintenanceReport::Trigger::daily, shouldContinue);
    if (!job_->overBudget()) return std::nullopt;
    Log::retention().notice("Database over budget after today's purge; running retention again");
    return run(now, today, MaintenanceReport::Trigger::overBudget, shouldContinue);
}

std::optional<MaintenanceReport> NightlyMaintenance::runIfOverBudget() {
    std::lock_guard lock(operationMutex_);
    if (!job_->overBudget()) return std::nullopt;
    Log::retention().notice("Database over budget; running retention outside the daily pass");
    const Instant now = clock_->now();
    return run(now, LocalDay::dayKey(now, calendar_), MaintenanceReport::Trigger::overBudget, [] { return true; });
}

MaintenanceReport NightlyMaintenance::runNow(ShouldContinue shouldContinue) {
    std::lock_guard lock(operationMutex_);
    const Instant now = clock_->now();
    return run(now, LocalDay::dayKey(now, calendar_), MaintenanceReport::Trigger::manual, shouldContinue);
}

std::optional<std::string> NightlyMaintenance::lastRunDay() {
    return state_->string(CollectorStateKeys::maintenanceLastDay);
}

std::optional<MaintenanceReport> NightlyMaintenance::lastReport() const {
    std::lock_guard lock(reportMutex_);
    return lastReport_;
}

MaintenanceReport NightlyMaintenance::run(Instant now, const std::string& dayKey, MaintenanceReport::Trigger trigger,
                                          const ShouldContinue& shouldContinue) {
    checkContinue(shouldContinue);
    sweepCodexSeedMarkers();
    const std::shared_ptr<const MountTable> mounts = system_.mounts ? system_.mounts : MountTable::current();
    auto [vanishedRoots, vanishedRows] = sweepVanishedRoots(*mounts);
    auto [transientDirectories, transientRows] = sweepTransientArtifacts(*mounts);
    checkContinue(shouldContinue);
    bool backfillFailed = false;
    std::vector<std::string> statsDays = backfillStats(&backfillFailed);
    std::vector<std::string> placesDays = backfillPlaces(&backfillFailed);
    checkContinue(shouldContinue);
    if (activityHistory_) activityHistory_(now, shouldContinue);
    const RetentionJob::Report retention = job_->run(shouldContinue, !backfillFailed);

    MaintenanceReport report;
    report.ranAt = now;
    report.dayKey = dayKey;
    report.purgedDays = retention.purgedDays;
    report.purgedWithoutDigest = retention.purgedWithoutDigest;
    report.deletedEvents = retention.deletedEvents;
    report.deletedChanges = retention.deletedChanges;
    report.deletedAgentWork = retention.deletedAgentWork;
    report.statsDays = std::move(statsDays);
    report.placesDays = std::move(placesDays);
    report.vanishedRoots = vanishedRoots;
    report.deletedVanishedRows = vanishedRows;
    report.transientDirectories = std::move(transientDirectories);
    report.deletedTransientRows = transientRows;
    report.dbSizeBytes = retention.dbSizeBytes;
    report.overBudget = retention.overBudget;
    report.ranFullVacuum = retention.ranFullVacuum;
    report.trigger = trigger;
    {
        std::lock_guard lock(reportMutex_);
        lastReport_ = report;
    }

    state_->set(dayKey, CollectorStateKeys::maintenanceLastDay);
    try {
        state_->setJSON(vanishedRoots, CollectorStateKeys::fileVanishedRoots);
    } catch (...) {
        Log::retention().failure("Could not record the vanished folders", std::current_exception(), LogLevel::debug);
    }
    Log::retention().notice("Retention (%{public}s): %{public}s", {trigger.rawValue(), report.summary()});
    return report;
}

void NightlyMaintenance::sweepCodexSeedMarkers() {
    std::map<std::string, std::string> rows;
    try {
        rows = state_->all();
    } catch (...) {
        return;
    }
    for (const auto& [key, value] : rows) {
        if (!key.starts_with(seedMarkerPrefix)) continue;
        const std::string path = key.substr(seedMarkerPrefix.size());
        if (path.empty() || system_.fileManager->fileExists(path)) continue;
        try {
            state_->set(std::nullopt, key);
        } catch (...) {
        }
    }
}

std::pair<std::vector<std::string>, int64_t> NightlyMaintenance::sweepVanishedRoots(const MountTable& mounts) {
    if (!changeStore_) return {};
    std::vector<std::string> roots;
    try {
        roots = changeStore_->roots();
    } catch (...) {
        return {};
    }
    if (roots.empty()) return {};
    std::vector<std::string> kept;
    for (const std::string& root : VanishedRoots::vanished(roots, *system_.fileManager)) {
        if (VanishedRoots::isPurgeable(root, *system_.fileManager, &mounts)) kept.push_back(root);
    }
    int64_t total = 0;
    for (const std::string& root : kept) {
        try {
            total += changeStore_->deleteChangesForRoot(root);
        } catch (...) {
        }
        Log::retention().notice("%{private}s no longer exists; dropped its change rows", {root});
    }
    return {kept, total};
}

std::pair<std::vector<std::string>, int64_t> NightlyMaintenance::sweepTransientArtifacts(const MountTable& mounts) {
    if (!changeStore_) return {};
    auto readOrEmpty = [](auto read) -> std::vector<std::string> {
        try {
            return read();
        } catch (...) {
            return {};
        }
    };
    const std::vector<std::string> changePaths = readOrEmpty([&] { return changeStore_->absolutePaths(); });
    const std::vector<std::string> workdirs =
        agentWork_ ? readOrEmpty([&] { return agentWork_->workdirs(); }) : std::vector<std::string>{};
    const std::vector<std::string> roots = readOrEmpty([&] { return changeStore_->roots(); });
    if (changePaths.empty() && workdirs.empty()) return {};

    const Environment environment = system_.environment ? *system_.environment : processEnvironment();
    const std::string home = system_.home ? *system_.home : currentHomeDirectory();
    std::vector<std::string> normalizedRoots;
    for (const std::string& root : roots) normalizedRoots.push_back(DirectoryLabel::normalize(root) + "/");
    const std::shared_ptr<ThrowawayDirectories> throwaway = throwaway_();

    using Candidate = TransientArtifacts::Candidate;
    using Reason = TransientArtifacts::Reason;
    std::unordered_set<Candidate> candidates;
    auto consider = [&](const std::string& path) {
        if (std::optional<std::string> worktree = TransientArtifacts::worktreeDirectory(path)) {
            candidates.insert({*worktree, Reason::worktree});
        } else if (std::optional<std::string> runs = TransientArtifacts::runsContainer(path)) {
            candidates.insert({*runs, Reason::runs});
        } else if (sweepsTemporaryLocations_ && PathFilter::isTemporaryLocation(path, home, environment)) {
            candidates.insert({DirectoryLabel::normalize(path), Reason::temporary});
        } else {
            const std::string parent = parentFolder(path);
            for (const std::string& root : normalizedRoots) {
                if (!parent.starts_with(root)) continue;
                const std::string limit = root.size() > 1 ? root.substr(0, root.size() - 1) : root;
                if (std::optional<std::string> container = throwaway->container(parent, limit)) {
                    candidates.insert({*container, ThrowawayMarker::isMarked(*container) ? Reason::marker
                                                                                         : Reason::browserProfile});
                    break;
                }
            }
        }
    };
    for (const std::string& path : changePaths) consider(path);
    for (const std::string& path : workdirs) consider(path);

    std::vector<Candidate> kept;
    for (const Candidate& candidate : candidates) {
        if (TransientArtifacts::isPurgeable(candidate, *system_.fileManager, &mounts)) kept.push_back(candidate);
    }
    if (kept.empty()) return {};
    // By directory; a directory found for two reasons keeps a fixed order.
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> directories;
    for (const Candidate& candidate : kept) {
        if (directories.empty() || directories.back() != candidate.directory) directories.push_back(candidate.directory);
    }

    int64_t rows = 0;
    try {
        rows += changeStore_->deleteChangesUnderAbsolutePaths(directories);
    } catch (...) {
    }
    if (agentWork_) {
        try {
            rows += agentWork_->deleteWork(directories);
        } catch (...) {
        }
    }
    for (const Candidate& candidate : kept) {
        Log::retention().notice("%{private}s is a %{public}s artifact; dropped its rows",
                                {candidate.directory, TransientArtifacts::rawValue(candidate.reason)});
    }
    return {directories, rows};
}

std::vector<std::string> NightlyMaintenance::backfillStats(bool* failed, const std::optional<std::string>& before) {
    if (!statsJob_) return {};
    try {
        return before ? statsJob_->backfillBefore(*before) : statsJob_->backfill();
    } catch (...) {
        Log::retention().failure("Statistics backfill failed: %{private}s", std::current_exception());
        if (failed) *failed = true;
        return {};
    }
}

std::vector<std::string> NightlyMaintenance::backfillPlaces(bool* failed, const std::optional<std::string>& before) {
    if (!placesJob_) return {};
    try {
        return before ? placesJob_->backfillBefore(*before) : placesJob_->backfill();
    } catch (...) {
        Log::retention().failure("Places backfill failed: %{private}s", std::current_exception());
        if (failed) *failed = true;
        return {};
    }
}

void NightlyMaintenance::storeFinishedDays(ShouldContinue shouldContinue) {
    std::lock_guard lock(operationMutex_);
    const Instant now = clock_->now();
    const std::string today = LocalDay::dayKey(now, calendar_);
    if (finishedDaysStored_ == today) return;
    backfillStats(nullptr, today);
    backfillPlaces(nullptr, today);
    if (activityHistory_) {
        try {
            activityHistory_(now, shouldContinue);
        } catch (const CancellationError&) {
            return;
        } catch (...) {
            Log::retention().failure("Activity archive backfill failed", std::current_exception(), LogLevel::notice);
            return;
        }
    }
    finishedDaysStored_ = today;
}

ArtifactSweep NightlyMaintenance::sweepNow() {
    std::lock_guard lock(operationMutex_);
    sweepCodexSeedMarkers();
    const std::shared_ptr<const MountTable> mounts = system_.mounts ? system_.mounts : MountTable::current();
    auto [vanishedRoots, vanishedRows] = sweepVanishedRoots(*mounts);
    auto [transientDirectories, transientRows] = sweepTransientArtifacts(*mounts);
    ArtifactSweep sweep;
    sweep.vanishedRows = vanishedRows;
    sweep.transientRows = transientRows;
    if (vanishedRoots.empty() && transientDirectories.empty()) return sweep;
    sweep.vanishedRoots = std::move(vanishedRoots);
    sweep.transientDirectories = std::move(transientDirectories);
    sweep.rebuiltStatsDays = backfillStats();
    sweep.rebuiltPlacesDays = backfillPlaces();
    Log::retention().notice("Launch sweep: %{public}s", {sweep.summary()});
    return sweep;
}

}  // namespace morrowlake
