#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Agents/AgentWork.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/HistoryRemovalRange.hpp"
#include "Support/EventFixtures.hpp"

using namespace morrowlake;

namespace {

using Keys = std::vector<std::string>;

const char* const everyTable[] = {"events",        "changes", "agent_work",   "day_places",     "activity_days",
                                  "days",          "thread_days", "thread_aliases", "threads",  "weeks",
                                  "questions",     "access_log",  "history_erased", "collector_state",
                                  "access_consent", "day_results"};

class EventStoreClearHistoryTest : public ::testing::Test, protected morrowlake::testing::EventStoreFixture {
protected:
    ChangeStore changes{database, calendar};
    AgentWorkStore agents{database, calendar};
    CollectorStateStore state{database};

    std::vector<std::string> column(const std::string& query, const DatabaseArguments& arguments = {}) {
        return database->read([&](Connection& db) {
            std::vector<std::string> values;
            db.forEach(query, arguments, [&](const Row& row) { values.push_back(row.get<std::string>(0)); });
            return values;
        });
    }
    // Every row of every table as text, for "nothing changed".
    std::map<std::string, std::vector<std::string>> snapshot() {
        std::map<std::string, std::vector<std::string>> tables;
        for (const char* table : everyTable) {
            std::string select;
            for (const std::string& name : column("SELECT name FROM pragma_table_info(?)", {table}))
                select += (select.empty() ? "quote(" : " || ',' || quote(") + name + ")";
            tables[table] = column("SELECT " + select + " FROM " + table + " ORDER BY rowid");
        }
        return tables;
    }
    std::optional<Event> event(int64_t id) {
        for (const Event& row : rows())
            if (row.id == id) return row;
        return std::nullopt;
    }
    int64_t insertEvent(int64_t ts, EventKind kind, std::optional<int64_t> lastTs = std::nullopt,
                        std::optional<int64_t> samples = std::nullopt, const char* key = "k") {
        return *store.insert(Event{{}, ts, kind, "test", key, "{}", lastTs, samples});
    }
    void derivedDays(const Keys& keys) {
        for (const std::string& key : keys) {
            sql("INSERT INTO days (date, status) VALUES (?, 'pending')", {key});
            sql("INSERT INTO day_places (date, places_json) VALUES (?, '{}')", {key});
            sql("INSERT INTO activity_days (date, records_json) VALUES (?, '[]')", {key});
            sql("INSERT INTO day_results (date, derived_key, result) VALUES (?, 'r1:{}', x'01')", {key});
        }
    }
};

}  // namespace

// Which derived records go: those from the day of the change bucket holding the cutoff on,
// and the weeks from that day's week on.
TEST_F(EventStoreClearHistoryTest, DerivedRecordsGoFromTheCutoffBucketsDayOn) {
    struct Case {
        const char* name;
        HistoryRemovalRange range;
        int now[5];  // local year, month, day, hour, minute (and 30 s for the first case)
        int second;
        Keys daysLeft;
        Keys weeksLeft;
    };
    // 2024-06-17 is a Monday (week 25).
    const Case cases[] = {
        {"15 minutes at 10:07:30", HistoryRemovalRange::fifteenMinutes, {2024, 6, 14, 10, 7}, 30,
         {"2024-06-12", "2024-06-13"}, {"2024-W23"}},
        {"15 minutes at 00:05: the 23:45 bucket is yesterday's", HistoryRemovalRange::fifteenMinutes,
         {2024, 6, 14, 0, 5}, 0, {"2024-06-12"}, {"2024-W23"}},
        {"15 minutes at 00:20: the bucket starts at midnight", HistoryRemovalRange::fifteenMinutes,
         {2024, 6, 14, 0, 20}, 0, {"2024-06-12", "2024-06-13"}, {"2024-W23"}},
        {"an hour just after Monday midnight reaches last week", HistoryRemovalRange::oneHour, {2024, 6, 17, 0, 30},
         0, {"2024-06-12", "2024-06-13", "2024-06-14", "2024-06-15"}, {"2024-W23"}},
        {"24 hours", HistoryRemovalRange::oneDay, {2024, 6, 14, 10, 0}, 0, {"2024-06-12"}, {"2024-W23"}},
        {"all", HistoryRemovalRange::all, {2024, 6, 14, 10, 0}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"days", "day_places", "activity_days", "day_results", "weeks"})
            sql(std::string("DELETE FROM ") + table);
        derivedDays({"2024-06-12", "2024-06-13", "2024-06-14", "2024-06-15", "2024-06-16", "2024-06-17"});
        for (const char* week : {"2024-W23", "2024-W24", "2024-W25"})
            sql("INSERT INTO weeks (iso_week, rollup_json) VALUES (?, '{}')", {week});

        store.clearHistory(c.range, instant(at(c.now[0], c.now[1], c.now[2], c.now[3], c.now[4], c.second)));

        for (const char* table : {"days", "day_places", "activity_days", "day_results"})
            EXPECT_EQ(column(std::string("SELECT date FROM ") + table + " ORDER BY date"), c.daysLeft) << table;
        EXPECT_EQ(column("SELECT iso_week FROM weeks ORDER BY iso_week"), c.weeksLeft);
    }
}

