#include "Core/Days/DayVersions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseMigrations.hpp"
#include "Core/Events/EventKind.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/DayCounters.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

// The number of migrations before the one that made the counters.
size_t beforeTheCounters() {
    const std::vector<std::string> all = DatabaseMigrations::identifiers();
    return static_cast<size_t>(std::find(all.begin(), all.end(), "v11_day_versions") - all.begin());
}

using Slots = testing::DayCounters::Slots;

Slots freshSlots(Connection& db) { return testing::DayCounters::freshSlots(db); }

Slots storedSlots(Connection& db) { return testing::DayCounters::storedSlots(db); }

void expectCountersOfTheRows(Database& database, const std::string& after) {
    testing::DayCounters::expectOfTheRows(database, after);
}

class DayVersionsTest : public ::testing::Test {
protected:
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(instant(at("2024-03-12", 23)));
    EventStore events{database, clock, calendar};
    ChangeStore changes{database, calendar};
    AgentWorkStore agents{database, calendar};

    int64_t at(const char* day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }

    std::map<std::string, DayFingerprint> fingerprints(const std::vector<std::string>& days) {
        return database->read([&](Connection& db) { return DayVersions::agentFingerprints(db, days, calendar); });
    }
    std::vector<std::string> dayKeys(const std::string& from, const std::string& to) const {
        std::vector<std::string> keys{from};
        while (keys.back() < to) keys.push_back(*LocalDay::dayKey(1, keys.back(), calendar));
        return keys;
    }

    // The stores' own per-day readings.
    std::map<std::string, DayVersion> fromStores(const std::string& from, const std::string& to) {
        std::map<std::string, DayVersion> days;
        for (const auto& [key, print] : events.fingerprintsByDay(EventKindFilter::activity, from, to)) days[key].activity = print;
        for (const auto& [key, print] : changes.fingerprintsByDay(from, to)) days[key].changes = print;
        return days;
    }
    std::map<std::string, DayVersion> fromCounters(const std::vector<std::string>& keys) {
        std::map<std::string, DayVersion> days = database->read([&](Connection& db) { return DayVersions::read(db, keys, calendar); });
        // Only the fingerprints are compared with the stores.
        for (auto& [key, version] : days) {
            version.context = {};
            version.activityID = version.contextID = version.changesID = 0;
        }
        for (auto it = days.begin(); it != days.end();) {
            it = it->second.activity.events + it->second.changes.events > 0 ? std::next(it) : days.erase(it);
        }
        return days;
    }

    void writeDay(const char* day) {
        events.recordSession(SessionMarker::activeStart, "launch", instant(at(day, 9)));
        events.recordWindowSample("Editor", "org.example.editor", "notes.md", std::nullopt, std::nullopt, std::nullopt,
                                  false, instant(at(day, 9, 1)));
        events.recordWindowSample("Editor", "org.example.editor", "notes.md", std::nullopt, std::nullopt, std::nullopt,
                                  false, instant(at(day, 9, 2)));
        events.recordWindowSample("Vault", "org.example.vault", "", std::nullopt, std::nullopt, HiddenReason::privateBrowsing,
                                  true, instant(at(day, 9, 3)));
        events.recordFileBucket("/home/me/code", "src", instant(at(day, 9, 15)), 3, false);
        events.recordFileBucket("/home/me/code", "src", instant(at(day, 9, 15)), 2, true);
        events.recordPrompt("claude", std::string("/home/me/code"), std::string("s1"), instant(at(day, 9, 20)));
        events.insert(Event{std::nullopt, at(day, 10), EventKind::wifi, "wifi", std::string("home"),
                            R"({"state":"connected","ssid":"home"})", at(day, 11), 40});
        ChangeFlush flush;
        flush.rows = {ChangeRow{std::nullopt, at(day, 9, 15), "/home/me/code", "src/a.c", false, 2, 1, 1, {}},
                      ChangeRow{std::nullopt, at(day, 9, 15), "/home/me/code", "src/b.c", false, 1, 0, 0, {}},
                      ChangeRow{std::nullopt, at(day, 9, 30), "/home/me/code", "docs", true, 4, 0, 0, {}}};
        changes.commit(flush);
        changes.record("/home/me/code", "src/a.c", at(day, 9, 15), false, 5, 0, 2, {});
        agents.record(AgentWork(std::nullopt, "claude", "/home/me/code", "s1", at(day, 9, 5), at(day, 9, 50), at(day, 9, 50), 2));
        agents.begin("codex", "/home/me/code", std::string("c1"), instant(at(day, 22)), true, 1800);
        agents.touch("codex", std::string("c1"), instant(at(day, 22, 30)), 1800);
    }
};

