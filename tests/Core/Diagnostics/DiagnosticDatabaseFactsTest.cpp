#include "Core/Diagnostics/DiagnosticDatabaseFacts.hpp"

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/DatabaseMigrations.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/TestTime.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace morrowlake {
namespace {

using namespace std::chrono;

int64_t local(int year, int month, int day, int hour = 0, int minute = 0) {
    return unixSeconds(*berlin.date(year, month, day, hour, minute));
}

// 2025-03-04 15:30 in Berlin.
const int64_t nowSeconds = local(2025, 3, 4, 15, 30);
const int64_t midnight = local(2025, 3, 4);

void insertEvent(Database& database, int64_t ts, const char* kind, std::optional<int64_t> lastTs = std::nullopt) {
    database.write([&](Connection& db) {
        db.execute("INSERT INTO events (ts, kind, source, last_ts) VALUES (?, ?, 'test', ?)", {ts, kind, lastTs});
    });
}

void insertChange(Database& database, int64_t bucket, const char* path = "a.txt") {
    database.write([&](Connection& db) {
        db.execute("INSERT INTO changes (bucket_ts, root, path) VALUES (?, '/r', ?)", {bucket, path});
    });
}

void setState(Database& database, const char* key, const DatabaseValue& value) {
    database.write([&](Connection& db) {
        db.execute("INSERT OR REPLACE INTO collector_state (key, value) VALUES (?, ?)", {key, value});
    });
}

DiagnosticDatabaseFacts load(Database& database) {
    return DiagnosticDatabaseFacts::load(database, at(nowSeconds), berlin);
}

TEST(DiagnosticDatabaseFactsTest, TableListsAreFixed) {
    EXPECT_EQ(DiagnosticDatabaseFacts::legacyTables(),
              (std::vector<std::string>{"threads", "thread_aliases", "thread_days", "weeks", "questions"}));
    EXPECT_EQ(DiagnosticDatabaseFacts::countedTables(),
              (std::vector<std::string>{"events", "changes", "agent_work", "day_places", "activity_days", "days",
                                        "collector_state", "access_log", "history_erased", "threads",
                                        "thread_aliases", "thread_days", "weeks", "questions"}));
    EXPECT_EQ(DiagnosticDatabaseFacts(), DiagnosticDatabaseFacts{});
    DiagnosticDatabaseFacts empty;
    EXPECT_EQ(empty.sizeBytes, 0);
    EXPECT_TRUE(empty.journalMode.empty() && empty.rows.empty() && !empty.heartbeat && !empty.oldestRawDay);
}

TEST(DiagnosticDatabaseFactsTest, FreshDatabaseHasZeroRowsAndNoDays) {
    std::shared_ptr<Database> database = Database::openInMemory();
    DiagnosticDatabaseFacts facts = load(*database);

    ASSERT_EQ(facts.rows.size(), 14u);
    for (const std::string& table : DiagnosticDatabaseFacts::countedTables()) EXPECT_EQ(facts.rows.at(table), 0) << table;
    EXPECT_EQ(facts.today, (std::map<std::string, int64_t>{{"events", 0}, {"changes", 0}, {"agent_work", 0}}));
    EXPECT_TRUE(facts.latest.empty());
    EXPECT_TRUE(facts.eventsByKind.empty());
    EXPECT_EQ(facts.oldestRawDay, std::nullopt);
    EXPECT_EQ(facts.oldestActivityDay, std::nullopt);
    EXPECT_EQ(facts.migrations, DatabaseMigrations::identifiers());
    EXPECT_EQ(facts.autoVacuum, 2);
    EXPECT_GT(facts.pageCount, 0);
    EXPECT_EQ(facts.pageSize, 4096);
    EXPECT_FALSE(facts.journalMode.empty());
    EXPECT_TRUE(facts.storedStatuses.empty());
    // Held in memory: no files.
    EXPECT_EQ(facts.sizeBytes, 0);
    EXPECT_EQ(facts.walBytes, 0);
}

TEST(DiagnosticDatabaseFactsTest, EarlierMigrationLevelLacksTheLaterTables) {
    testing::TemporaryDirectory folder;
    DatabaseOpenOptions options;
    options.migrationLimitForTesting = 2;
    std::shared_ptr<Database> database =
        Database::open(folder / "morrowlake.sqlite", DatabaseKey::random(), std::nullopt, options);
    insertEvent(*database, midnight + 60, "window");
    DiagnosticDatabaseFacts facts = load(*database);

    EXPECT_EQ(facts.migrations, (std::vector<std::string>{"v1_initial", "v2_day_stats"}));
    EXPECT_FALSE(facts.rows.count("access_log"));
    EXPECT_FALSE(facts.rows.count("changes"));
    EXPECT_FALSE(facts.rows.count("agent_work"));
    EXPECT_EQ(facts.rows.at("events"), 1);
    EXPECT_EQ(facts.rows.at("questions"), 0);
    EXPECT_EQ(facts.today, (std::map<std::string, int64_t>{{"events", 1}}));
    EXPECT_EQ(facts.oldestRawDay, "2025-03-04");
    EXPECT_EQ(facts.journalMode, "wal");
    // A keyed database answers the page size as text: still read as the number.
    EXPECT_EQ(facts.pageSize, 4096);
    EXPECT_GT(facts.pageCount, 0);
    EXPECT_EQ(facts.autoVacuum, 2);
    EXPECT_EQ(facts.sizeBytes, database->sizeBytes());
    EXPECT_GT(facts.sizeBytes, 0);
    std::error_code error;
    EXPECT_EQ(facts.walBytes,
              static_cast<int64_t>(std::filesystem::file_size(folder / "morrowlake.sqlite-wal", error)));
}

TEST(DiagnosticDatabaseFactsTest, AFailingStatementFailsTheWholeLoad) {
    // Before agent work gained last_ts, its newest-moment statement cannot run.
    testing::TemporaryDirectory folder;
    DatabaseOpenOptions options;
    options.migrationLimitForTesting = 5;
    std::shared_ptr<Database> database =
        Database::open(folder / "morrowlake.sqlite", DatabaseKey::random(), std::nullopt, options);
    EXPECT_THROW(load(*database), DatabaseError);
}

TEST(DiagnosticDatabaseFactsTest, OldestRawDayIsTheEarlierOfEventsAndChangeBuckets) {
    struct Case {
        const char* name;
        std::optional<int64_t> oldestEvent;
        std::optional<int64_t> oldestBucket;
        std::optional<std::string> expected;
    } cases[] = {
        {"changes two days earlier", local(2025, 3, 3, 9), local(2025, 3, 1, 23, 45), "2025-03-01"},
        {"events earlier", local(2025, 2, 27, 0, 30), local(2025, 3, 1), "2025-02-27"},
        {"changes only", std::nullopt, local(2025, 3, 2, 0, 15), "2025-03-02"},
        {"events only", local(2025, 3, 3, 23, 59), std::nullopt, "2025-03-03"},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Database> database = Database::openInMemory();
        if (c.oldestEvent) {
            insertEvent(*database, *c.oldestEvent, "window");
            insertEvent(*database, nowSeconds - 60, "window");
        }
        if (c.oldestBucket) {
            insertChange(*database, *c.oldestBucket, "a");
            insertChange(*database, midnight, "b");
        }
        EXPECT_EQ(load(*database).oldestRawDay, c.expected);
    }
}

TEST(DiagnosticDatabaseFactsTest, CountsKindsNewestRowsAndToday) {
    std::shared_ptr<Database> database = Database::openInMemory();
    insertEvent(*database, midnight, "window", midnight + 600);  // exactly at local midnight: today
    insertEvent(*database, midnight - 1, "window");              // one second before: yesterday
    insertEvent(*database, midnight - 7200, "session", midnight - 60);
    insertEvent(*database, midnight + 100, "prompt");
    insertChange(*database, midnight, "a");
    insertChange(*database, midnight - 900, "b");
    database->write([&](Connection& db) {
        db.execute("INSERT INTO agent_work (tool, start_ts, end_ts, last_ts) VALUES ('claude', ?, NULL, ?)",
                   {midnight + 60, midnight + 900});
        db.execute("INSERT INTO agent_work (tool, start_ts, end_ts, last_ts) VALUES ('codex', ?, ?, NULL)",
                   {midnight - 4000, midnight - 3000});
        db.execute("INSERT INTO days (date, status, stats_json) VALUES ('2025-03-03', 'done', '{}')");
        db.execute("INSERT INTO days (date, status) VALUES ('2025-03-04', 'pending')");
        db.execute("INSERT INTO activity_days (date, records_json) VALUES ('2025-02-20', '[]')");
        db.execute("INSERT INTO activity_days (date, records_json) VALUES ('2025-02-21', '[]')");
        db.execute("INSERT INTO threads (id, name, status) VALUES ('t', 'Thread', 'active')");
    });
    DiagnosticDatabaseFacts facts = load(*database);

    EXPECT_EQ(facts.eventsByKind, (std::map<std::string, int64_t>{{"window", 2}, {"session", 1}, {"prompt", 1}}));
    EXPECT_EQ(facts.latest, (std::map<std::string, int64_t>{{"window", midnight + 600},
                                                            {"session", midnight - 60},
                                                            {"prompt", midnight + 100},
                                                            {"changes", midnight},
                                                            {"agent_work", midnight + 900}}));
    EXPECT_EQ(facts.today, (std::map<std::string, int64_t>{{"events", 2}, {"changes", 1}, {"agent_work", 1}}));
    EXPECT_EQ(facts.rows.at("events"), 4);
    EXPECT_EQ(facts.rows.at("changes"), 2);
    EXPECT_EQ(facts.rows.at("agent_work"), 2);
    EXPECT_EQ(facts.rows.at("threads"), 1);
    EXPECT_EQ(facts.openAgentWork, 1);
    EXPECT_EQ(facts.daysWithStats, 1);
    EXPECT_EQ(facts.oldestActivityDay, "2025-02-20");
    EXPECT_EQ(facts.oldestRawDay, "2025-03-03");
}

TEST(DiagnosticDatabaseFactsTest, StateIntegersParseStrictly) {
    struct Case {
        DatabaseValue stored;
        std::optional<int64_t> expected;
    } cases[] = {
        {"1741098600", 1741098600},
        {"+1741098600", 1741098600},
        {"-5", -5},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"12.0", std::nullopt},
        {"+-12", std::nullopt},
        {"1e3", std::nullopt},
        {"abc", std::nullopt},
        {DatabaseValue(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.isNull() ? std::string("NULL") : *c.stored.textIf());
        std::shared_ptr<Database> database = Database::openInMemory();
        for (const char* key : {"session.heartbeat", "claude.inbox_offset", "retention.last_vacuum"}) {
            setState(*database, key, c.stored);
        }
        DiagnosticDatabaseFacts facts = load(*database);
        EXPECT_EQ(facts.heartbeat, c.expected);
        EXPECT_EQ(facts.claudeInboxOffset, c.expected);
        EXPECT_EQ(facts.lastVacuum, c.expected);
    }
    std::shared_ptr<Database> database = Database::openInMemory();
    EXPECT_EQ(load(*database).heartbeat, std::nullopt);  // no row
    setState(*database, "maintenance.last_day", "2025-03-03");
    EXPECT_EQ(load(*database).maintenanceLastDay, "2025-03-03");
}

TEST(DiagnosticDatabaseFactsTest, StoredStatusesAreKeyedByCollectorName) {
    std::shared_ptr<Database> database = Database::openInMemory();
    setState(*database, "collector.status.window", R"({"state":"running"})");
    setState(*database, "collector.status.file_activity", R"({"state":"paused"})");
    setState(*database, "collector.status.vpn", DatabaseValue());  // NULL adds nothing
    setState(*database, "collector.statusXwifi", R"({"state":"x"})");
    setState(*database, "collector.status", R"({"state":"x"})");
    setState(*database, "other.collector.status.window", R"({"state":"x"})");
    DiagnosticDatabaseFacts facts = load(*database);
    EXPECT_EQ(facts.storedStatuses, (std::map<std::string, std::string>{{"window", R"({"state":"running"})"},
                                                                        {"file_activity", R"({"state":"paused"})"}}));

    // readState alone fills the same map on a connection the caller holds.
    DiagnosticDatabaseFacts state;
    database->read([&](Connection& db) { DiagnosticDatabaseFacts::readState(db, state); });
    EXPECT_EQ(state.storedStatuses, facts.storedStatuses);
}

TEST(DiagnosticDatabaseFactsTest, TodayFollowsTheProcessZoneByDefault) {
    testing::ScopedTimeZone zone("America/New_York");
    std::shared_ptr<Database> database = Database::openInMemory();
    // 04:30 UTC on 4 March is still 3 March in New York.
    insertEvent(*database, unixSeconds(*Calendar::inTimeZone("UTC").date(2025, 3, 4, 4, 30)), "window");
    DiagnosticDatabaseFacts facts = DiagnosticDatabaseFacts::load(*database, at(nowSeconds));
    EXPECT_EQ(facts.oldestRawDay, "2025-03-03");
    EXPECT_EQ(facts.today.at("events"), 0);
}

}  // namespace
}  // namespace morrowlake
