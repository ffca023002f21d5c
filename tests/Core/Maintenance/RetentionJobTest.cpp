#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Maintenance/RetentionJob.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventSource.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

using Keys = std::vector<std::string>;
using Configuration = RetentionPolicy::Configuration;

// 5 April 2025, noon in Berlin: sixty days back crosses the change to summer time.
const std::string retentionToday = "2025-04-05";

std::string retentionDay(int offset) { return *LocalDay::dayKey(-offset, retentionToday, berlin); }
LocalDay::Range range(int offset) { return *LocalDay::strictRange(retentionDay(offset), berlin); }

// The day keys of the offsets from `oldest` down to `newest`, oldest first, without `except`.
Keys retentionDays(int oldest, int newest, std::set<int> except = {}) {
    Keys keys;
    for (int offset = oldest; offset >= newest; --offset)
        if (!except.contains(offset)) keys.push_back(retentionDay(offset));
    return keys;
}

bool continueAlways() { return true; }

// An encrypted database on disk with today and the 60 days before it. Every day has activity
// events, change rows and all three derived records except:
//   20, 45, 46: statistics but no places record;
//   25: only a Wi-Fi row, with its activity archive; 50: only a Wi-Fi row, no archive;
//   26: only agent work, with places and archive but no statistics (it needs none).
// Agent work runs from 23:30 on day 15 to 00:30 on day 14.
struct RetentionWorld {
    testing::TemporaryDirectory folder;
    std::shared_ptr<Database> database = Database::open(folder / "morrowlake.sqlite", DatabaseKey::random());
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(*berlin.date(2025, 4, 5, 12, 0));
    std::shared_ptr<EventStore> events = std::make_shared<EventStore>(database, clock, berlin);
    std::shared_ptr<ChangeStore> changes = std::make_shared<ChangeStore>(database, berlin);
    std::shared_ptr<AgentWorkStore> agents = std::make_shared<AgentWorkStore>(database, berlin);
    std::shared_ptr<DayStore> dayStore = std::make_shared<DayStore>(database, clock);
    std::shared_ptr<CollectorStateStore> state = std::make_shared<CollectorStateStore>(database);

    struct Contents {
        int64_t events = 0;
        int64_t changes = 0;
    };
    std::map<std::string, Contents> contents;

    RetentionWorld() {
        const std::set<int> withoutPlaces{20, 45, 46};
        const std::string title(2000, 't');  // so that purged days free whole pages
        for (int offset = 0; offset <= 60; ++offset) {
            const std::string key = retentionDay(offset);
            const int64_t start = range(offset).start;
            if (offset == 25 || offset == 50) {
                events->insert(Event{{}, start + 8 * 3600, EventKind::wifi, "wifi", "home", R"({"ssid":"home"})",
                                     start + 9 * 3600, 120});
                contents[key] = {1, 0};
                if (offset == 25) derived("activity_days", key);
                continue;
            }
            if (offset == 26) {
                agents->record(AgentWork({}, "claude", "/home/me/proj", "s26", start + 10 * 3600, start + 11 * 3600,
                                         std::nullopt, 1));
                derived("day_places", key);
                derived("activity_days", key);
                continue;
            }
            events->insert(Event{{}, start + 9 * 3600, EventKind::session, EventSource::session, "active_start",
                                 R"({"reason":"launch"})", start + 9 * 3600, 1});
            events->insert(Event{{}, start + 9 * 3600 + 300, EventKind::window, "window", "com.example.editor",
                                 R"({"title":")" + title + R"("})", start + 9 * 3600 + 600, 30});
            for (int bucket = 0; bucket < 3; ++bucket)
                changes->record("/home/me/proj", "src/f" + std::to_string(bucket) + ".c",
                                start + 9 * 3600 + bucket * 900, false, 2, 0, 0, ChangeFlags());
            contents[key] = {2, 3};
            derived("days", key);
            if (!withoutPlaces.contains(offset)) derived("day_places", key);
            derived("activity_days", key);
        }
        agents->record(AgentWork({}, "codex", "/home/me/proj", "cross", range(15).end - 1800, range(14).start + 1800,
                                 std::nullopt, 1));
    }