TEST_F(DayVersionsTest, TheKindsCountedAreTheEventKindsOfTheStores) {
    EXPECT_EQ(DayVersionsSchema::activity().member("r"), "(r." + EventKind::activitySQL() + ")");
    std::string context;
    for (EventKind kind : EventKind::allCases()) {
        if (std::find(EventKind::activity().begin(), EventKind::activity().end(), kind) != EventKind::activity().end()) continue;
        context += std::string(context.empty() ? "" : ", ") + "'" + std::string(kind.rawValue()) + "'";
    }
    EXPECT_EQ(DayVersionsSchema::context().member("r"), "(r.kind IN (" + context + "))");
}

TEST_F(DayVersionsTest, EveryWriteKeepsTheCountersOfTheRowsItWrote) {
    const std::vector<std::pair<std::string, std::function<void()>>> writes{
        {"a day of capture", [&] { writeDay("2024-03-11"); }},
        {"another day", [&] { writeDay("2024-03-12"); }},
        {"a window row growing", [&] {
             events.recordWindowSample("Editor", "org.example.editor", "notes.md", std::nullopt, std::nullopt,
                                       std::nullopt, false, instant(at("2024-03-12", 9, 4)));
         }},
        {"a window row cut back", [&] { sql("UPDATE events SET last_ts = ts WHERE kind = 'window'"); }},
        {"rows moved to another quarter hour", [&] { sql("UPDATE events SET ts = ts + 3600 WHERE kind = 'prompt'"); }},
        {"a window turned context", [&] { sql("UPDATE events SET kind = 'power' WHERE kind = 'window' AND source = 'org.example.vault'"); }},
        {"an unknown kind in and out", [&] {
             sql("INSERT INTO events (ts, kind, source) VALUES (?, 'comet', 'x')", {at("2024-03-12", 12)});
             sql("UPDATE events SET kind = 'prompt' WHERE kind = 'comet'");
         }},
        {"a folder collapsed", [&] { changes.collapseSubtree("/home/me/code", "src", at("2024-03-11", 9, 15), ChangeFlags::collapsed); }},
        {"an interval closed", [&] { agents.end("codex", std::string("c1"), instant(at("2024-03-12", 23, 40)), 1800); }},
        {"an interval's end cut back", [&] { sql("UPDATE agent_work SET end_ts = end_ts - 60 WHERE end_ts IS NOT NULL"); }},
        {"an interval moved to another quarter hour", [&] { sql("UPDATE agent_work SET start_ts = start_ts - 900"); }},
        {"a day's changes deleted", [&] { changes.deleteChanges("2024-03-11"); }},
        {"prompts deleted", [&] { events.deletePrompts("claude", at("2024-03-12", 0)); }},
        {"history cleared", [&] { events.clearHistory(HistoryRemovalRange::oneHour, instant(at("2024-03-12", 22, 45))); }},
        {"events purged", [&] { events.deleteEvents(at("2024-03-12", 0)); }},
        {"agent work purged", [&] { agents.deleteWork(instant(at("2024-03-13", 0))); }},
    };
    for (const auto& [name, write] : writes) {
        write();
        expectCountersOfTheRows(*database, name);
        EXPECT_EQ(fromCounters({"2024-03-10", "2024-03-11", "2024-03-12", "2024-03-13"}),
                  fromStores("2024-03-10", "2024-03-13"))
            << name;
        for (const auto& [from, to] : {std::pair{"2024-03-10", "2024-03-13"}, {"2024-03-12", "2024-03-12"}})
            EXPECT_EQ(fingerprints(dayKeys(from, to)), agents.fingerprintsByDay(from, to)) << name << " " << from;
    }
}

