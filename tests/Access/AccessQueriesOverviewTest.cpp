#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "Access/AccessError.hpp"
#include "Access/AccessJSON.hpp"
#include "Access/AccessLogStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/DatabaseMigrations.hpp"
#include "Support/AccessFixtures.hpp"
#include "Support/AccessPlaceFixtures.hpp"
#include "Support/QueryPlan.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;
using testing::AccessPlaceRows;

class AccessQueriesOverviewTest : public ::testing::Test {
protected:
    AccessFixture fixture;
    AccessPlaceRows rows{fixture};

    AccessOverview overview(ExternalAccessSettings consent = AccessFixture::on()) {
        return fixture.queries(consent).overview();
    }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        fixture.database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    void thread(const std::string& id, std::optional<std::string> lastActive, const std::string& status = "active") {
        sql("INSERT INTO threads (id, name, status, last_active) VALUES (?, ?, ?, ?)", {id, "Thread " + id, status, lastActive});
    }
    static std::vector<std::string> threadIDs(const AccessOverview& answer) {
        std::vector<std::string> ids;
        for (const AccessThreadBrief& brief : answer.activeThreads) ids.push_back(brief.id);
        return ids;
    }
};

TEST_F(AccessQueriesOverviewTest, AnEmptyDatabase) {
    const AccessOverview answer = overview();
    EXPECT_EQ(answer.counts.json(), AccessCounts().json());
    const nlohmann::json counts = answer.counts.json();
    EXPECT_EQ(counts.size(), 14u);
    for (const auto& [key, value] : counts.items()) EXPECT_EQ(value, 0) << key;
    EXPECT_EQ(answer.coverage.json(), nlohmann::json::parse(R"({"raw_retention_days":14})"));
    EXPECT_EQ(answer.databaseMigrations, DatabaseMigrations::identifiers());
    ASSERT_GE(answer.databaseMigrations.size(), 9u);
    EXPECT_EQ(answer.databaseMigrations.front(), "v1_initial");
    EXPECT_EQ(answer.databaseMigrations[8], "v9_access_consent");
    EXPECT_TRUE(answer.examplePlaces.empty());
    EXPECT_TRUE(answer.activeThreads.empty());
    EXPECT_EQ(answer.today, "2024-04-05");
    EXPECT_EQ(answer.timeZone, "Europe/Berlin");
    EXPECT_EQ(answer.generatedAt, fixture.at(2024, 4, 5, 15));
    EXPECT_EQ(answer.interpretation, AccessInterpretationReport::removed);
    EXPECT_FALSE(answer.interpretation.enabled);
    EXPECT_EQ(answer.scopes, AccessScopeReport(true, {"place_names", "digests", "stats", "raw_events"}, {}, false, 47615));
    EXPECT_EQ(answer.notes.size(), 5u);
    EXPECT_EQ(answer.notes[2],
              "Daily statistics and selected place summaries can outlive raw retention. Raw retention defaults to 14 "
              "days and is configurable; consult actual coverage. Capture gaps, exclusions, permissions and history "
              "clearing can leave missing records. No rows is not proof of no activity.");
    EXPECT_TRUE(answer.omitted.empty());
    EXPECT_EQ(answer.schemaVersion, 2);
    EXPECT_EQ(AccessJSON::decoder().decode<AccessOverview>(AccessJSON::string(answer)), answer);
}

TEST_F(AccessQueriesOverviewTest, MigrationsThatCannotBeReadLeaveTheListEmpty) {
    sql(std::string("DROP TABLE ") + DatabaseMigrations::recordTable);
    const AccessOverview answer = overview();
    EXPECT_TRUE(answer.databaseMigrations.empty());
    EXPECT_EQ(answer.notes.size(), 5u);
}

