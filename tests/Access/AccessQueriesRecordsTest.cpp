// The answers of every query over one recorded history, pinned: reads that take a finished
// day from its stored records while they are current answer exactly what the derivation from
// raw rows answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessError.hpp"
#include "Access/AccessQueries.hpp"
#include "Core/Activity/DayResultStore.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Days/DayStore.hpp"
#include "Support/GoldenFile.hpp"
#include "Support/QueryPlan.hpp"
#include "Support/RecordedHistoryOnDisk.hpp"

namespace morrowlake::testing {
namespace {

using Text = std::optional<std::string>;

struct Case {
    std::string name;
    std::function<nlohmann::json(const AccessQueries&)> ask;
};

std::vector<Case> cases(const RecordedHistory& history) {
    const Text none;
    std::map<int, Text> days;
    for (int offset = -42; offset <= 2; ++offset) days[offset] = history.day(offset);
    auto day = [days](int offset) { return days.at(offset); };
    const Text lib = history.code + "/lib";
    std::vector<Case> table{
        {"overview", [](const AccessQueries& q) { return q.overview().json(); }},
        {"stats default", [=](const AccessQueries& q) { return q.stats(none, none).json(); }},
        {"stats six weeks to a day ahead", [=](const AccessQueries& q) { return q.stats(day(-42), day(2)).json(); }},
        {"stats week", [=](const AccessQueries& q) { return q.stats(day(-6), none).json(); }},
        {"stats wifi and agent days", [=](const AccessQueries& q) { return q.stats(day(-3), day(-2)).json(); }},
        {"list_days default", [=](const AccessQueries& q) { return q.days(none, none, std::nullopt).json(); }},
        {"list_days six weeks", [=](const AccessQueries& q) { return q.days(day(-42), day(2), std::nullopt).json(); }},
        {"places week", [=](const AccessQueries& q) { return q.places(Text("week"), none, none, none, none, false).json(); }},
        {"places 4weeks", [=](const AccessQueries& q) { return q.places(Text("4weeks"), none, none, none, none, false).json(); }},
        {"places quarter", [=](const AccessQueries& q) { return q.places(Text("quarter"), none, none, none, none, false).json(); }},
        {"places changes explained",
         [=](const AccessQueries& q) { return q.places(none, none, day(-21), day(-1), Text("changes"), true).json(); }},
        {"changes default", [=](const AccessQueries& q) { return q.changes(none, none, none, std::nullopt, none).json(); }},
        {"changes under a folder",
         [=](const AccessQueries& q) { return q.changes(day(-30), none, Text("app/src"), 3, none).json(); }},
        {"changes under an absolute path",
         [=](const AccessQueries& q) { return q.changes(day(-30), none, lib, std::nullopt, none).json(); }},
        {"events default", [=](const AccessQueries& q) { return q.events(none, none, none, none, 8, none).json(); }},
        {"agent_work default", [=](const AccessQueries& q) { return q.agentWork(none, none, none, std::nullopt, none).json(); }},
    };
    for (int offset : {-40, -20, -10, -5, -3, -2, -1, 0, 2}) {
        const std::string key = history.day(offset);
        table.push_back({"get_day " + key, [key](const AccessQueries& q) { return q.day(key, 3).json(); }});
        table.push_back({"day_lanes " + key, [key](const AccessQueries& q) { return q.dayLanes(key).json(); }});
        table.push_back({"places " + key, [key, none](const AccessQueries& q) {
                             return q.places(none, Text(key), none, none, none, false).json();
                         }});
        table.push_back({"stats " + key, [key](const AccessQueries& q) { return q.stats(key, key).json(); }});
    }
    return table;
}

// One line per case; an error answers with its sentence.
std::string answers(const AccessQueries& queries, const RecordedHistory& history) {
    std::string text;
    for (const Case& entry : cases(history)) {
        nlohmann::json answer;
        try {
            answer = entry.ask(queries);
        } catch (const AccessError& error) {
            answer = {{"error", error.what()}};
        }
        // The counters' and the stored paths' migrations came after these answers were pinned;
        // they are no part of the history.
        if (answer.contains("database_migrations")) {
            nlohmann::json& migrations = answer["database_migrations"];
            for (const char* later : {"v11_day_versions", "v12_change_paths", "v13_activity_stamps", "v14_activity_catalog",
                                      "v15_day_results", "v16_agent_work_checksum"})
                migrations.erase(std::remove(migrations.begin(), migrations.end(), later), migrations.end());
        }
        text += nlohmann::json{{"query", entry.name}, {"answer", answer}}.dump() + "\n";
    }
    return text;
}

// Every statement every query runs, over the history with its roots on disk, so that finished
// days are answered from their current records: none reads a whole raw table.
TEST(AccessQueriesRecordsPlanTest, NoQueryReadsAWholeTableOfRawRows) {
    RecordedHistoryOnDisk disk;
    AccessFixture& fixture = disk.history.fixture;
    const AccessQueries queries = fixture.queries(AccessFixture::on());
    StatementLog log(*fixture.database);
    answers(queries, disk.history);
    ASSERT_GT(log.statements().size(), 20u);
    // The reads of the counters ran, and a whole-table count would be caught.
    EXPECT_TRUE(std::any_of(log.statements().begin(), log.statements().end(),
                            [](const std::string& statement) { return statement.find("FROM day_versions") != std::string::npos; }));
    ASSERT_FALSE(historyScans(queryPlan(*fixture.database, "SELECT COUNT(*) FROM changes")).empty());
    for (const std::string& statement : log.statements()) {
        if (statement.rfind("EXPLAIN", 0) == 0) continue;
        EXPECT_EQ(historyScans(queryPlan(*fixture.database, statement)), std::vector<std::string>{}) << statement;
    }
}

// A finished day answered from its records while they are current, and from its rows once it
// changed; an owner that may write stores what it built.
TEST(AccessQueriesRecordsStaleTest, AFinishedDayChangedAfterItsRecordsIsDerivedAgainNeverAnsweredFromThem) {
    RecordedHistoryOnDisk disk;
    RecordedHistory& history = disk.history;
    AccessFixture& fixture = history.fixture;
    const std::string yesterday = history.day(-1);
    disk.tamperRecord(-1);
    fixture.database->write([&](Connection& db) {
        db.execute("UPDATE days SET stats_json = json_set(stats_json, '$.sessions', 99) WHERE date = ?", {yesterday});
    });
    auto storing = std::make_shared<DerivedDays>(fixture.database, fixture.clock);
    const AccessQueries queries(fixture.database, std::make_shared<AccessSettingsBox>(AccessFixture::on(), false),
                                fixture.clock, fixture.calendar, RootAvailability::all(), storing);
    auto sessions = [&] { return queries.stats(yesterday, yesterday).days.at(0).sessions; };
    auto lanes = [&] { return queries.dayLanes(yesterday).json().dump(); };
    EXPECT_EQ(sessions(), 99);
    EXPECT_NE(lanes().find("tampered.cpp"), std::string::npos);

    history.rows.window("Editor", history.at(-1, 20), history.at(-1, 20, 30));
    EXPECT_EQ(sessions(), 1);
    EXPECT_EQ(lanes().find("tampered.cpp"), std::string::npos);
    // Stored for the next reader, with the fingerprint of the rows it was built from.
    const std::optional<DayStats> stored = DayStore(fixture.database, fixture.clock).stats(yesterday);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sessions, 1);
    const AccessQueries fresh = fixture.queries(AccessFixture::on());
    EXPECT_EQ(fresh.stats(yesterday, yesterday).days.at(0).sessions, 1);
    EXPECT_EQ(fresh.dayLanes(yesterday).json().dump(), lanes());
}

TEST(AccessQueriesRecordsTest, EveryQueryAndRangeAnswersAsTheDerivationFromRawRowsDid) {
    RecordedHistory history;
    const AccessQueries queries = history.fixture.queries(AccessFixture::on());
    expectSameAsGolden(answers(queries, history), __FILE__, "AccessQueriesRecordedHistory.jsonl");
}

// Finished days whose records are missing or stale are taken from their stored results while
// those stand for them, and answer as the derivation from raw rows did; a stored result of
// other rows, or one that does not decode, leaves the day to be derived again.
TEST(AccessQueriesRecordsTest, StoredResultsAnswerAsTheDerivationFromRawRowsDid) {
    struct Case {
        const char* name;
        std::function<void(Connection&)> spoil;
    };
    const Case cases[] = {
        {"stored result present", [](Connection&) {}},
        {"stale stored result", [](Connection& db) { db.execute("UPDATE day_results SET derived_key = derived_key || ' '"); }},
        {"undecodable stored result", [](Connection& db) { db.execute("UPDATE day_results SET result = x'01ff'"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedHistory history;
        AccessFixture& fixture = history.fixture;
        const std::vector<std::string> stored =
            DayResultStore::backfill(*fixture.database, fixture.clock->now(), RootAvailability::all(), fixture.calendar, {});
        // The day whose records went and the day changed after them are among them.
        for (int offset : {-10, -5})
            EXPECT_NE(std::find(stored.begin(), stored.end(), history.day(offset)), stored.end()) << offset;
        fixture.database->write(c.spoil);
        expectSameAsGolden(answers(fixture.queries(AccessFixture::on()), history), __FILE__,
                           "AccessQueriesRecordedHistory.jsonl");
    }

    // What is read is the stored result: one changed under the day's current key is what the
    // day answers.
    RecordedHistory history;
    AccessFixture& fixture = history.fixture;
    const std::string day = history.day(-5);
    DayResultStore::backfill(*fixture.database, fixture.clock->now(), RootAvailability::all(), fixture.calendar, {});
    const std::string untouched = answers(fixture.queries(AccessFixture::on()), history);
    fixture.database->write([&](Connection& db) {
        DayResultStore::Record record = DayResultStore::read(db, day, day).at(day);
        DayResultStore::Stored changed = DayResultStore::decode(record.bytes);
        ASSERT_TRUE(changed.result.record.stats);
        changed.result.record.stats->sessions = 99;
        DayResultStore::write(db, day, record.key, DayResultStore::encode(changed));
    });
    const AccessQueries queries = fixture.queries(AccessFixture::on());
    EXPECT_EQ(queries.stats(day, day).days.at(0).sessions, 99);
    EXPECT_TRUE(answers(queries, history) != untouched);
}

}  // namespace
}  // namespace morrowlake::testing