TEST_F(DayVersionsTest, TheWholeHistoryCountsTheRowsFromTheirFirstToTheirLastMoment) {
    writeDay("2024-03-11");
    writeDay("2024-03-12");
    sql("DELETE FROM events WHERE id = (SELECT MAX(id) FROM events WHERE kind = 'window')");
    // A row of the last hour, still after the seal.
    const int64_t now = unixSeconds(SystemClock().now());
    events.insert(Event{std::nullopt, now - 60, EventKind::window, "org.example.editor", std::nullopt, "{}", now - 5, 3});
    const DayVersions::Totals activity =
        database->read([](Connection& db) { return DayVersions::totals(db, DayVersionsSchema::activity()); });
    const DayVersions::Totals expected = database->read([](Connection& db) {
        const std::string kinds = EventKind::activitySQL();
        return DayVersions::Totals{*db.value<int64_t>("SELECT COUNT(*) FROM events WHERE " + kinds),
                                   db.value<int64_t>("SELECT MIN(ts) FROM events WHERE " + kinds),
                                   db.value<int64_t>("SELECT MAX(COALESCE(last_ts, ts)) FROM events WHERE " + kinds)};
    });
    EXPECT_EQ(activity, expected);
    EXPECT_EQ(database->read([](Connection& db) { return DayVersions::totals(db, DayVersionsSchema::changes()); }).rows,
              changes.count());
    sql("DELETE FROM changes");
    EXPECT_EQ(database->read([](Connection& db) { return DayVersions::totals(db, DayVersionsSchema::changes()); }),
              DayVersions::Totals{});
}