    void derived(const std::string& table, const std::string& key) {
        database->write([&](Connection& db) {
            if (table == "days")
                db.execute("INSERT INTO days (date, status, stats_json) VALUES (?, 'pending', '{}')", {key});
            else if (table == "day_places")
                db.execute("INSERT INTO day_places (date, schema, places_json) VALUES (?, 3, '{}')", {key});
            else
                db.execute("INSERT INTO activity_days (date, records_json) VALUES (?, '[]')", {key});
        });
    }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    int64_t measuredSize() {
        database->truncateWriteAheadLog();
        return database->sizeBytes();
    }
    int64_t derivedRows() {
        return database->read([](Connection& db) {
            return *db.value<int64_t>("SELECT (SELECT COUNT(*) FROM days) + (SELECT COUNT(*) FROM day_places) + "
                                      "(SELECT COUNT(*) FROM activity_days)");
        });
    }
    // The days that still have events or change rows.
    Keys rawDays() {
        std::set<std::string> keys;
        for (const std::string& key : events->dayKeysWithAnyEvents()) keys.insert(key);
        for (const std::string& key : changes->dayKeysWithChanges()) keys.insert(key);
        return Keys(keys.begin(), keys.end());
    }

    RetentionJob job(Configuration configuration, bool usesDayPlaces = true, bool requiresActivityRecords = true,
                     bool interpretationEnabled = false) {
        auto places = usesDayPlaces ? std::make_shared<DayPlacesStore>(database, clock) : nullptr;
        return RetentionJob(database, events, dayStore, state, changes, agents, places,
                            RetentionPolicy(configuration, berlin), interpretationEnabled, requiresActivityRecords,
                            clock, 30);
    }
};

Keys without(const Keys& all, const Keys& removed) {
    Keys kept;
    for (const std::string& key : all)
        if (std::find(removed.begin(), removed.end(), key) == removed.end()) kept.push_back(key);
    return kept;
}