TEST_F(EventStoreClearHistoryTest, RawRowsInsideAreDeletedAndRowsReachingInAreCutBack) {
    const int64_t now = at(2024, 6, 14, 10, 7, 30);
    const int64_t cutoff = at(2024, 6, 14, 9, 52, 30);
    const int64_t bucket = at(2024, 6, 14, 9, 45);

    const int64_t sessionStart = insertEvent(at(2024, 6, 14, 9, 0), EventKind::session, std::nullopt, 1, "active_start");
    const int64_t sessionInside = insertEvent(at(2024, 6, 14, 10, 0), EventKind::session, std::nullopt, 1, "active_end");
    const int64_t windowRunning = insertEvent(cutoff - 300, EventKind::window, now - 30, 60);
    const int64_t windowJustBefore = insertEvent(cutoff - 10, EventKind::window, cutoff - 10, 1);
    const int64_t windowEndedBefore = insertEvent(at(2024, 6, 14, 9, 0), EventKind::window, at(2024, 6, 14, 9, 30), 90);
    const int64_t windowEndsNearCutoff = insertEvent(cutoff - 100, EventKind::window, cutoff - 15, 4);
    const int64_t windowAtNow = insertEvent(now, EventKind::window, now, 1);
    const int64_t wifiRunning = insertEvent(cutoff - 95, EventKind::wifi, now, 40);
    const int64_t wifiEnded = insertEvent(cutoff - 600, EventKind::wifi, cutoff - 300, 10);
    const int64_t device = insertEvent(cutoff - 50, EventKind::device, cutoff + 50);
    const int64_t power = insertEvent(cutoff - 50, EventKind::power, std::nullopt);
    const int64_t vpn = insertEvent(cutoff - 50, EventKind::vpn, now + 60);
    const int64_t fileInBucket = insertEvent(bucket + 60, EventKind::file, std::nullopt, 1);
    const int64_t fileBefore = insertEvent(bucket - 60, EventKind::file, std::nullopt, 1);
    const int64_t promptBefore = insertEvent(cutoff - 1, EventKind::prompt, std::nullopt, 1);
    changes.record("/r", "a", bucket - 900, false, 1, 0, 0, ChangeFlags());
    changes.record("/r", "a", bucket, false, 1, 0, 0, ChangeFlags());
    changes.record("/r", "a", bucket + 900, false, 1, 0, 0, ChangeFlags());
    const int64_t agentOpen = agents.record(AgentWork({}, "claude", "/w", "open", at(2024, 6, 14, 9, 0), std::nullopt,
                                                      now - 60, 2));
    const int64_t agentClosed = agents.record(AgentWork({}, "claude", "/w", "closed", at(2024, 6, 14, 8, 0),
                                                        at(2024, 6, 14, 9, 0), std::nullopt, 1));
    agents.record(AgentWork({}, "codex", "/w", "inside", cutoff + 60, cutoff + 600, std::nullopt, 1));
    const int64_t agentAcross = agents.record(AgentWork({}, "codex", "/w", "across", cutoff - 600, cutoff + 600,
                                                        cutoff - 700 /* last before start: clamps */, 1));
    sql("INSERT INTO questions (ts) VALUES (?), (?)", {cutoff - 1, cutoff});
    sql("INSERT INTO access_log (ts, client) VALUES (?, 'a'), (?, 'b')", {cutoff - 1, now});
    for (const char* key : {"maintenance.last_day", "file.noisy", "session.heartbeat"}) state.set("x", key);
    sql("INSERT INTO threads (id, name, status) VALUES ('kept', 'Kept', 'active'), ('today', 'Today', 'active'), "
        "('bare', 'Bare', 'active')");
    sql("INSERT INTO thread_aliases (thread_id, name) VALUES ('kept', 'k'), ('today', 't'), ('bare', 'b')");
    sql("INSERT INTO thread_days (thread_id, date) VALUES ('kept', '2024-06-13'), ('today', '2024-06-14')");

    store.clearHistory(HistoryRemovalRange::fifteenMinutes, instant(now));

    for (int64_t gone : {sessionInside, windowJustBefore, windowAtNow, fileInBucket}) EXPECT_FALSE(event(gone)) << gone;
    for (int64_t kept : {sessionStart, windowEndedBefore, wifiEnded, fileBefore, promptBefore})
        EXPECT_TRUE(event(kept)) << kept;
    struct Cut {
        const char* name;
        int64_t id;
        std::optional<int64_t> lastTs;
        std::optional<int64_t> samples;
    };
    const Cut cuts[] = {
        {"window running 300 s before the cutoff", windowRunning, cutoff - 20, 15},
        {"window ending 15 s before the cutoff", windowEndsNearCutoff, cutoff - 20, 5},
        {"Wi-Fi running 95 s before the cutoff", wifiRunning, cutoff, 3},
        {"device", device, cutoff, std::nullopt},
        {"power without last_ts", power, std::nullopt, std::nullopt},
        {"vpn", vpn, cutoff, std::nullopt},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        std::optional<Event> row = event(c.id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->lastTs, c.lastTs);
        EXPECT_EQ(row->samples, c.samples);
    }
    std::vector<Event> ends;
    for (const Event& row : rows())
        if (row.kind == EventKind::session && row.key == "active_end") ends.push_back(row);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], (Event{ends[0].id, cutoff, EventKind::session, "session", "active_end",
                              R"({"reason":"history_cleared"})", cutoff, 1}));

    EXPECT_EQ(column("SELECT CAST(bucket_ts AS TEXT) FROM changes"), Keys{std::to_string(bucket - 900)});
    std::map<std::string, AgentWork> work;
    for (const AgentWork& row : agents.work(at(2024, 6, 14), at(2024, 6, 15))) work[*row.sessionID] = row;
    ASSERT_EQ(work.size(), 3u);
    EXPECT_EQ(work["open"].id, agentOpen);
    EXPECT_EQ(work["open"].endTs, cutoff);
    EXPECT_EQ(work["open"].lastTs, cutoff);
    EXPECT_EQ(work["closed"].id, agentClosed);
    EXPECT_EQ(work["closed"].endTs, at(2024, 6, 14, 9, 0));
    EXPECT_EQ(work["across"].id, agentAcross);
    EXPECT_EQ(work["across"].endTs, cutoff);
    EXPECT_EQ(work["across"].lastTs, cutoff - 600);

    EXPECT_EQ(column("SELECT CAST(ts AS TEXT) FROM questions"), Keys{std::to_string(cutoff - 1)});
    EXPECT_EQ(column("SELECT client FROM access_log"), Keys{"a"});
    EXPECT_EQ(column("SELECT key FROM collector_state"), Keys{"session.heartbeat"});
    EXPECT_EQ(column("SELECT id FROM threads"), Keys{"kept"});
    EXPECT_EQ(column("SELECT name FROM thread_aliases"), Keys{"k"});
    EXPECT_EQ(column("SELECT start_ts || '-' || end_ts FROM history_erased"),
              Keys{std::to_string(cutoff) + "-" + std::to_string(now + 1)});
}

