#include "Core/Agents/AgentWorkStore.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "Core/Calendar/Calendar.hpp"
#include "Support/DayKeyRanges.hpp"
#include "Support/DayRecordPrinting.hpp"
#include "Support/QueryPlan.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;

namespace {

constexpr double storeTimeout = 1800;

struct Begin {
    int64_t at;
    const char* session = "s";
    const char* workdir = "/w";
    bool countsPrompt = true;
};
struct Touch {
    int64_t at;
    const char* session = "s";
};
struct End {
    int64_t at;
    const char* session = "s";
};
using Step = std::variant<Begin, Touch, End>;

// The stored shape of one row, without its id.
struct Stored {
    std::string workdir;
    std::optional<std::string> session;
    int64_t start;
    std::optional<int64_t> end;
    int64_t last;
    int64_t prompts;
    friend bool operator==(const Stored&, const Stored&) = default;
};

std::ostream& operator<<(std::ostream& out, const Stored& s) {
    return out << "{" << s.workdir << " " << s.session.value_or("<null>") << " " << s.start << "–"
               << (s.end ? std::to_string(*s.end) : "open") << " last " << s.last << " prompts " << s.prompts << "}";
}

std::optional<std::string> session(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

class AgentWorkStoreTest : public ::testing::Test {
protected:
    morrowlake::testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    AgentWorkStore store{database, calendar};

    int64_t local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const {
        return unixSeconds(*calendar.date(year, month, day, hour, minute, second));
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

    void apply(const Step& step) {
        if (const auto* b = std::get_if<Begin>(&step))
            store.begin("claude", b->workdir, session(b->session), instant(b->at), b->countsPrompt, storeTimeout);
        else if (const auto* t = std::get_if<Touch>(&step))
            store.touch("claude", session(t->session), instant(t->at), storeTimeout);
        else if (const auto* e = std::get_if<End>(&step))
            store.end("claude", session(e->session), instant(e->at), storeTimeout);
    }

    std::vector<Stored> rows() {
        return database->read([](Connection& db) {
            std::vector<Stored> all;
            for (const Row& row : db.rows("SELECT * FROM agent_work ORDER BY id")) {
                const AgentWork w = AgentWork::fromRow(row);
                all.push_back({w.workdir, w.sessionID, w.startTs, w.endTs, w.lastTs, w.prompts});
            }
            return all;
        });
    }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    void insertClosed(int64_t start, int64_t end, int64_t prompts = 3, const char* workdir = "/w") {
        sql("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
            "VALUES ('claude', ?, 's', ?, ?, ?, ?)",
            {workdir, start, end, end, prompts});
    }
};

}  // namespace

TEST_F(AgentWorkStoreTest, IntervalArithmetic) {
    const int64_t t = 1'710'000'000;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Stored> expected;
    };
    const Case cases[] = {
        {"begin within 1800 s extends", {Begin{t}, Begin{t + 1800}}, {{"/w", "s", t, {}, t + 1800, 2}}},
        {"begin at 1801 s closes at last + 1800 and opens anew",
         {Begin{t}, Begin{t + 1801}},
         {{"/w", "s", t, t + 1800, t + 1800, 1}, {"/w", "s", t + 1801, {}, t + 1801, 1}}},
        {"late begin pulls the start back, keeps the last activity",
         {Begin{t}, Begin{t - 100}},
         {{"/w", "s", t - 100, {}, t, 2}}},
        {"a begin that counts no prompt", {Begin{t}, Begin{t + 10, "s", "/w", false}}, {{"/w", "s", t, {}, t + 10, 1}}},
        {"a begin replaces the folder", {Begin{t}, Begin{t + 10, "s", "/other/"}}, {{"/other", "s", t, {}, t + 10, 2}}},
        {"no session and the empty session are one",
         {Begin{t, nullptr}, Begin{t + 5, ""}},
         {{"/w", std::nullopt, t, {}, t + 5, 2}}},
        {"touch within the time-out advances the last activity", {Begin{t}, Touch{t + 1800}}, {{"/w", "s", t, {}, t + 1800, 1}}},
        {"an earlier touch never moves the last activity back",
         {Begin{t}, Touch{t + 600}, Touch{t + 60}},
         {{"/w", "s", t, {}, t + 600, 1}}},
        {"late touch continues in the same folder without prompts",
         {Begin{t, "s", "/proj"}, Touch{t + 1801}},
         {{"/proj", "s", t, t + 1800, t + 1800, 1}, {"/proj", "s", t + 1801, {}, t + 1801, 0}}},
        {"late end closes where the silence began plus 1800", {Begin{t}, End{t + 5000}}, {{"/w", "s", t, t + 1800, t + 1800, 1}}},
        {"end in time closes at the signal", {Begin{t}, End{t + 60}}, {{"/w", "s", t, t + 60, t + 60, 1}}},
        {"end at exactly 1800 s closes at the signal", {Begin{t}, End{t + 1800}}, {{"/w", "s", t, t + 1800, t + 1800, 1}}},
        {"end before the start closes at the start", {Begin{t}, End{t - 50}}, {{"/w", "s", t, t, t, 1}}},
        {"end before the last activity keeps it",
         {Begin{t}, Begin{t + 100}, Begin{t - 400}, End{t + 50}},
         {{"/w", "s", t - 400, t + 50, t + 100, 3}}},
        {"end, touch and end without an open interval write nothing", {End{t}, Touch{t + 1}}, {}},
        {"other sessions are untouched",
         {Begin{t, "a"}, Begin{t + 10, "b"}, End{t + 20, "a"}},
         {{"/w", "a", t, t + 20, t + 20, 1}, {"/w", "b", t + 10, {}, t + 10, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM agent_work");
        for (const Step& step : c.steps) apply(step);
        EXPECT_EQ(rows(), c.expected);
    }
}

TEST_F(AgentWorkStoreTest, ResultsOfBeginTouchAndEnd) {
    const int64_t t = 1'710'000'000;
    EXPECT_EQ(store.end("claude", "s", instant(t), storeTimeout), std::nullopt);
    EXPECT_FALSE(store.touch("claude", "s", instant(t), storeTimeout));
    EXPECT_EQ(store.count(), 0);

    const std::optional<int64_t> first = store.begin("claude", "/w", "s", instant(t), true, storeTimeout);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(store.begin("claude", "/w", "s", instant(t + 1), true, storeTimeout), first);
    EXPECT_TRUE(store.touch("claude", "s", instant(t + 5000), storeTimeout));  // closes and continues

    // A fractional time-out is cut: 1800.9 behaves as 1800.
    const std::optional<AgentWork> closed = store.end("claude", "s", instant(t + 5000 + 1801), 1800.9);
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(*closed, AgentWork(*first + 1, "claude", "/w", "s", t + 5000, t + 6800, t + 6800, 0));
}

TEST_F(AgentWorkStoreTest, ErasedHistoryDropsNewIntervals) {
    const int64_t t = 1'710'000'000;
    sql("INSERT INTO history_erased (start_ts, end_ts) VALUES (?, ?)", {t - 100, t + 100});
    EXPECT_EQ(store.begin("claude", "/w", "s", instant(t), true, storeTimeout), std::nullopt);
    EXPECT_EQ(store.record(AgentWork({}, "codex", "/w", {}, t - 500, t - 50, {}, 1)), 0);
    EXPECT_EQ(store.count(), 0);
    // Outside the stretch the row is kept, and its last activity is kept inside [start, end].
    const int64_t id = store.record(AgentWork(77, "codex", "~/x/", "s", t + 200, t + 300, t + 900, 2));
    EXPECT_GT(id, 0);
    EXPECT_EQ(store.openWork(), std::vector<AgentWork>{});
    const auto all = store.work(t, t + 1000);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].lastTs, t + 300);
    EXPECT_EQ(all[0].workdir, AgentWorkStore::normalizedWorkdir("~/x"));
}

TEST_F(AgentWorkStoreTest, SweepClosesIdleIntervalsAtLastActivityPlusTimeout) {
    const int64_t now = 1'710'000'000;
    sql("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) VALUES "
        "('claude', '/a', 'idle', ?, NULL, ?, 1), "
        "('claude', '/b', 'edge', ?, NULL, ?, 1), "
        "('codex', '/c', 'old', ?, NULL, NULL, 2), "
        "('codex', '/d', 'closed', ?, ?, ?, 1)",
        {now - 4000, now - 1801, now - 1800, now - 1800, now - 2000, now - 9000, now - 8000, now - 8000});
    const std::vector<AgentWork> closed = store.closeStale(instant(now), storeTimeout);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0], AgentWork(1, "claude", "/a", "idle", now - 4000, now - 1, now - 1, 1));
    // A row from before last activity was kept is swept by its start.
    EXPECT_EQ(closed[1], AgentWork(3, "codex", "/c", "old", now - 2000, now - 200, now - 200, 2));