TEST_F(DayVersionsTest, DaysOffTheQuarterHoursAreCountedFromTheirRows) {
    // Monrovia kept 44 minutes 30 seconds behind UTC until 1972.
    calendar = Calendar::inTimeZone("Africa/Monrovia");
    EventStore monrovia(database, clock, calendar);
    const int64_t start = LocalDay::range("1971-05-04", calendar)->start;
    ASSERT_NE(start % 900, 0);
    for (int64_t ts : {start - 100, start + 10, start + 40'000, start + 86'390, start + 86'500}) {
        monrovia.insert(Event{std::nullopt, ts, EventKind::prompt, "claude", std::nullopt, "{}", ts, 1});
    }
    const std::map<std::string, DayVersion> counted =
        database->read([&](Connection& db) { return DayVersions::read(db, {"1971-05-03", "1971-05-04", "1971-05-05"}, calendar); });
    const std::map<std::string, DayFingerprint> rows =
        monrovia.fingerprintsByDay(EventKindFilter::activity, "1971-05-03", "1971-05-05");
    ASSERT_EQ(counted.size(), rows.size());
    for (const auto& [key, print] : rows) EXPECT_EQ(counted.at(key).activity, print) << key;
}

TEST_F(DayVersionsTest, RowsOfTheLastHourAreReadFromTheRowsUntilAWriteSealsThem) {
    const int64_t now = unixSeconds(SystemClock().now());
    const std::string today = LocalDay::dayKey(Instant(std::chrono::seconds(now)), calendar);
    EventStore live(database, std::make_shared<SystemClock>(), calendar);
    live.recordSession(SessionMarker::activeStart, "launch", Instant(std::chrono::seconds(now - 600)));
    live.recordWindowSample("Editor", "org.example.editor", "notes.md", std::nullopt, std::nullopt, std::nullopt, false,
                            Instant(std::chrono::seconds(now - 590)));
    changes.record("/home/me/code", "src/a.c", now / 900 * 900, false, 3, 0, 0, {});
    const auto slotsAfter = [&](int64_t from) {
        return database->read([&](Connection& db) {
            return *db.value<int64_t>("SELECT COUNT(*) FROM day_versions WHERE slot >= ?", {from / 900});
        });
    };
    EXPECT_EQ(slotsAfter(now - 900), 0);
    EXPECT_EQ(fromCounters({today}), fromStores(today, today));

    // The next seal counts them, and the counters then hold them.
    database->write([&](Connection& db) { EXPECT_TRUE(DayVersionsSchema::seal(db, (now / 900 + 1) * 900)); });
    EXPECT_GT(slotsAfter(now - 900), 0);
    expectCountersOfTheRows(*database, "sealed");
    EXPECT_EQ(fromCounters({today}), fromStores(today, today));
    // The triggers count them from now on.
    live.recordWindowSample("Editor", "org.example.editor", "notes.md", std::nullopt, std::nullopt, std::nullopt, false,
                            Instant(std::chrono::seconds(now - 580)));
    changes.record("/home/me/code", "src/b.c", now / 900 * 900, false, 1, 0, 0, {});
    expectCountersOfTheRows(*database, "written after the seal moved");
    EXPECT_EQ(fromCounters({today}), fromStores(today, today));
    database->write([&](Connection& db) { EXPECT_FALSE(DayVersionsSchema::seal(db, now - 7200)); });
}

// A row whose samples were written as text leaves that text in its new quarter hour's
// counter; the day is read from that quarter hour's rows, where the text counts no samples.
TEST_F(DayVersionsTest, ACounterLeftAsTextIsReadFromItsQuarterHoursRows) {
    writeDay("2024-03-11");
    const DayVersion before = fromCounters({"2024-03-11"}).at("2024-03-11");
    sql("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', 'org.example.editor', "
        "'{\"app\":\"Editor\"}', ?, 'many')",
        {at("2024-03-11", 14), at("2024-03-11", 14, 1)});
    const std::optional<std::string> type = database->read([&](Connection& db) {
        return db.value<std::string>("SELECT typeof(samples) FROM day_versions WHERE source = 'activity' AND slot = ?",
                                     {at("2024-03-11", 14) / 900});
    });
    ASSERT_EQ(type, std::optional<std::string>("text"));
    std::map<std::string, DayVersion> after;
    ASSERT_NO_THROW(after = fromCounters({"2024-03-11"}));
    ASSERT_TRUE(after.contains("2024-03-11"));
    EXPECT_EQ(after.at("2024-03-11").activity.events, before.activity.events + 1);
    EXPECT_EQ(after.at("2024-03-11").activity.samples, before.activity.samples);
    EXPECT_EQ(after.at("2024-03-11").activity.maxTs, std::max(before.activity.maxTs, at("2024-03-11", 14, 1)));
}

// Each write to an interval moves the agent work of every day it reaches, and of no other day.
TEST_F(DayVersionsTest, TheAgentWorkOfADayMovesWithEachIntervalThatReachesIt) {
    using Keys = std::set<std::string>;
    const std::vector<std::string> days{"2024-03-09", "2024-03-10", "2024-03-11", "2024-03-12", "2024-03-13"};
    const int64_t reach = 1800;
    auto read = [&] {
        return database->read([&](Connection& db) { return DayVersions::agentWork(db, days, calendar, reach); });
    };
    auto work = [&](const char* session, int64_t start, std::optional<int64_t> end, int64_t prompts = 0) {
        agents.record(AgentWork(std::nullopt, "claude", "/home/me/code", std::string(session), start, end,
                                end.value_or(start), prompts));
    };
    work("a", at("2024-03-10", 9, 5), at("2024-03-10", 9, 50), 2);
    work("b", at("2024-03-10", 9, 10), at("2024-03-10", 9, 20));  // the same quarter hour as "a"
    work("night", at("2024-03-10", 23, 30), at("2024-03-11", 1));
    work("long", at("2024-03-09", 8), at("2024-03-11", 8));
    EXPECT_EQ(read().count("2024-03-09") + read().count("2024-03-10") + read().count("2024-03-11"), 3u);
    EXPECT_EQ(read().count("2024-03-13"), 0u);

    struct Write {
        const char* what;
        std::function<void()> write;
        Keys moved;
        // The days whose agent work fingerprints move, where not those: a fingerprint counts an
        // interval until its end or last activity only.
        std::optional<Keys> printed = std::nullopt;
    };
    const Write writes[] = {
        {"an interval inside a day", [&] { work("c", at("2024-03-11", 14), at("2024-03-11", 15)); }, {"2024-03-11"}},
        // "night" starts in the same quarter hour and ends on the next day.
        {"an interval beside one across midnight", [&] { work("late", at("2024-03-10", 23, 35), at("2024-03-10", 23, 40)); },
         {"2024-03-10", "2024-03-11"}, Keys{"2024-03-10"}},
        {"an interval across midnight", [&] { work("d", at("2024-03-11", 23, 50), at("2024-03-12", 0, 20)); },
         {"2024-03-11", "2024-03-12"}},
        {"an end moved past midnight",
         [&] { sql("UPDATE agent_work SET end_ts = ?, last_ts = ? WHERE session_id = 'night'", {at("2024-03-12", 2), at("2024-03-12", 2)}); },
         {"2024-03-10", "2024-03-11", "2024-03-12"}},
        {"an end cut back before midnight",
         [&] { sql("UPDATE agent_work SET end_ts = ?, last_ts = ? WHERE session_id = 'night'", {at("2024-03-10", 23, 45), at("2024-03-10", 23, 45)}); },
         {"2024-03-10", "2024-03-11", "2024-03-12"}},
        {"a prompt counted", [&] { sql("UPDATE agent_work SET prompts = prompts + 1 WHERE session_id = 'b'"); }, {"2024-03-10"}},
        // "a" ends later in the same quarter hour: no greatest value moves.
        {"an end cut back under another of its quarter hour",
         [&] { sql("UPDATE agent_work SET end_ts = ?, last_ts = ? WHERE session_id = 'b'", {at("2024-03-10", 9, 15), at("2024-03-10", 9, 15)}); },
         {"2024-03-10"}},
        {"two ends of a quarter hour exchanged",
         [&] {
             sql("UPDATE agent_work SET end_ts = CASE session_id WHEN 'a' THEN ? ELSE ? END WHERE session_id IN ('a', 'b')",
                 {at("2024-03-10", 9, 15), at("2024-03-10", 9, 50)});
         },
         {"2024-03-10"}},
        {"an interval removed", [&] { sql("DELETE FROM agent_work WHERE session_id = 'a'"); }, {"2024-03-10"}},
        {"an interval begun and touched",
         [&] {
             agents.begin("codex", "/home/me/code", std::string("o"), instant(at("2024-03-12", 10)), true, 1800);
             agents.touch("codex", std::string("o"), instant(at("2024-03-12", 10, 20)), 1800);
         },
         {"2024-03-12"}},
        // Open until its last activity and the reach: past midnight.
        {"an open interval touched late in the day",
         [&] { agents.touch("codex", std::string("o"), instant(at("2024-03-12", 23, 50)), 100'000); },
         {"2024-03-12", "2024-03-13"}, Keys{"2024-03-12"}},
        {"the open interval closed", [&] { agents.end("codex", std::string("o"), instant(at("2024-03-12", 23, 55)), 100'000); },
         {"2024-03-12", "2024-03-13"}, Keys{"2024-03-12"}},
        {"the days of an interval cut out", [&] { agents.deleteWorkOnDay("2024-03-10"); },
         {"2024-03-09", "2024-03-10", "2024-03-11"}},
        {"agent work purged", [&] { agents.deleteWork(instant(at("2024-03-14", 0))); },
         {"2024-03-09", "2024-03-11", "2024-03-12"}},
    };
    // Whether a day's value differs between two readings, present in one and not the other included.
    auto movedIn = [](const auto& before, const auto& after, const std::string& day) {
        const auto was = before.find(day);
        const auto is = after.find(day);
        return (was == before.end()) != (is == after.end()) || (was != before.end() && was->second != is->second);
    };
    auto previous = read();
    auto previousPrints = fingerprints(days);
    for (const Write& write : writes) {
        SCOPED_TRACE(write.what);
        write.write();
        expectCountersOfTheRows(*database, write.what);
        const auto prints = fingerprints(days);
        EXPECT_EQ(prints, agents.fingerprintsByDay(days.front(), days.back()));
        const auto now = read();
        for (const std::string& day : days) {
            EXPECT_EQ(movedIn(previous, now, day), write.moved.contains(day)) << day;
            EXPECT_EQ(movedIn(previousPrints, prints, day), write.printed.value_or(write.moved).contains(day)) << day;
        }
        previous = now;
        previousPrints = prints;
    }
    EXPECT_TRUE(read().empty());
}

// The rows of the last hour are counted from the rows until a seal counts them: the same
// agent work either way, and the same before and after the migration made the counters.
TEST_F(DayVersionsTest, TheAgentWorkOfTheLastHourIsTheSameBeforeAndAfterTheSeal) {
    const int64_t now = unixSeconds(SystemClock().now());
    const std::string today = LocalDay::dayKey(Instant(std::chrono::seconds(now)), calendar);
    const std::optional<std::string> yesterday = LocalDay::dayKey(-1, today, calendar);
    ASSERT_TRUE(yesterday);
    const std::vector<std::string> days{*yesterday, today};
    agents.record(AgentWork(std::nullopt, "claude", "/w", std::string("s"), now - 600, now - 300, now - 300, 1));
    agents.begin("codex", "/w", std::string("o"), Instant(std::chrono::seconds(now - 500)), false, 1800);
    auto read = [&] {
        return database->read([&](Connection& db) { return DayVersions::agentWork(db, days, calendar, 1800); });
    };
    const auto unsealed = read();
    ASSERT_EQ(unsealed.count(today), 1u);
    const auto printed = fingerprints(days);
    EXPECT_EQ(printed, agents.fingerprintsByDay(days.front(), days.back()));
    database->write([&](Connection& db) { EXPECT_TRUE(DayVersionsSchema::seal(db, (now / 900 + 1) * 900)); });
    EXPECT_EQ(read(), unsealed);
    EXPECT_EQ(fingerprints(days), printed);
    agents.touch("codex", std::string("o"), Instant(std::chrono::seconds(now - 100)), 1800);
    EXPECT_NE(read().at(today), unsealed.at(today));
}

TEST(DayVersionsMigrationTest, ADatabaseBeforeTheMigrationIsCountedFromItsRows) {
    // As the tool reads a database the application has not opened since it was updated.
    const Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    auto old = Database::openInMemory({.migrationLimitForTesting = beforeTheCounters()});
    const int64_t start = LocalDay::range("2024-03-11", calendar)->start;
    old->write([&](Connection& db) {
        db.execute("INSERT INTO events (ts, kind, source, last_ts, samples) VALUES (?, 'window', 'a', ?, 4)",
                   {start + 3600, start + 3700});
        db.execute("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, '/r', 'p', 2)", {start + 900});
    });
    const std::map<std::string, DayVersion> days =
        old->read([&](Connection& db) { return DayVersions::read(db, {"2024-03-11"}, calendar); });
    ASSERT_EQ(days.count("2024-03-11"), 1u);
    EXPECT_EQ(days.at("2024-03-11").activity, (DayFingerprint{1, start + 3700, 4, 0}));
    EXPECT_EQ(days.at("2024-03-11").changes, (DayFingerprint{1, start + 900, 2, 0}));
    EXPECT_EQ(old->read([](Connection& db) { return DayVersions::totals(db, DayVersionsSchema::activity()); }),
              (DayVersions::Totals{1, start + 3600, start + 3700}));

    // Agent work counts as on a database with the counters.
    auto current = Database::openInMemory();
    for (Database* database : {old.get(), current.get()})
        database->write([&](Connection& db) {
            db.execute("INSERT INTO agent_work (tool, start_ts, end_ts, last_ts, prompts) VALUES ('claude', ?, ?, ?, 2)",
                       {start + 600, start + 90'000, start + 90'000});
        });
    auto agentWork = [&](Database& database) {
        return database.read(
            [&](Connection& db) { return DayVersions::agentWork(db, {"2024-03-11", "2024-03-12"}, calendar, 1800); });
    };
    EXPECT_EQ(agentWork(*old).size(), 2u);
    EXPECT_EQ(agentWork(*old), agentWork(*current));
}

// A database with the counters but not yet the checksum: the migration sums the intervals
// stored, and the triggers keep the sums both before and after the next seal.
TEST(DayVersionsMigrationTest, TheChecksumsMigrationSumsTheStoredIntervalsAndTheTriggersKeepThem) {
    testing::TemporaryDirectory folder;
    const auto url = folder / "morrowlake.sqlite";
    const DatabaseKey key = DatabaseKey::random();
    const std::vector<std::string> all = DatabaseMigrations::identifiers();
    const size_t before = static_cast<size_t>(std::find(all.begin(), all.end(), "v16_agent_work_checksum") - all.begin());
    ASSERT_LT(before, all.size());
    const Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    const std::vector<std::string> days{"2024-03-11", "2024-03-12"};
    auto agentWork = [&](Database& database) {
        return database.read([&](Connection& db) { return DayVersions::agentWork(db, days, calendar, 1800); });
    };
    const int64_t start = LocalDay::range("2024-03-11", calendar)->start;
    std::map<std::string, uint64_t> unmigrated;
    {
        auto old = Database::open(url, key, std::nullopt, {.migrationLimitForTesting = before});
        old->write([&](Connection& db) {
            for (int i = 0; i < 12; ++i)
                db.execute("INSERT INTO agent_work (tool, start_ts, end_ts, last_ts, prompts) VALUES ('claude', ?, ?, ?, ?)",
                           {start + i * 500, i % 4 ? DatabaseValue(start + i * 500 + 1200) : DatabaseValue(),
                            start + i * 500 + 300, i % 3});
        });
        ASSERT_FALSE(old->read([](Connection& db) { return DayVersionsSchema::hasChecksum(db); }));
        unmigrated = agentWork(*old);
    }
    auto migrated = Database::open(url, key);
    ASSERT_TRUE(migrated->read([](Connection& db) { return DayVersionsSchema::hasChecksum(db); }));
    const Slots stored = migrated->read([](Connection& db) { return storedSlots(db); });
    EXPECT_EQ(stored, migrated->read([](Connection& db) { return freshSlots(db); }));
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const auto& slot) { return slot.second[6] > 0; }));
    // Read from the rows before, from the counters now: the same.
    EXPECT_EQ(agentWork(*migrated), unmigrated);

    auto cutBack = [&](const std::string& after) {
        migrated->write([](Connection& db) { db.execute("UPDATE agent_work SET end_ts = end_ts - 30 WHERE id % 2 = 0"); });
        expectCountersOfTheRows(*migrated, after);
    };
    cutBack("an update under the migration's triggers");
    const int64_t now = unixSeconds(SystemClock().now());
    migrated->write([&](Connection& db) { ASSERT_TRUE(DayVersionsSchema::seal(db, (now / 900 + 1) * 900)); });
    cutBack("an update after the seal wrote the triggers again");
}

TEST(DayVersionsMigrationTest, TheMigrationCountsTheRowsAlreadyStored) {
    testing::TemporaryDirectory folder;
    const auto url = folder / "morrowlake.sqlite";
    const DatabaseKey key = DatabaseKey::random();
    const size_t before = beforeTheCounters();
    {
        auto old = Database::open(url, key, std::nullopt, {.migrationLimitForTesting = before});
        old->write([](Connection& db) {
            for (int i = 0; i < 40; ++i) {
                const int64_t ts = 1'710'000'000 + i * 977;
                db.execute("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, ?, 's', ?, ?, ?)",
                           {ts, i % 5 == 0 ? "wifi" : "window", i % 7 == 0 ? R"({"title":"","hidden":"private"})" : "{}",
                            ts + i, i % 3 - 1});
                db.execute("INSERT INTO changes (bucket_ts, root, path, is_dir, here, away, agent) VALUES (?, '/r', ?, ?, ?, 1, 0)",
                           {ts / 900 * 900, "p" + std::to_string(i), i % 4 == 0 ? 1 : 0, i % 6});
                db.execute("INSERT INTO agent_work (tool, start_ts, end_ts, last_ts, prompts) VALUES ('claude', ?, ?, ?, ?)",
                           {ts, i % 2 ? DatabaseValue(ts + 600) : DatabaseValue(), ts + 300, i % 3});
            }
        });
        ASSERT_FALSE(old->read([](Connection& db) { return db.tableExists("day_versions"); }));
    }
    auto migrated = Database::open(url, key);
    const Slots stored = migrated->read([](Connection& db) { return storedSlots(db); });
    EXPECT_EQ(stored, migrated->read([](Connection& db) { return freshSlots(db); }));
    EXPECT_FALSE(stored.empty());
}

}  // namespace
}  // namespace morrowlake
