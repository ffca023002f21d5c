#include "Core/Maintenance/NightlyMaintenance.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/CaptureRules/ThrowawayDirectories.hpp"
#include "Core/CaptureRules/ThrowawayMarker.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStatsJob.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventSource.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Maintenance/RetentionJob.hpp"
#include "Core/Places/DayPlacesJob.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Support/NonTemporaryDirectory.hpp"
#include "Support/QueryPlan.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using Keys = std::vector<std::string>;
using Trigger = MaintenanceReport::Trigger;

const std::string today = "2025-04-05";

std::string day(int offset) { return *LocalDay::dayKey(-offset, today, berlin); }
int64_t dayStart(int offset) { return LocalDay::strictRange(day(offset), berlin)->start; }

void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// An encrypted database and a real folder tree. `activityDays` is what the stand-in for the
// activity archive wrote: every day with rows, as the real one would.
struct World {
    testing::TemporaryDirectory folder;
    // Watched folders must lie outside the temporary locations, which the sweep empties.
    testing::NonTemporaryDirectory tree;
    fs::path code = tree.path() / "code";
    std::shared_ptr<Database> database = Database::open(folder / "morrowlake.sqlite", DatabaseKey::random());
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(*berlin.date(2025, 4, 5, 12, 0));
    std::shared_ptr<EventStore> events = std::make_shared<EventStore>(database, clock, berlin);
    std::shared_ptr<ChangeStore> changes = std::make_shared<ChangeStore>(database, berlin);
    std::shared_ptr<AgentWorkStore> agents = std::make_shared<AgentWorkStore>(database, berlin);
    std::shared_ptr<DayStore> dayStore = std::make_shared<DayStore>(database, clock);
    std::shared_ptr<CollectorStateStore> state = std::make_shared<CollectorStateStore>(database);
    std::shared_ptr<DayPlacesStore> places = std::make_shared<DayPlacesStore>(database, clock);
    std::shared_ptr<const MountTable> mounts =
        std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/home/me");
    int activityCalls = 0;

    World() { fs::create_directories(code); }

    // Today and the `days` days before it, each with a session, a window and a change row.
    void seedDays(int days) {
        for (int offset = 0; offset <= days; ++offset) {
            const int64_t start = dayStart(offset) + 9 * 3600;
            events->insert(Event{{}, start, EventKind::session, EventSource::session, "active_start",
                                 R"({"reason":"launch"})", start, 1});
            events->insert(Event{{}, start + 60, EventKind::window, "window", "com.example.editor",
                                 R"({"title":"main.c"})", start + 1800, 30});
            changes->record(code.string(), "src/main.c", start + 300, false, 2, 0, 0, ChangeFlags());
        }
    }

    std::shared_ptr<RetentionJob> job(RetentionPolicy::Configuration configuration = {}) {
        return std::make_shared<RetentionJob>(database, events, dayStore, state, changes, agents, places,
                                              RetentionPolicy(configuration, berlin), false, true, clock,
                                              NightlyMaintenance::vacuumIntervalDays);
    }

    NightlyMaintenance maintenance(RetentionPolicy::Configuration configuration = {}, bool withStores = true,
                                   bool sweepsTemporaryLocations = true) {
        auto statsJob = std::make_shared<DayStatsJob>(events, changes, dayStore, clock, berlin);
        auto placesJob = std::make_shared<DayPlacesJob>(events, changes, agents, places, clock, berlin);
        RootAvailability::System system;
        system.mounts = mounts;
        system.home = "/home/me";
        system.environment = Environment{};
        return NightlyMaintenance(
            job(configuration),
            [this](Instant, const NightlyMaintenance::ShouldContinue& shouldContinue) {
                ++activityCalls;
                if (!shouldContinue()) throw CancellationError();
                database->write([](Connection& db) {
                    db.execute("INSERT OR REPLACE INTO activity_days (date, records_json) "
                               "SELECT DISTINCT date, '[]' FROM days");
                });
            },
            statsJob, placesJob, withStores ? changes : nullptr, withStores ? agents : nullptr, {}, sweepsTemporaryLocations, state,
            clock, berlin, system);
    }