TEST_F(AccessQueriesOverviewTest, CountsAndCoverage) {
    for (const auto& [date, status] : std::vector<std::pair<std::string, std::string>>{
             {"2024-03-01", "done"}, {"2024-03-02", "done"}, {"2024-03-03", "failed"},
             {"2024-03-04", "pending"}, {"2024-03-05", "retrying"}, {"2024-03-06", "Done"}}) {
        fixture.storeDay({.date = date, .status = status});
    }
    sql("UPDATE days SET stats_json = '{}' WHERE date IN ('2024-03-01', '2024-03-05')");
    thread("a", "2024-04-01");
    thread("b", "2024-04-02", "paused");
    thread("c", "2024-04-03", "done");
    thread("d", "2024-04-04", "odd");
    sql("INSERT INTO thread_days (thread_id, date) VALUES ('a', '2024-04-01'), ('b', '2024-04-02')");
    sql("INSERT INTO weeks (iso_week, rollup_json) VALUES ('2024-W13', '{}')");

    // Context rows are neither counted nor covered, however early.
    fixture.insert(EventKind::wifi, "wifi", fixture.at(2024, 3, 1), "home");
    fixture.insert(EventKind::power, "power", fixture.at(2024, 3, 1, 1));
    fixture.insert(EventKind::window, "editor", fixture.at(2024, 3, 28, 23, 30), std::nullopt,
                   R"({"app":"Editor","title":"t"})", fixture.at(2024, 3, 29, 0, 30));
    fixture.insert(EventKind::session, "presence", fixture.at(2024, 4, 5, 9), "active_start");
    fixture.insert(EventKind::prompt, "claude", fixture.at(2024, 4, 5, 10), "/home/me", std::nullopt,
                   fixture.at(2024, 4, 5, 14));
    rows.change("/home/me/code", "a.c", fixture.at(2024, 3, 27, 0, 10), 2);
    rows.change("/home/me/code", "b.c", fixture.at(2024, 4, 1, 9), 2);
    rows.work("/home/me/code", fixture.at(2024, 3, 30, 23, 59), fixture.at(2024, 3, 31, 1));
    DayPlaces stored;
    stored.date = "2024-02-10";
    rows.store(stored);
    stored.date = "2024-02-20";
    rows.store(stored);
    sql("INSERT INTO day_places (date, schema, places_json) VALUES ('2024-01-01', 3, NULL)");

    const AccessOverview answer = overview();
    AccessCounts counts;
    counts.days = 6;
    counts.daysDone = 2;
    counts.daysPending = 3;
    counts.daysFailed = 1;
    counts.daysWithStats = 2;
    counts.threads = 4;
    counts.threadsActive = 1;
    counts.threadsPaused = 1;
    counts.threadDays = 2;
    counts.weeks = 1;
    counts.events = 3;
    counts.daysWithPlaces = 2;
    counts.changes = 2;
    counts.agentWorkIntervals = 1;
    EXPECT_EQ(answer.counts, counts);

    AccessCoverage coverage;
    coverage.firstDay = "2024-03-01";
    coverage.lastDay = "2024-03-06";
    coverage.firstEventTs = fixture.at(2024, 3, 28, 23, 30);
    coverage.lastEventTs = fixture.at(2024, 4, 5, 14);
    coverage.rawEventsFrom = "2024-03-28";
    coverage.placesFirstDay = "2024-02-10";
    coverage.placesLastDay = "2024-02-20";
    coverage.changesFrom = "2024-03-27";
    coverage.agentWorkFrom = "2024-03-30";
    EXPECT_EQ(answer.coverage, coverage);
    EXPECT_EQ(threadIDs(answer), (std::vector<std::string>{"d", "c", "b", "a"}));
    EXPECT_EQ(answer.activeThreads[0], AccessThreadBrief("d", "Thread d", "active", "2024-04-04"));
}

TEST_F(AccessQueriesOverviewTest, ContextRowsAloneCoverNothing) {
    fixture.insert(EventKind::wifi, "wifi", fixture.at(2024, 4, 1), "home");
    fixture.insert(EventKind::vpn, "vpn", fixture.at(2024, 4, 2));
    fixture.insert(EventKind::device, "device", fixture.at(2024, 4, 3));
    const AccessOverview answer = overview();
    EXPECT_EQ(answer.counts.events, 0);
    EXPECT_FALSE(answer.coverage.firstEventTs);
    EXPECT_FALSE(answer.coverage.lastEventTs);
    EXPECT_FALSE(answer.coverage.rawEventsFrom);
}

TEST_F(AccessQueriesOverviewTest, FortyOfFortyOneThreadsLatestFirst) {
    // 41 threads over the fourteen days; ids tie-break equal days.
    for (int i = 0; i < 41; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "t%02d", 40 - i);
        thread(id, *LocalDay::dayKey(-(i / 3), "2024-04-05", fixture.calendar));
    }
    const AccessOverview answer = overview();
    const std::vector<std::string> ids = threadIDs(answer);
    ASSERT_EQ(ids.size(), 40u);
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4), (std::vector<std::string>{"t38", "t39", "t40", "t35"}));
    // The oldest day holds t00 and t01 (41 = 13 × 3 + 2); the larger id is the one left out.
    EXPECT_EQ(ids.back(), "t00");
    EXPECT_EQ(answer.counts.threads, 41);
}