    const std::vector<AgentWork> open = store.openWork();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].sessionID, "edge");
    EXPECT_TRUE(store.closeStale(instant(now), storeTimeout).empty());
}

TEST_F(AgentWorkStoreTest, CloseOpenEndsEveryOpenIntervalOfTheTool) {
    const int64_t t = 1'710'000'000;
    // Two open rows of one coalesced session, one of another session, one of another tool.
    sql("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) VALUES "
        "('claude', '/a', NULL, ?, NULL, ?, 1), ('claude', '/b', '', ?, NULL, ?, 1), "
        "('claude', '/c', 'x', ?, NULL, ?, 1), ('codex', '/d', 'x', ?, NULL, ?, 1)",
        {t, t + 10, t + 100, t + 100, t, t, t, t});
    store.closeOpen("claude", instant(t + 3000), storeTimeout);
    const std::vector<Stored> all = rows();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].end, t + 1810);
    EXPECT_EQ(all[1].end, t + 1900);
    EXPECT_EQ(all[2].end, t + 1800);
    EXPECT_EQ(all[3].end, std::nullopt);
}

TEST_F(AgentWorkStoreTest, DayRemovalCutsSplitsAndDeletes) {
    const int64_t S = local(2024, 3, 12);
    const int64_t E = local(2024, 3, 13);
    struct Case {
        const char* name;
        int64_t start;
        std::optional<int64_t> end;
        std::vector<Stored> expected;
        int64_t changed;
    };
    const Case cases[] = {
        {"spanning the whole day leaves a head and a tail",
         S - 3600, E + 3600,
         {{"/w", "s", S - 3600, S - 1, S - 1, 3}, {"/w", "s", E, E + 3600, E + 3600, 0}}, 1},
        {"inside the day, ending at the next midnight, is deleted", S + 60, E, {}, 1},
        {"inside the day from its first second is deleted", S, S + 10, {}, 1},
        {"from the day before into the day is cut", S - 100, S + 100, {{"/w", "s", S - 100, S - 1, S - 1, 3}}, 1},
        {"ending at the first second of the day is cut", S - 100, S, {{"/w", "s", S - 100, S - 1, S - 1, 3}}, 1},
        {"from the day into the next is moved", S + 100, E + 100, {{"/w", "s", E, E + 100, E + 100, 3}}, 1},
        {"ending the second before the day is kept", S - 100, S - 1, {{"/w", "s", S - 100, S - 1, S - 1, 3}}, 0},
        {"starting at the next midnight is kept", E, E + 10, {{"/w", "s", E, E + 10, E + 10, 3}}, 0},
        {"open intervals are never touched", S + 100, std::nullopt, {{"/w", "s", S + 100, {}, S + 100, 3}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM agent_work");
        sql("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
            "VALUES ('claude', '/w', 's', ?, ?, ?, 3)",
            {c.start, DatabaseValue(c.end), c.end.value_or(c.start)});
        EXPECT_EQ(store.deleteWorkOnDay("2024-03-12"), c.changed);
        EXPECT_EQ(rows(), c.expected);
    }
    EXPECT_EQ(store.deleteWorkOnDay("not a day"), 0);
}

TEST_F(AgentWorkStoreTest, DayRemovalFollowsLocalMidnightsAcrossAClockChange) {
    // 2024-03-31 in Berlin has 23 hours.
    const int64_t S = local(2024, 3, 31);
    const int64_t E = local(2024, 4, 1);
    ASSERT_EQ(E - S, 23 * 3600);
    insertClosed(S - 10, E + 10);
    const int64_t changed = database->write([&](Connection& db) { return AgentWorkStore::deleteWork(db, S, E); });
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(store.deleteWorkOnDay("2024-03-31"), 0);
    EXPECT_EQ(rows(), (std::vector<Stored>{{"/w", "s", S - 10, S - 1, S - 1, 3}, {"/w", "s", E, E + 10, E + 10, 0}}));
}

TEST_F(AgentWorkStoreTest, FingerprintsCountAnIntervalOnEveryDayItTouches) {
    insertClosed(local(2024, 3, 12, 23), local(2024, 3, 13, 1), 4);
    insertClosed(local(2024, 3, 13, 9), local(2024, 3, 13, 10), 2);
    // Open, last active on the 15th: reaches from the 14th to the 15th, hidden on both.
    sql("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
        "VALUES ('codex', '/w', NULL, ?, NULL, ?, NULL)",
        {local(2024, 3, 14, 22), local(2024, 3, 15, 2)});
    // Negative prompt counts add nothing.
    insertClosed(local(2024, 3, 16, 8), local(2024, 3, 16, 9), -5);

    // Each row's checksum, by its id, in every day it reaches; the open one's NULLs as the counters take them.
    const int64_t night = DayFingerprint::intervalChecksum(1, local(2024, 3, 12, 23), local(2024, 3, 13, 1),
                                                           local(2024, 3, 13, 1), 4);
    const int64_t morning = DayFingerprint::intervalChecksum(2, local(2024, 3, 13, 9), local(2024, 3, 13, 10),
                                                             local(2024, 3, 13, 10), 2);
    const int64_t open = DayFingerprint::intervalChecksum(3, local(2024, 3, 14, 22), std::nullopt,
                                                          local(2024, 3, 15, 2), std::nullopt);
    const int64_t negative = DayFingerprint::intervalChecksum(4, local(2024, 3, 16, 8), local(2024, 3, 16, 9),
                                                              local(2024, 3, 16, 9), -5);
    const std::map<std::string, DayFingerprint> expected{
        {"2024-03-12", {1, local(2024, 3, 13, 1), 4, 0, night}},
        {"2024-03-13", {2, local(2024, 3, 13, 10), 6, 0, night + morning}},
        {"2024-03-14", {1, local(2024, 3, 15, 2), 0, 1, open}},
        {"2024-03-15", {1, local(2024, 3, 15, 2), 0, 1, open}},
        {"2024-03-16", {1, local(2024, 3, 16, 9), 0, 0, negative}},
    };
    EXPECT_EQ(store.fingerprintsByDay(), expected);
    EXPECT_EQ(store.dayKeysWithWork(),
              (std::set<std::string>{"2024-03-12", "2024-03-13", "2024-03-14", "2024-03-15", "2024-03-16"}));
}

TEST_F(AgentWorkStoreTest, RangeFormsGiveTheWholeFormsEntriesOfTheirDays) {
    // Short and day-spanning intervals over three weeks across the clock change, one of five
    // days, three empty days, and open rows begun days before the spans asked.
    for (int day = 0; day < 21; ++day) {
        if (day >= 6 && day <= 8) continue;
        const int64_t morning = local(2024, 3, 27 + day, 9);
        insertClosed(morning, morning + 3600, day % 3);
        if (day % 4 == 0) insertClosed(local(2024, 3, 27 + day, 22), local(2024, 3, 28 + day, 2), 1);
    }
    insertClosed(local(2024, 3, 28, 12), local(2024, 4, 2, 12), 7, "/long");
    sql("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
        "VALUES ('codex', '/open', 'o', ?, NULL, ?, 2), ('codex', '/idle', 'i', ?, NULL, NULL, 1)",
        {local(2024, 3, 29, 8), local(2024, 4, 10, 8), local(2024, 3, 20, 8)});
    using morrowlake::testing::daysWithin;
    const auto prints = store.fingerprintsByDay();
    const auto keys = store.dayKeysWithWork();
    ASSERT_EQ(keys.count("2024-04-03"), 1u);  // only the open row reaches it
    for (const auto& span : morrowlake::testing::berlinSpring2024Spans()) {
        SCOPED_TRACE(std::string(span.from) + " to " + span.to);
        EXPECT_EQ(store.fingerprintsByDay(span.from, span.to), daysWithin(prints, span.from, span.to));
        EXPECT_EQ(store.dayKeysWithWork(span.from, span.to), daysWithin(keys, span.from, span.to));
    }
    for (const char* bad : morrowlake::testing::badDayKeys()) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(store.fingerprintsByDay(bad, "2024-04-30").empty());
        EXPECT_TRUE(store.dayKeysWithWork("2024-03-01", bad).empty());
    }
    EXPECT_TRUE(store.fingerprintsByDay("2024-04-01", "2024-03-30").empty());
}

TEST_F(AgentWorkStoreTest, ReadersSelectIntervalsTouchingASpan) {
    insertClosed(local(2024, 3, 11, 10), local(2024, 3, 11, 11), 1, "/a");
    insertClosed(local(2024, 3, 11, 23), local(2024, 3, 12, 0), 1, "/b");  // ends at midnight: touches the 12th
    insertClosed(local(2024, 3, 13, 0), local(2024, 3, 13, 1), 1, "/c");   // starts at the next midnight
    sql("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
        "VALUES ('codex', '/d', 's', ?, NULL, ?, 0)",
        {local(2024, 3, 10, 9), local(2024, 3, 10, 9)});

    auto folders = [](const std::vector<AgentWork>& work) {
        std::vector<std::string> result;
        for (const AgentWork& w : work) result.push_back(w.workdir);
        return result;
    };
    EXPECT_EQ(folders(store.work("2024-03-12")), (std::vector<std::string>{"/d", "/b"}));
    EXPECT_EQ(folders(store.work("2024-03-11", "2024-03-13")), (std::vector<std::string>{"/d", "/a", "/b", "/c"}));
    EXPECT_TRUE(store.work("2024-03-13", "2024-03-11").empty());
    EXPECT_TRUE(store.work("2024-3-x").empty());
    EXPECT_TRUE(store.work("bad", "2024-03-13").empty());
    EXPECT_EQ(store.count(), 4);
    EXPECT_EQ(store.earliestStart(), local(2024, 3, 10, 9));
    EXPECT_EQ(folders(store.openWork()), std::vector<std::string>{"/d"});
}

TEST_F(AgentWorkStoreTest, DeletesByAgeToolAndFolder) {
    morrowlake::testing::TemporaryDirectory home;
    morrowlake::testing::ScopedEnvironment homeVariable("HOME", home.path().c_str());
    const std::string h = home.path().string();
    insertClosed(100, 200, 1, (h + "/proj").c_str());
    insertClosed(100, 300, 1, (h + "/proj/sub").c_str());
    insertClosed(100, 400, 1, (h + "/projX").c_str());
    insertClosed(100, 500, 1, "/elsewhere");
    sql("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
        "VALUES ('codex', NULL, 's', 50, NULL, 50, 0)");

    EXPECT_EQ(store.deleteWork(std::vector<std::string>{"", "  ", "~/proj/"}), 2);
    EXPECT_EQ(store.deleteWork(std::vector<std::string>{" \t"}), 0);
    EXPECT_EQ(store.workdirs().size(), 2u);  // the NULL folder is not listed

    EXPECT_EQ(store.deleteWork(instant(500)), 1);  // ended before 500; open rows stay
    EXPECT_EQ(store.deleteWork("codex"), 1);
    EXPECT_EQ(store.workdirs(), std::vector<std::string>{"/elsewhere"});
}

namespace {

// The statements the rewritten readers replace, as they read before.
constexpr const char* oldSpanSQL =
    "SELECT * FROM agent_work\n"
    "WHERE start_ts < ? AND COALESCE(end_ts, ?) >= ?\n"
    "ORDER BY start_ts ASC, id ASC";

// Intervals a long history holds: short and day-long ones, one of five days, rows at one
// start, open rows begun days before (one without last activity), an end before its start.
void fillHistory(const std::function<void(const std::string&, const DatabaseArguments&)>& sql,
                 const std::function<int64_t(int, int, int, int)>& local) {
    const std::string insert =
        "INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)";
    for (int day = 0; day < 20; ++day) {
        if (day >= 6 && day <= 8) continue;
        const int64_t nine = local(2024, 3, 1 + day, 9);
        sql(insert, {"claude", "/a", "s" + std::to_string(day % 4), nine, nine + 1800, nine + 1700, 2});
        sql(insert, {"codex", "/b", DatabaseValue(), nine, nine + 60, nine + 60, 1});  // same start
        if (day % 5 == 0) sql(insert, {"claude", "/c", "n", local(2024, 3, 1 + day, 22), nine + 86400 + 3600,
                                       nine + 86400, 0});
    }
    sql(insert, {"claude", "/long", "l", local(2024, 3, 2, 12), local(2024, 3, 7, 12), local(2024, 3, 7, 12), 5});
    sql(insert, {"claude", "/back", "b", local(2024, 3, 12, 12), local(2024, 3, 12, 11), local(2024, 3, 12, 12), 1});
    sql(insert, {"codex", "/open", "o", local(2024, 3, 3, 8), DatabaseValue(), local(2024, 3, 18, 8), 3});
    sql(insert, {"codex", "/open", "p", local(2024, 2, 20, 8), DatabaseValue(), DatabaseValue(), 0});
    sql(insert, {"claude", "/open", "", local(2024, 3, 19, 8), DatabaseValue(), local(2024, 3, 19, 9), 0});
}

}  // namespace

TEST_F(AgentWorkStoreTest, RewrittenSpanReaderGivesTheRowsOfTheOldStatement) {
    fillHistory([&](const std::string& s, const DatabaseArguments& a) { sql(s, a); },
                [&](int y, int m, int d, int h) { return local(y, m, d, h); });
    auto old = [&](int64_t from, int64_t to) {
        return database->read([&](Connection& db) {
            std::vector<AgentWork> rows;
            for (const Row& row : db.rows(oldSpanSQL, {to, to, from})) rows.push_back(AgentWork::fromRow(row));
            return rows;
        });
    };
    std::vector<int64_t> edges;
    for (int day = 0; day <= 22; ++day) edges.push_back(local(2024, 2, 28 + day, 0));
    for (int64_t t : {local(2024, 3, 2, 12), local(2024, 3, 12, 11), local(2024, 3, 12, 12)}) {
        edges.push_back(t);
        edges.push_back(t + 1);
    }
    int compared = 0;
    for (int64_t from : edges)
        for (int64_t to : edges) {
            SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
            const std::vector<AgentWork> expected = old(from, to);
            compared += expected.empty() ? 0 : 1;
            ASSERT_EQ(store.work(from, to), expected);
        }
    EXPECT_GT(compared, 100);
    // Without closed rows the bound falls back to the span itself; open rows still count.
    sql("DELETE FROM agent_work WHERE end_ts IS NOT NULL", {});
    EXPECT_EQ(store.work(local(2024, 3, 10, 0), local(2024, 3, 11, 0)),
              old(local(2024, 3, 10, 0), local(2024, 3, 11, 0)));
    EXPECT_EQ(store.work(local(2024, 3, 10, 0), local(2024, 3, 11, 0)).size(), 2u);
}

TEST_F(AgentWorkStoreTest, OpenRowLookupFindsTheNewestOpenRowOfItsSession) {
    fillHistory([&](const std::string& s, const DatabaseArguments& a) { sql(s, a); },
                [&](int y, int m, int d, int h) { return local(y, m, d, h); });
    // Two open rows of one coalesced session with one start, which only record() can make: the
    // old plan's sort kept the first row it met, the index gives the later row. Ties aside, the
    // lookup finds the row the old plan found.
    sql("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) VALUES "
        "('codex', '/t1', 'tie', 500, NULL, 500, 0), ('codex', '/t2', 'tie', 500, NULL, 500, 0), "
        "('codex', '/t0', 'tie', 400, NULL, 400, 0), ('codex', '/n', NULL, 600, NULL, 600, 0)",
        {});
    const std::string oldPlan =
        "SELECT id, workdir, start_ts, last_ts, prompts FROM agent_work INDEXED BY idx_agent_work_session\n"
        "WHERE tool = ? AND COALESCE(session_id, '') = ? AND end_ts IS NULL\n"
        "ORDER BY start_ts DESC LIMIT 1";
    for (const char* tool : {"claude", "codex", "other"})
        for (const char* session : {"", "o", "p", "s1", "n", "missing"}) {
            SCOPED_TRACE(std::string(tool) + " / " + session);
            database->write([&](Connection& db) {
                std::optional<AgentWorkStore::OpenRow> found = AgentWorkStore::openRow(db, tool, std::string(session));
                std::optional<Row> before = db.row(oldPlan, {tool, session});
                ASSERT_EQ(found.has_value(), before.has_value());
                if (found) {
                    EXPECT_EQ(found->id, before->get<int64_t>("id"));
                }
            });
        }
    database->write([&](Connection& db) {
        EXPECT_EQ(AgentWorkStore::openRow(db, "codex", std::string("tie"))->workdir, "/t2");
        EXPECT_EQ(AgentWorkStore::openRow(db, "codex", std::nullopt)->workdir, "/n");  // NULL and "" are one
    });
}

TEST_F(AgentWorkStoreTest, ReadersAndTheOpenRowLookupSeekThroughIndexes) {
    fillHistory([&](const std::string& s, const DatabaseArguments& a) { sql(s, a); },
                [&](int y, int m, int d, int h) { return local(y, m, d, h); });
    morrowlake::testing::StatementLog log(*database);
    const int64_t t = local(2024, 3, 20, 10);
    store.begin("claude", "/w", std::string("x"), instant(t), true, storeTimeout);
    store.touch("claude", std::string("x"), instant(t + 60), storeTimeout);
    store.begin("claude", "/w", std::string("x"), instant(t + 9000), true, storeTimeout);  // late: closes and opens
    store.end("claude", std::string("x"), instant(t + 9060), storeTimeout);
    store.work("2024-03-12");
    store.work("2024-03-10", "2024-03-14");
    store.fingerprintsByDay("2024-03-10", "2024-03-14");
    store.dayKeysWithWork("2024-03-01", "2024-03-31");
    ASSERT_GE(log.statements().size(), 6u);
    bool sawLookup = false;
    for (const std::string& statement : log.statements()) {
        SCOPED_TRACE(statement);
        const std::vector<std::string> plan = morrowlake::testing::queryPlan(*database, statement);
        EXPECT_EQ(morrowlake::testing::historyScans(plan), std::vector<std::string>{});
        if (statement.find("end_ts IS NULL\nORDER BY start_ts DESC LIMIT 1") != std::string::npos) {
            sawLookup = true;
            ASSERT_EQ(plan.size(), 1u);
            EXPECT_NE(plan[0].find("idx_agent_work_open"), std::string::npos) << plan[0];  // no sort after it
        }
    }
    EXPECT_TRUE(sawLookup);
}