    int64_t count(const std::string& sql) {
        return database->read([&](Connection& db) { return *db.value<int64_t>(sql); });
    }
    Keys rawDays() {
        std::set<std::string> keys;
        for (const std::string& key : events->dayKeysWithAnyEvents()) keys.insert(key);
        for (const std::string& key : changes->dayKeysWithChanges()) keys.insert(key);
        return Keys(keys.begin(), keys.end());
    }
    int64_t measuredSize() {
        database->truncateWriteAheadLog();
        return database->sizeBytes();
    }
};

// The days from `oldest` to `newest` days back, oldest first.
Keys days(int oldest, int newest) {
    Keys keys;
    for (int offset = oldest; offset >= newest; --offset) keys.push_back(day(offset));
    return keys;
}

TEST(NightlyMaintenanceTest, OncePerDayThenOnlyWhileOverBudget) {
    World world;
    world.seedDays(20);
    testing::ScopedLogRecording log;

    NightlyMaintenance maintenance = world.maintenance();
    EXPECT_EQ(maintenance.lastRunDay(), std::nullopt);
    EXPECT_EQ(maintenance.lastReport(), std::nullopt);

    std::optional<MaintenanceReport> first = maintenance.runIfNeeded([] { return true; });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->trigger, Trigger::daily);
    EXPECT_EQ(first->dayKey, today);
    EXPECT_EQ(first->statsDays, days(20, 0));
    EXPECT_EQ(first->placesDays, days(20, 0));
    // Derived records first, so the days past 14 could go.
    EXPECT_EQ(first->purgedDays, days(20, 15));
    EXPECT_EQ(world.rawDays(), days(14, 0));
    EXPECT_EQ(maintenance.lastRunDay(), today);
    EXPECT_EQ(maintenance.lastReport(), first);
    EXPECT_EQ(world.activityCalls, 1);
    EXPECT_EQ(world.state->string(CollectorStateKeys::fileVanishedRoots), "[]");
    EXPECT_NE(std::find(log.sink->formats().begin(), log.sink->formats().end(), "Retention (%{public}s): %{public}s"),
              log.sink->formats().end());

    // Same day: at the budget nothing runs, one byte over runs again.
    RetentionPolicy::Configuration configuration;
    configuration.budgetBytes = world.measuredSize();
    EXPECT_EQ(world.maintenance(configuration).runIfNeeded([] { return true; }), std::nullopt);
    configuration.budgetBytes -= 1;
    NightlyMaintenance overBudget = world.maintenance(configuration);
    std::optional<MaintenanceReport> again = overBudget.runIfNeeded([] { return true; });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->trigger, Trigger::overBudget);
    EXPECT_EQ(again->purgedDays, days(14, 8));
    const std::vector<std::string> messages = log.sink->messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Database over budget after today's purge; running retention again"),
              messages.end());
    RetentionPolicy::Configuration tiny;
    tiny.budgetBytes = 0;
    EXPECT_EQ(world.maintenance(tiny).runIfOverBudget()->trigger, Trigger::overBudget);

    // A stored day that is not today's key runs the daily pass; manual always runs.
    world.state->set("2025-04-04", CollectorStateKeys::maintenanceLastDay);
    EXPECT_EQ(world.maintenance().runIfNeeded([] { return true; })->trigger, Trigger::daily);
    EXPECT_EQ(world.maintenance().runNow([] { return true; }).trigger, Trigger::manual);
    EXPECT_EQ(world.maintenance().runIfOverBudget(), std::nullopt);
}

TEST(NightlyMaintenanceTest, TheWiredPassArchivesFinishedDaysSoRetentionPurgesPastFourteen) {
    World world;
    world.seedDays(50);
    NightlyMaintenance maintenance(world.database, world.events, world.dayStore, world.state,
                                   RetentionPolicy({}, berlin), false, false, world.clock, berlin);
    const MaintenanceReport report = maintenance.runNow([] { return true; });
    // Without the archive retention would keep every day up to 45 back.
    EXPECT_EQ(report.purgedDays, days(50, 15));
    EXPECT_EQ(world.rawDays(), days(14, 0));
    EXPECT_EQ(world.count("SELECT COUNT(*) FROM activity_days WHERE fingerprint LIKE 'a2:%'"), 50);
    EXPECT_EQ(world.count("SELECT COUNT(*) FROM activity_days WHERE date = '" + today + "'"), 0);
}