TEST_F(AccessQueriesOverviewTest, TheThreadWindowStartsFourteenDaysBack) {
    thread("on the edge", "2024-03-22");
    thread("a day too old", "2024-03-21");
    thread("never active", std::nullopt);
    thread("today", "2024-04-05", "paused");
    thread("ahead", "2024-04-09", "done");
    const AccessOverview answer = overview();
    EXPECT_EQ(threadIDs(answer), (std::vector<std::string>{"ahead", "today", "on the edge"}));
    EXPECT_EQ(answer.activeThreads[1].status, "paused");
    EXPECT_EQ(answer.counts.threads, 5);

    // Without digests the list is empty; the counts still count every thread.
    const AccessOverview noDigests = overview(AccessFixture::without(AccessScope::digests));
    EXPECT_TRUE(noDigests.activeThreads.empty());
    EXPECT_EQ(noDigests.counts.threads, 5);
    EXPECT_EQ(noDigests.counts.threadsActive, 3);
    EXPECT_EQ(noDigests.counts.threadsPaused, 1);
    EXPECT_EQ(noDigests.omitted, std::vector<std::string>{"digests"});
}

TEST_F(AccessQueriesOverviewTest, WithheldScopesAreNamedThreeTimes) {
    rows.active(fixture.at(2024, 4, 5, 9), fixture.at(2024, 4, 5, 12));
    rows.change("/home/me/code/alpha", "a.c", fixture.at(2024, 4, 5, 9, 10), 30);
    ExternalAccessSettings consent = AccessFixture::without(AccessScope::places);
    consent.stats = false;
    consent.httpEnabled = true;
    consent.httpPort = 5000;
    const AccessOverview answer = overview(consent);
    EXPECT_TRUE(answer.examplePlaces.empty());
    ASSERT_EQ(answer.notes.size(), 6u);
    EXPECT_EQ(answer.notes[5],
              "Withheld by the user's scope settings: place_names, stats. These scopes are not shared; this does not "
              "establish whether particular records exist.");
    EXPECT_EQ(answer.omitted, (std::vector<std::string>{"place_names", "stats"}));
    EXPECT_EQ(answer.scopes, AccessScopeReport(true, {"digests", "raw_events"}, {"place_names", "stats"}, true, 5000));
    // Counts and coverage are always given.
    EXPECT_EQ(answer.counts.changes, 1);
    EXPECT_EQ(answer.coverage.changesFrom, "2024-04-05");

    try {
        overview(AccessFixture::off());
        ADD_FAILURE() << "answered with access off";
    } catch (const AccessError& error) {
        EXPECT_EQ(error.code(), "access_disabled");
    }
}

TEST_F(AccessQueriesOverviewTest, ExamplePlacesAreTheFirstThreePlaceRowsOfEachTree) {
    rows.active(fixture.at(2024, 4, 5, 8), fixture.at(2024, 4, 5, 13));
    const std::vector<std::pair<std::string, int>> projects{{"alpha", 50}, {"beta", 30}, {"gamma", 20}, {"delta", 15}};
    for (const auto& [name, changes] : projects) {
        rows.change("/home/me/code/" + name, "a.c", fixture.at(2024, 4, 5, 9), changes);
    }
    // Six days back is in the seven days, seven is not.
    rows.change("/home/me/code/old", "a.c", fixture.at(2024, 3, 30, 9), 40);
    rows.change("/home/me/code/ancient", "a.c", fixture.at(2024, 3, 29, 9), 500);
    rows.work("/home/me/code/alpha", fixture.at(2024, 4, 5, 9), fixture.at(2024, 4, 5, 10));
    const AccessQueries queries = fixture.queries(AccessFixture::on());
    const AccessOverview answer = queries.overview();

    // The same roll-up the places query gives for those seven days: its first place rows.
    std::vector<AccessPlaceExample> expected;
    for (const AccessPlaceTree& tree :
         queries.places(std::nullopt, std::nullopt, "2024-03-30", "2024-04-05", std::nullopt, false).trees) {
        size_t taken = 0;
        for (const AccessPlaceRow& row : tree.rows) {
            if (row.kind != "place" || taken == 3) continue;
            ++taken;
            expected.emplace_back(tree.tree, row.label, row.share);
        }
    }
    EXPECT_EQ(answer.examplePlaces, expected);
    std::vector<std::string> changeLabels;
    for (const AccessPlaceExample& example : answer.examplePlaces) {
        if (example.tree == "changes") changeLabels.push_back(example.label);
    }
    EXPECT_EQ(changeLabels.size(), 3u);
    for (const std::string& label : changeLabels) EXPECT_EQ(label.find("ancient"), std::string::npos);
    ASSERT_FALSE(answer.examplePlaces.empty());
    EXPECT_EQ(answer.examplePlaces.front().tree, "changes");
    EXPECT_EQ(answer.examplePlaces.back().tree, "agents");
}