TEST_F(EventStoreClearHistoryTest, AClosedSessionGetsNoEnd) {
    const int64_t now = at(2024, 6, 14, 10, 7, 30);
    insertEvent(at(2024, 6, 14, 9, 0), EventKind::session, std::nullopt, 1, "active_start");
    insertEvent(at(2024, 6, 14, 9, 30), EventKind::session, std::nullopt, 1, "active_end");
    store.clearHistory(HistoryRemovalRange::fifteenMinutes, instant(now));
    EXPECT_EQ(rows().size(), 2u);
}

// Rows a collector buffered and writes after the clear, dated inside the erased stretch (its
// last second `now` included), are dropped; session rows and rows after it are kept.
TEST_F(EventStoreClearHistoryTest, LateRowsInsideTheErasedStretchAreDropped) {
    const int64_t now = at(2024, 6, 14, 10, 7, 30);
    const int64_t cutoff = now - 900;
    const int64_t bucket = at(2024, 6, 14, 9, 45);
    store.clearHistory(HistoryRemovalRange::fifteenMinutes, instant(now));

    struct Case {
        const char* name;
        std::function<bool()> insert;  // whether a row was written
        bool kept;
    };
    auto eventAt = [&](int64_t ts, EventKind kind) {
        return [=, this] { return store.insert(Event{{}, ts, kind, "late", "k", "{}", ts, 1}).has_value(); };
    };
    auto bucketAt = [&](int64_t ts) {
        return [=, this] { return changes.record("/late", "p", ts, false, 1, 0, 0, ChangeFlags()).has_value(); };
    };
    auto workAt = [&](int64_t start, std::optional<int64_t> end) {
        return [=, this] {
            const int64_t before = agents.count();
            agents.record(AgentWork({}, "claude", "/late", "s", start, end, std::nullopt, 1));
            return agents.count() > before;
        };
    };
    const Case cases[] = {
        {"window at the cutoff", eventAt(cutoff, EventKind::window), false},
        {"window stamped now", eventAt(now, EventKind::window), false},
        {"Wi-Fi inside", eventAt(now - 60, EventKind::wifi), false},
        {"window a second before the cutoff", eventAt(cutoff - 1, EventKind::window), true},
        {"window a second after now", eventAt(now + 1, EventKind::window), true},
        {"session inside", eventAt(now - 60, EventKind::session), true},
        {"bucket holding the cutoff", bucketAt(bucket), false},
        {"bucket holding now", bucketAt(at(2024, 6, 14, 10, 0)), false},
        {"bucket before", bucketAt(bucket - 900), true},
        {"bucket after", bucketAt(at(2024, 6, 14, 10, 15)), true},
        {"agent work starting now", workAt(now, now + 60), false},
        {"open agent work started inside", workAt(now - 10, std::nullopt), false},
        {"agent work reaching into the stretch", workAt(cutoff - 600, cutoff + 1), false},
        {"agent work ending at the cutoff", workAt(cutoff - 600, cutoff), true},
        {"agent work after now", workAt(now + 1, now + 60), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.insert(), c.kept) << c.name;
}

TEST_F(EventStoreClearHistoryTest, ClearingAllEmptiesTheTablesAndKeepsStateAndConsent) {
    const int64_t now = at(2024, 6, 14, 10, 0);
    insertEvent(now - 86400 * 30, EventKind::window, now - 86400 * 30, 1);
    insertEvent(now - 10, EventKind::session, std::nullopt, 1, "active_start");
    changes.record("/r", "a", now - 86400, false, 1, 0, 0, ChangeFlags());
    agents.record(AgentWork({}, "claude", "/w", "s", now - 3600, std::nullopt, now - 60, 1));
    derivedDays({"2024-05-01", "2024-06-14"});
    sql("INSERT INTO weeks (iso_week) VALUES ('2024-W18')");
    sql("INSERT INTO threads (id, name, status) VALUES ('t', 'T', 'active')");
    sql("INSERT INTO thread_aliases (thread_id, name) VALUES ('t', 'a')");
    sql("INSERT INTO thread_days (thread_id, date) VALUES ('t', '2024-05-01')");
    sql("INSERT INTO questions (ts) VALUES (1)");
    sql("INSERT INTO access_log (ts) VALUES (1)");
    sql("INSERT INTO access_consent (id, settings_json, updated_at) VALUES (1, '{}', 1)");
    for (const char* key : {"maintenance.last_day", "file.noisy", "session.heartbeat", "claude.inbox_offset"})
        state.set("x", key);
    eraseHistory(10, 20);

    store.clearHistory(HistoryRemovalRange::all, instant(now));

    const auto after = snapshot();
    for (const char* table : {"events", "changes", "agent_work", "day_places", "activity_days", "days", "thread_days",
                              "thread_aliases", "threads", "weeks", "questions", "access_log"})
        EXPECT_TRUE(after.at(table).empty()) << table;
    EXPECT_EQ(column("SELECT key FROM collector_state ORDER BY key"), (Keys{"claude.inbox_offset", "session.heartbeat"}));
    EXPECT_EQ(after.at("access_consent").size(), 1u);
    EXPECT_EQ(column("SELECT start_ts || '-' || end_ts FROM history_erased ORDER BY rowid"),
              (Keys{"10-20", "0-" + std::to_string(now + 1)}));

    EXPECT_FALSE(store.insert(Event{{}, now - 86400 * 400, EventKind::window, "late", "k", "{}", {}, 1}));
    EXPECT_FALSE(changes.record("/r", "a", now - 86400, false, 1, 0, 0, ChangeFlags()));
    EXPECT_TRUE(store.recordSession(SessionMarker::activeStart, "launch", instant(now - 5)));
    EXPECT_TRUE(store.insert(Event{{}, now + 1, EventKind::window, "new", "k", "{}", {}, 1}));
}

TEST_F(EventStoreClearHistoryTest, AFailingStatementLeavesEveryTableUnchanged) {
    const int64_t now = at(2024, 6, 14, 10, 7, 30);
    insertEvent(now - 60, EventKind::window, now - 30, 2);
    insertEvent(now - 1200, EventKind::session, std::nullopt, 1, "active_start");
    changes.record("/r", "a", now - 300, false, 1, 0, 0, ChangeFlags());
    agents.record(AgentWork({}, "claude", "/w", "s", now - 3600, std::nullopt, now - 60, 1));
    derivedDays({"2024-06-14"});
    sql("INSERT INTO weeks (iso_week) VALUES ('2024-W24')");
    state.set("x", "maintenance.last_day");
    // The weeks come late in the transaction: everything before them must come back.
    sql("CREATE TRIGGER refuse_weeks BEFORE DELETE ON weeks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const auto before = snapshot();

    for (HistoryRemovalRange range : HistoryRemovalRange::allCases()) {
        SCOPED_TRACE(range.rawValue());
        EXPECT_THROW(store.clearHistory(range, instant(now)), DatabaseError);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(EventStoreClearHistoryTest, TrimmingErasedStretchesThatEndAfterNow) {
    const int64_t now = at(2024, 6, 14, 10, 0);
    // A clear made while the clock ran a day ahead, one reaching past now, one in the past.
    eraseHistory(now + 86400 - 900, now + 86400 + 1);
    eraseHistory(now - 600, now + 600);
    eraseHistory(now - 7200, now - 3600);
    EXPECT_FALSE(store.insert(Event{{}, now + 60, EventKind::window, "w", "k", "{}", {}, 1}));

    store.trimErasedStretches(instant(now));

    EXPECT_EQ(column("SELECT start_ts || '-' || end_ts FROM history_erased ORDER BY start_ts"),
              (Keys{std::to_string(now - 7200) + "-" + std::to_string(now - 3600),
                    std::to_string(now - 600) + "-" + std::to_string(now)}));
    EXPECT_TRUE(store.insert(Event{{}, now, EventKind::window, "w", "k", "{}", {}, 1}));
    EXPECT_TRUE(store.insert(Event{{}, now + 86400, EventKind::window, "w", "k", "{}", {}, 1}));
    EXPECT_FALSE(store.insert(Event{{}, now - 1, EventKind::window, "w", "k", "{}", {}, 1}));
    EXPECT_TRUE(changes.record("/r", "a", at(2024, 6, 14, 10, 15), false, 1, 0, 0, ChangeFlags()));
}