TEST(RetentionJobTest, PurgesEachOldDayAsThePolicyAllows) {
    struct Case {
        const char* name;
        int64_t budgetBelowStart;  // the budget is the start size minus this
        bool usesDayPlaces;
        bool requiresActivityRecords;
        bool interpretationEnabled;
        Keys purged;
        Keys withoutDigest;
        int64_t agentWork;
    };
    const Case cases[] = {
        // Day 20 waits for its places, 45 too (the fallback window keeps day D-45); 46 and 50 go
        // after 45 days with a warning; the context-only day 25 and the agent-only day 26 need
        // no statistics and go after 14 days.
        {"start size at the budget", 0, true, true, false, retentionDays(60, 15, {20, 45}), {retentionDay(50), retentionDay(46)}, 2},
        // Over budget for the whole run, however much the first days free.
        {"start size one byte over", 1, true, true, false, retentionDays(60, 8, {20, 45}), {retentionDay(50), retentionDay(46)}, 3},
        {"no places store, no archive needed", 0, false, false, false, retentionDays(60, 15), {}, 2},
        {"interpretation keeps unfinished days 45 days", 0, true, true, true, retentionDays(60, 46), retentionDays(60, 46), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RetentionWorld world;
        testing::ScopedLogRecording log;
        const Keys before = world.rawDays();
        const int64_t derivedBefore = world.derivedRows();
        world.state->set("over_budget", CollectorStateKeys::retentionWarning);
        const int64_t start = world.measuredSize();
        Configuration configuration;
        configuration.budgetBytes = start - c.budgetBelowStart;

        RetentionJob job =
            world.job(configuration, c.usesDayPlaces, c.requiresActivityRecords, c.interpretationEnabled);
        EXPECT_EQ(job.overBudget(), c.budgetBelowStart > 0);

        const RetentionJob::Report report = job.run(continueAlways);

        EXPECT_EQ(report.purgedDays, c.purged);
        EXPECT_EQ(report.purgedWithoutDigest, c.withoutDigest);
        int64_t events = 0, changes = 0;
        for (const std::string& key : c.purged) {
            events += world.contents[key].events;
            changes += world.contents[key].changes;
        }
        EXPECT_EQ(report.deletedEvents, events);
        EXPECT_EQ(report.deletedChanges, changes);
        EXPECT_EQ(report.deletedAgentWork, c.agentWork);
        EXPECT_EQ(world.rawDays(), without(before, c.purged));
        EXPECT_EQ(world.derivedRows(), derivedBefore);  // derived records are never touched

        EXPECT_EQ(report.ranIncrementalVacuum, !c.purged.empty());
        EXPECT_TRUE(report.ranFullVacuum);  // no earlier vacuum is recorded
        EXPECT_EQ(report.dbSizeBytes, world.measuredSize());
        EXPECT_LT(report.dbSizeBytes, start);
        EXPECT_FALSE(report.overBudget);  // the end size decides, not the start size
        EXPECT_FALSE(job.overBudget());
        EXPECT_EQ(world.state->integer(CollectorStateKeys::retentionLastVacuum), unixSeconds(world.clock->now()));
        EXPECT_FALSE(world.state->string(CollectorStateKeys::retentionWarning));

        Keys logged;
        for (const std::string& key : c.withoutDigest)
            logged.push_back("Purged " + key + " before everything derived from it was written");
        EXPECT_EQ(log.sink->messages(LogLevel::error), logged);
    }
}

TEST(RetentionJobTest, AgentWorkAcrossAPurgedDaysEdgeIsCutNotDeleted) {
    RetentionWorld world;
    world.job(Configuration::standard()).run(continueAlways);
    const std::vector<AgentWork> left = world.agents->work(retentionDay(14));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].sessionID, "cross");
    EXPECT_EQ(left[0].startTs, range(14).start);
    EXPECT_EQ(left[0].endTs, range(14).start + 1800);
}