// The step soon after a day ends stores every finished day's records, none of today's, and
// purges nothing; a step with nothing to store (the next start of the day) reads counters and
// stored records, never a day's raw rows.
TEST(NightlyMaintenanceTest, StoringFinishedDaysWritesTheirRecordsAndWithNothingToStoreReadsNoRawRows) {
    auto database = Database::openInMemory();
    auto clock = std::make_shared<FixedClock>(*berlin.date(2025, 4, 5, 12, 0));
    auto events = std::make_shared<EventStore>(database, clock, berlin);
    ChangeStore changes(database, berlin);
    for (int offset = 0; offset <= 3; ++offset) {
        const int64_t start = dayStart(offset) + 9 * 3600;
        events->insert(Event{{}, start, EventKind::session, EventSource::session, "active_start", R"({"reason":"launch"})",
                             start, 1});
        events->insert(Event{{}, start + 60, EventKind::window, "window", "com.example.editor",
                             R"({"app":"Editor","title":"main.c"})", start + 1800, 30});
        changes.record("/nonexistent/code", "src/main.c", start + 300, false, 2, 0, 0, ChangeFlags());
    }
    auto started = [&] {
        return std::make_shared<NightlyMaintenance>(database, events, std::make_shared<DayStore>(database, clock),
                                                    std::make_shared<CollectorStateStore>(database),
                                                    RetentionPolicy({}, berlin), false, false, clock, berlin);
    };
    auto count = [&](const std::string& sql) { return database->read([&](Connection& db) { return *db.value<int64_t>(sql); }); };
    started()->storeFinishedDays({});
    EXPECT_EQ(count("SELECT COUNT(*) FROM activity_days WHERE stamp IS NOT NULL AND date < '" + today + "'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM days WHERE stats_json IS NOT NULL AND date < '" + today + "'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM day_places WHERE date < '" + today + "'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM days WHERE stats_json IS NOT NULL AND date >= '" + today + "'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM day_places WHERE date >= '" + today + "'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 8);

    testing::StatementLog log(*database);
    const int64_t written = count("SELECT total_changes()");
    started()->storeFinishedDays({});
    EXPECT_EQ(count("SELECT total_changes()"), written);
    ASSERT_FALSE(log.statements().empty());
    for (const std::string& statement : log.statements()) {
        const bool raw = statement.find("FROM events") != std::string::npos ||
                         statement.find("FROM changes") != std::string::npos;
        if (!raw) continue;
        // Only the first and last moments, found in the index, and the rows after the seal, which
        // no counter holds yet: never the rows of a day.
        const bool bound = statement.find("MIN(") != std::string::npos || statement.find("MAX(") != std::string::npos;
        EXPECT_TRUE(bound || statement.find("< ?") == std::string::npos) << statement;
    }
}

TEST(NightlyMaintenanceTest, CancelledAtTheSecondCheckWritesNoDay) {
    World world;
    world.seedDays(20);
    world.state->set("2025-04-01", CollectorStateKeys::maintenanceLastDay);
    NightlyMaintenance maintenance = world.maintenance();
    int calls = 0;
    EXPECT_THROW(maintenance.runIfNeeded([&] { return ++calls < 2; }), CancellationError);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(world.count("SELECT COUNT(*) FROM days"), 0);
    EXPECT_EQ(world.count("SELECT COUNT(*) FROM day_places"), 0);
    EXPECT_EQ(world.activityCalls, 0);
    EXPECT_EQ(world.rawDays(), days(20, 0));
    EXPECT_EQ(maintenance.lastRunDay(), "2025-04-01");
    EXPECT_EQ(maintenance.lastReport(), std::nullopt);

    // Stopped inside the archive step: the same error, nothing recorded as done.
    calls = 0;
    EXPECT_THROW(maintenance.runNow([&] { return ++calls < 4; }), CancellationError);
    EXPECT_EQ(world.activityCalls, 1);
    EXPECT_EQ(maintenance.lastRunDay(), "2025-04-01");
}

TEST(NightlyMaintenanceTest, FailedPlacesBackfillPurgesOnlyPastTheFallbackWindow) {
    World world;
    world.seedDays(50);
    // An earlier pass that kept everything wrote every day's records.
    RetentionPolicy::Configuration keepAll;
    keepAll.rawRetentionDays = 60;
    keepAll.maxRetentionDaysWithoutDigest = 60;
    EXPECT_EQ(world.maintenance(keepAll).runNow([] { return true; }).purgedDays, Keys{});
    // New rows make every stored places record stale, and rebuilding them fails.
    world.seedDays(50);
    world.database->write([](Connection& db) {
        db.execute("CREATE TRIGGER no_places BEFORE INSERT ON day_places BEGIN SELECT RAISE(ABORT, 'full'); END");
        db.execute("CREATE TRIGGER no_places_update BEFORE UPDATE ON day_places BEGIN SELECT RAISE(ABORT, 'full'); END");
    });
    testing::ScopedLogRecording log;
    const MaintenanceReport report = world.maintenance().runNow([] { return true; });
    EXPECT_EQ(report.placesDays, Keys{});
    EXPECT_EQ(report.statsDays, days(50, 0));
    // A stale record is no record: only the days past 45 go, each with its warning.
    EXPECT_EQ(report.purgedDays, days(50, 46));
    EXPECT_EQ(report.purgedWithoutDigest, days(50, 46));
    EXPECT_EQ(world.rawDays(), days(45, 0));
    const std::vector<std::string> errors = log.sink->formats(LogLevel::error);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Places backfill failed: %{private}s"), errors.end());
}

TEST(NightlyMaintenanceTest, WithoutStoresNothingIsSweptButEverythingElseRuns) {
    World world;
    world.seedDays(20);
    fs::remove_all(world.code);
    const MaintenanceReport report = world.maintenance({}, false).runNow([] { return true; });
    EXPECT_EQ(report.vanishedRoots, Keys{});
    EXPECT_EQ(report.transientDirectories, Keys{});
    EXPECT_EQ(report.statsDays, days(20, 0));
    EXPECT_EQ(report.purgedDays, days(20, 15));
}

TEST(NightlyMaintenanceTest, VanishedRootsGoOnlyWhenTheirVolumeIsThere) {
    World world;
    const std::string volumeRoot = "/media/me/TestVolume/photos";
    const fs::path gone = world.tree.path() / "gone";
    fs::create_directories(gone);
    const fs::path loop = world.tree.path() / "loop";
    fs::create_directory_symlink(loop, loop);  // stat fails with ELOOP: not proof it is gone
    const int64_t at = dayStart(1) + 3600;
    for (const std::string& root : {world.code.string(), gone.string(), volumeRoot, (loop / "sub").string()})
        world.changes->record(root, "a.txt", at, false, 1, 0, 0, ChangeFlags());
    fs::remove_all(gone);
    testing::ScopedLogRecording log;

    ArtifactSweep sweep = world.maintenance().sweepNow();
    EXPECT_EQ(sweep.vanishedRoots, Keys{gone.string()});
    EXPECT_EQ(sweep.vanishedRows, 1);
    EXPECT_EQ(sweep.rebuiltStatsDays, Keys{day(1)});
    EXPECT_EQ(sweep.summary(), "1 row(s) of 1 folder(s) that are gone · rebuilt 1 day(s) of places");
    EXPECT_EQ(world.changes->roots().size(), 3u);
    EXPECT_EQ(log.sink->messages().back(), "Launch sweep: " + sweep.summary());
    // The launch sweep records no day.
    EXPECT_EQ(world.state->string(CollectorStateKeys::maintenanceLastDay), std::nullopt);

    // Once the volume is mounted and the folder is still missing, its rows go.
    world.mounts = std::make_shared<MountTable>(
        std::vector<MountTable::Mount>{{"/", "ext4"}, {"/media/me/TestVolume", "vfat"}}, "/home/me");
    const MaintenanceReport report = world.maintenance().runNow([] { return true; });
    EXPECT_EQ(report.vanishedRoots, Keys{volumeRoot});
    EXPECT_EQ(world.state->string(CollectorStateKeys::fileVanishedRoots), R"(["/media/me/TestVolume/photos"])");
    Keys roots = world.changes->roots();
    std::sort(roots.begin(), roots.end());
    EXPECT_EQ(roots, (Keys{world.code.string(), (loop / "sub").string()}));

    // Nothing left to find: no line, and the summary says so.
    const size_t lines = log.sink->messages().size();
    ArtifactSweep nothing = world.maintenance().sweepNow();
    EXPECT_TRUE(nothing.isEmpty());
    EXPECT_EQ(nothing.summary(), "nothing to sweep");
    EXPECT_EQ(log.sink->messages().size(), lines);
}

TEST(NightlyMaintenanceTest, TransientArtifactsAndTheirReasons) {
    World world;
    const fs::path worktree = world.code / "repo/.claude/worktrees/feature";
    const fs::path scratch = world.code / "scratch";
    const fs::path profile = world.code / "browser/Default";
    touch(worktree / "src/a.c");
    touch(scratch / ThrowawayMarker::fileName);
    touch(profile / "Local State");
    touch(world.code / ThrowawayMarker::fileName);  // in the root itself: not a candidate
    const int64_t at = dayStart(1) + 3600;
    const std::string root = world.code.string();
    for (const char* path : {"repo/.claude/worktrees/feature/src/a.c", "scratch/notes.txt", "browser/Default/Cookies",
                             "top.txt"})
        world.changes->record(root, path, at, false, 1, 0, 0, ChangeFlags());
    world.agents->record(AgentWork({}, "claude", (scratch / "job").string(), "s1", at, at + 600, std::nullopt, 1));

    ArtifactSweep sweep = world.maintenance().sweepNow();
    EXPECT_EQ(sweep.transientDirectories, (Keys{profile.string(), scratch.string()}));
    EXPECT_EQ(sweep.transientRows, 3);  // two change rows, one agent interval
    EXPECT_EQ(world.count("SELECT COUNT(*) FROM changes"), 2);
    EXPECT_EQ(world.count("SELECT COUNT(*) FROM agent_work"), 0);

    // The worktree goes once it is gone.
    fs::remove_all(world.code / "repo/.claude/worktrees/feature");
    testing::ScopedLogRecording log;
    sweep = world.maintenance().sweepNow();
    EXPECT_EQ(sweep.transientDirectories, Keys{worktree.string()});
    EXPECT_EQ(log.sink->messages().front(), "<private> is a worktree artifact; dropped its rows");
    EXPECT_EQ(world.count("SELECT COUNT(*) FROM changes"), 1);  // top.txt stays
}

TEST(NightlyMaintenanceTest, TemporaryLocationsAreSweptOnlyWhenAsked) {
    World world;
    const std::string root = (world.folder / "scratch").string();  // below the temporary folder
    fs::create_directories(root);
    world.changes->record(root, "a.txt", dayStart(1) + 3600, false, 1, 0, 0, ChangeFlags());
    EXPECT_TRUE(world.maintenance({}, true, false).sweepNow().isEmpty());
    const ArtifactSweep sweep = world.maintenance({}, true, true).sweepNow();
    EXPECT_EQ(sweep.transientDirectories, Keys{root + "/a.txt"});
    EXPECT_EQ(world.count("SELECT COUNT(*) FROM changes"), 0);
}

TEST(NightlyMaintenanceTest, AMarkerRemovedBetweenPassesStopsTheSweep) {
    World world;
    const fs::path scratch = world.code / "scratch";
    touch(scratch / ThrowawayMarker::fileName);
    const int64_t at = dayStart(1) + 3600;
    world.changes->record(world.code.string(), "scratch/a.txt", at, false, 1, 0, 0, ChangeFlags());
    NightlyMaintenance maintenance = world.maintenance();
    EXPECT_EQ(maintenance.sweepNow().transientDirectories, Keys{scratch.string()});

    fs::remove(scratch / ThrowawayMarker::fileName);
    world.changes->record(world.code.string(), "scratch/b.txt", at, false, 1, 0, 0, ChangeFlags());
    EXPECT_TRUE(maintenance.sweepNow().isEmpty());
    EXPECT_EQ(world.count("SELECT COUNT(*) FROM changes"), 1);
}

TEST(NightlyMaintenanceTest, SeedMarkersOfDeletedFoldersGo) {
    World world;
    const fs::path kept = world.tree.path() / "sessions";
    fs::create_directories(kept);
    world.state->set("1", "codex.seeded.");
    world.state->set("2", "codex.seeded." + kept.string());
    world.state->set("3", "codex.seeded." + (world.tree.path() / "deleted").string());
    world.maintenance().sweepNow();
    EXPECT_EQ(world.state->string("codex.seeded."), "1");
    EXPECT_EQ(world.state->string("codex.seeded." + kept.string()), "2");
    EXPECT_EQ(world.state->string("codex.seeded." + (world.tree.path() / "deleted").string()), std::nullopt);
}

}  // namespace
}  // namespace morrowlake