// The answer with the time it was made left out: a kept answer is made again only in that.
AccessOverview withoutTime(AccessOverview answer) {
    answer.generatedAt = 0;
    return answer;
}

TEST_F(AccessQueriesOverviewTest, AnUnchangedOverviewIsAnsweredWithoutReadingAndAnyWriteMakesItStale) {
    rows.active(fixture.at(2024, 4, 5, 9), fixture.at(2024, 4, 5, 12));
    rows.change("/home/me/code/alpha", "a.c", fixture.at(2024, 4, 5, 9, 10), 30);
    thread("a", "2024-04-01");
    const AccessQueries queries = fixture.queries(AccessFixture::on());
    const AccessOverview first = queries.overview();
    ASSERT_FALSE(first.examplePlaces.empty());

    testing::StatementLog statements(*fixture.database);
    fixture.clock->advance(std::chrono::minutes(5));
    const AccessQueries copy = queries;  // copies share what is kept
    const AccessOverview again = copy.overview();
    EXPECT_EQ(statements.statements(), std::vector<std::string>{"PRAGMA data_version"});
    EXPECT_EQ(withoutTime(again), withoutTime(first));
    EXPECT_EQ(again.generatedAt, first.generatedAt + 300);

    // The access log is no data of the overview: its rows leave the answer kept.
    AccessLogStore(*fixture.database, fixture.clock).record("test", "overview", std::nullopt, 1);
    statements.clear();
    EXPECT_EQ(withoutTime(queries.overview()), withoutTime(first));
    EXPECT_EQ(statements.statements(), std::vector<std::string>{"PRAGMA data_version"});

    // Any other write: read again, with the new row.
    thread("b", "2024-04-02");
    statements.clear();
    const AccessOverview written = queries.overview();
    EXPECT_GT(statements.statements().size(), 1u);
    EXPECT_EQ(written.counts.threads, 2);
    EXPECT_EQ(threadIDs(written), (std::vector<std::string>{"b", "a"}));

    // Another consent or another day is another answer.
    queries.settings()->update(AccessFixture::without(AccessScope::places), false);
    statements.clear();
    EXPECT_TRUE(queries.overview().examplePlaces.empty());
    EXPECT_GT(statements.statements().size(), 1u);
    queries.settings()->update(AccessFixture::on(), false);
    fixture.clock->advance(std::chrono::hours(24));
    statements.clear();
    EXPECT_EQ(queries.overview().today, "2024-04-06");
    EXPECT_GT(statements.statements().size(), 1u);
}

// A database file, as the tool reads it: the queries over a read-only opening and the log
// through a connection of its own, while another connection writes.
TEST(AccessQueriesOverviewFileTest, WritesOfOtherConnectionsMakeItStaleAndTheLogsOwnDoNot) {
    testing::TemporaryDirectory folder;
    const std::filesystem::path file = folder / "morrowlake.sqlite";
    AccessFixture fixture(Database::open(file, std::nullopt));
    auto thread = [&](Database& database, const std::string& id) {
        database.write([&](Connection& db) {
            db.execute("INSERT INTO threads (id, name, status, last_active) VALUES (?, ?, 'active', '2024-04-01')",
                       {id, "Thread " + id});
        });
    };
    thread(*fixture.database, "a");

    AccessQueries queries(Database::openReadOnly(file, std::nullopt), AccessFixture::on(), fixture.clock,
                          fixture.calendar, RootAvailability::all());
    AccessLogStore log(file, std::nullopt, fixture.clock);
    queries.watchWritesThrough(log.writer());
    EXPECT_EQ(queries.overview().counts.threads, 1);

    // The log's own writes are not looked at: even one that (wrongly) adds a thread.
    log.record("test", "overview", std::nullopt, 1);
    log.writer()->writeLog([](Connection& db) {
        db.execute("INSERT INTO threads (id, name, status) VALUES ('unseen', 'Unseen', 'active')");
    });
    EXPECT_EQ(queries.overview().counts.threads, 1);

    // The application's writes are.
    thread(*fixture.database, "b");
    EXPECT_EQ(queries.overview().counts.threads, 3);
}

}  // namespace
}  // namespace morrowlake