TEST(RetentionJobTest, AFailingDayRollsBackAloneAndEndsTheRun) {
    RetentionWorld world;
    // Its events are deleted first; the change rows refuse, so the whole day must come back.
    world.sql("CREATE TRIGGER refuse_day BEFORE DELETE ON changes WHEN OLD.bucket_ts >= " +
              std::to_string(range(40).start) + " AND OLD.bucket_ts < " + std::to_string(range(40).end) +
              " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    world.state->set("over_budget", CollectorStateKeys::retentionWarning);
    const Keys before = world.rawDays();

    EXPECT_THROW(world.job(Configuration::standard()).run(continueAlways), DatabaseError);

    EXPECT_EQ(world.rawDays(), without(before, retentionDays(60, 41, {45})));
    EXPECT_EQ(world.events->events(retentionDay(40)).size(), 2u);
    EXPECT_EQ(world.changes->dayKeysWithChanges(retentionDay(40), retentionDay(40)), Keys{retentionDay(40)});
    EXPECT_FALSE(world.state->string(CollectorStateKeys::retentionLastVacuum));
    EXPECT_EQ(world.state->string(CollectorStateKeys::retentionWarning), "over_budget");
}

TEST(RetentionJobTest, CancellingKeepsWhatWasPurgedAndWritesNoState) {
    struct Case {
        const char* name;
        int answersTrue;  // calls of shouldContinue that answer true before the first false
        Keys purged;
    };
    const Case cases[] = {
        {"before the third day", 2, retentionDays(60, 59)},
        {"after the days", 61, retentionDays(60, 15, {20, 45})},  // 61 days were examined
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RetentionWorld world;
        world.state->set("over_budget", CollectorStateKeys::retentionWarning);
        const Keys before = world.rawDays();
        int calls = 0;
        EXPECT_THROW(world.job(Configuration::standard()).run([&] { return calls++ < c.answersTrue; }),
                     CancellationError);
        EXPECT_EQ(calls, c.answersTrue + 1);
        EXPECT_EQ(world.rawDays(), without(before, c.purged));
        EXPECT_FALSE(world.state->string(CollectorStateKeys::retentionLastVacuum));
        EXPECT_EQ(world.state->string(CollectorStateKeys::retentionWarning), "over_budget");
    }
}

TEST(RetentionJobTest, FullVacuumIsPacedByTheLastOne) {
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    const Instant now = *berlin.date(2025, 4, 5, 12, 0);
    const int64_t seconds = unixSeconds(now);
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool vacuums;
    };
    const Case cases[] = {
        {"never vacuumed", std::nullopt, true},
        {"not a decimal integer", "yesterday", true},
        {"exactly 30 days ago", std::to_string(seconds - 30 * 86400), true},
        {"one second short of 30 days", std::to_string(seconds - 30 * 86400 + 1), false},
        {"in the future", std::to_string(seconds + 3600), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto database = Database::openInMemory();
        auto clock = std::make_shared<FixedClock>(now);
        auto state = std::make_shared<CollectorStateStore>(database);
        state->set(c.stored, CollectorStateKeys::retentionLastVacuum);
        state->set("over_budget", CollectorStateKeys::retentionWarning);
        RetentionJob job(database, std::make_shared<EventStore>(database, clock, berlin),
                         std::make_shared<DayStore>(database, clock), state, nullptr, nullptr, nullptr,
                         RetentionPolicy(Configuration::standard(), berlin), false, false, clock, 30);

        const RetentionJob::Report report = job.run(continueAlways);

        RetentionJob::Report expected;
        expected.ranFullVacuum = c.vacuums;
        EXPECT_EQ(report, expected);  // an empty database: nothing purged, no incremental vacuum
        EXPECT_EQ(state->string(CollectorStateKeys::retentionLastVacuum),
                  c.vacuums ? std::optional<std::string>(std::to_string(seconds)) : c.stored);
        EXPECT_FALSE(state->string(CollectorStateKeys::retentionWarning));
        EXPECT_FALSE(job.overBudget());
    }
}

// A VACUUM in WAL mode leaves about the whole database in "-wal": measured there, a database
// under budget would read as over it.
TEST(RetentionJobTest, AFullVacuumKeepsADatabaseUnderBudgetUnderIt) {
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    testing::TemporaryDirectory folder;
    const std::filesystem::path file = folder / "morrowlake.sqlite";
    auto database = Database::open(file, DatabaseKey::random());
    auto clock = std::make_shared<FixedClock>(*berlin.date(2025, 4, 5, 12, 0));
    auto events = std::make_shared<EventStore>(database, clock, berlin);
    const std::string title(4000, 'w');
    database->write([&](Connection& db) {
        for (int i = 0; i < 1000; ++i)
            db.execute("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'window', 'window', 'k', ?)",
                       {range(1).start + i, title});
    });
    database->truncateWriteAheadLog();
    const int64_t start = database->sizeBytes();
    ASSERT_GT(start, 4'000'000);
    Configuration configuration;
    configuration.budgetBytes = start + start / 2;
    auto state = std::make_shared<CollectorStateStore>(database);
    RetentionJob job(database, events, std::make_shared<DayStore>(database, clock), state, nullptr, nullptr, nullptr,
                     RetentionPolicy(configuration, berlin), false, false, clock, 30);

    const RetentionJob::Report report = job.run(continueAlways);

    EXPECT_TRUE(report.ranFullVacuum);
    EXPECT_TRUE(report.purgedDays.empty());
    EXPECT_FALSE(report.overBudget);
    EXPECT_LE(report.dbSizeBytes, configuration.budgetBytes);
    EXPECT_EQ(std::filesystem::file_size(file.string() + "-wal"), 0u);
    EXPECT_FALSE(state->string(CollectorStateKeys::retentionWarning));
    EXPECT_FALSE(job.overBudget());
}

}  // namespace
}  // namespace morrowlake
