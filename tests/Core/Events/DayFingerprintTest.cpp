#include "Core/Events/DayFingerprint.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DayVersionsSchema.hpp"
#include "Core/Days/DayRecordError.hpp"
#include "Core/Days/DayStatsJob.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/DayRecordPrinting.hpp"
#include "Support/EventRow.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using testing::eventRow;

Event window(int64_t ts, std::optional<int64_t> lastTs, std::optional<int64_t> samples, std::optional<std::string> payload) {
    Event event = eventRow(std::nullopt, EventKind::window, "com.example.app", ts, lastTs, std::move(payload));
    event.samples = samples;
    return event;
}

ChangeRow change(int64_t bucket, int64_t here, int64_t away, int64_t agent, bool isDir) {
    ChangeRow row;
    row.bucketTs = bucket;
    row.root = "/r";
    row.path = isDir ? "d" : "d/f";
    row.isDir = isDir;
    row.here = here;
    row.away = away;
    row.agent = agent;
    return row;
}

TEST(DayFingerprintTest, EachRowContributesByItsKind) {
    const std::string hidden = R"({"app":"A","title":"","hidden":"keyword"})";
    const std::string shown = R"({"app":"A","title":"t"})";
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<ChangeRow> changes;
        std::vector<AgentWork> work;
        DayFingerprint expected;
    };
    const Case cases[] = {
        {"no rows", {}, {}, {}, {0, 0, 0, 0}},
        {"a hidden window", {window(1000, 1300, 12, hidden)}, {}, {}, {1, 1300, 12, 1}},
        {"a shown window", {window(1000, 1300, 12, shown)}, {}, {}, {1, 1300, 12, 0}},
        {"a last sample before the start reaches the start", {window(1000, 900, 1, shown)}, {}, {}, {1, 1000, 1, 0}},
        {"context kinds add nothing",
         {eventRow(1, EventKind::wifi, "w", 5000, 6000, "{}"), eventRow(2, EventKind::device, "d", 5000, {}, "{}"),
          eventRow(3, EventKind::power, "p", 5000, {}, "{}"), eventRow(4, EventKind::vpn, "v", 5000, {}, "{}")},
         {}, {}, {0, 0, 0, 0}},
        {"absent and negative samples count the row only", {window(10, {}, {}, shown), window(20, {}, -4, shown)}, {}, {},
         {2, 20, 0, 0}},
        {"change rows sum their counts", {}, {change(900, 3, 2, 4, false)}, {}, {1, 900, 9, 0}},
        {"a directory row is flagged", {}, {change(900, 3, 2, 4, true)}, {}, {1, 900, 9, 1}},
        {"negative change sums add no samples", {}, {change(1800, -5, 1, 0, false)}, {}, {1, 1800, 0, 0}},
        {"an open interval is flagged and reaches its last activity", {}, {},
         {AgentWork(1, "claude", "/w", "s", 100, std::nullopt, 700, 3)},
         {1, 700, 3, 1, DayFingerprint::intervalChecksum(1, 100, std::nullopt, 700, 3)}},
        {"a closed interval reaches its end", {}, {}, {AgentWork(2, "codex", "/w", "s", 100, 400, 300, 2)},
         {1, 400, 2, 0, DayFingerprint::intervalChecksum(2, 100, 400, 300, 2)}},
        {"all together", {window(1000, 1300, 12, hidden)}, {change(900, 1, 0, 0, true)},
         {AgentWork(1, "claude", "/w", "s", 100, std::nullopt, 2000, 3)},
         {3, 2000, 16, 3, DayFingerprint::intervalChecksum(1, 100, std::nullopt, 2000, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DayFingerprint::make(c.events, c.changes, c.work), c.expected);
        if (c.changes.empty() && c.work.empty()) {
            EXPECT_EQ(DayFingerprint::make(c.events), c.expected);
        }
    }

    // Another sample on an open window row moves the fingerprint, the row count stays.
    const DayFingerprint before = DayFingerprint::make({window(1000, 1300, 12, shown)});
    const DayFingerprint after = DayFingerprint::make({window(1000, 1320, 13, shown)});
    EXPECT_EQ(after.events, before.events);
    EXPECT_NE(after, before);
}

TEST(DayFingerprintTest, TheHiddenTestOfAWindowPayload) {
    struct Case {
        const char* payload;
        bool hidden;
    };
    const Case cases[] = {
        {R"({"app":"A","title":"","hidden":"keyword"})", true},
        {R"({"app":"A","title":"","hidden":"bogus"})", true},  // an unknown reason still counts
        {R"({"app":"A","title":"x","hidden":""})", false},
        {R"({"app":"A","title":"x","hidden":null})", false},
        {R"({"app":"A","title":"x","hidden":false})", true},
        {R"({"app":"A","title":"x","hidden":0})", true},
        {R"({"app":"A","title":"x","hidden":{}})", true},
        {R"({"app":"A","title":"x","\u0068idden":"app"})", true},
        {R"({"app":"A","title":"hidden files"})", false},
        {R"({"app":"A","title":"x","hidden":"keyword")", false},  // malformed
        {R"(["hidden"])", false},
        {R"("hidden")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(DayFingerprint::isHiddenWindow(window(1, {}, {}, c.payload)), c.hidden);
    }
    EXPECT_FALSE(DayFingerprint::isHiddenWindow(window(1, {}, {}, std::nullopt)));
    Event prompt = eventRow(1, EventKind::prompt, "claude", 1, {}, R"({"hidden":"app"})");
    EXPECT_FALSE(DayFingerprint::isHiddenWindow(prompt));
}

TEST(DayFingerprintTest, MergeAddAndJSON) {
    DayFingerprint into{3, 700, 4, 0};
    into.merge({2, 500, 10, 1});
    EXPECT_EQ(into, (DayFingerprint{5, 700, 14, 1}));
    into.add(800, 750, -1, true);
    EXPECT_EQ(into, (DayFingerprint{6, 800, 14, 2}));
    into.add(100, 900, 6, false);
    EXPECT_EQ(into, (DayFingerprint{7, 900, 20, 2}));

    EXPECT_EQ(nlohmann::json(into).dump(), R"({"e":7,"h":2,"s":20,"t":900})");
    EXPECT_EQ(nlohmann::json::parse(R"({"e":7,"h":2,"s":20,"t":900})").get<DayFingerprint>(), into);
    for (const char* bad : {R"({"e":1,"t":2,"s":3})", R"({"e":1,"t":2,"s":3,"h":null})", R"({"e":1,"t":2.5,"s":3,"h":0})",
                            R"({"e":"1","t":2,"s":3,"h":0})", R"([1,2,3,4])", R"({"e":1,"t":2,"s":3,"h":0,"k":0.5})",
                            R"({"e":1,"t":2,"s":3,"h":0,"k":"9"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(nlohmann::json::parse(bad).get<DayFingerprint>(), DayRecordError);
    }

    // Agent work's checksum sums too, and is written only where it is not 0.
    DayFingerprint agents{1, 900, 2, 0, 41};
    agents.merge({1, 100, 0, 1, 1'000'000});
    EXPECT_EQ(agents, (DayFingerprint{2, 900, 2, 1, 1'000'041}));
    EXPECT_EQ(nlohmann::json(agents).dump(), R"({"e":2,"h":1,"k":1000041,"s":2,"t":900})");
    EXPECT_EQ(nlohmann::json::parse(R"({"e":2,"h":1,"k":1000041,"s":2,"t":900})").get<DayFingerprint>(), agents);
}

// What the counters' triggers add for one agent work row, worked out by SQLite itself.
TEST(DayFingerprintTest, AnIntervalsChecksumIsTheOneTheCountersSum) {
    std::shared_ptr<Database> database = Database::openInMemory();
    const std::string sql = "SELECT " + DayVersionsSchema::agentWork().checksum("r") +
                            " FROM (SELECT ? AS id, ? AS start_ts, ? AS end_ts, ? AS last_ts, ? AS prompts) AS r";
    constexpr int64_t most = std::numeric_limits<int64_t>::max(), least = std::numeric_limits<int64_t>::min();
    struct Case {
        int64_t id, start;
        std::optional<int64_t> end, last, prompts;
    };
    const Case cases[] = {
        {1, 1'714'000'000, 1'714'003'600, 1'714'003'600, 2},
        {7, 1'714'000'000, std::nullopt, 1'714'000'600, 0},         // open
        {8, 1'714'000'000, std::nullopt, std::nullopt, std::nullopt},  // a row written before last activity was kept
        {9, -86'400, -3'600, -3'600, -5},                            // before 1970, negative prompts
        {most, least, most, least, most},                            // no product leaves 64 bits
        {2'147'483'629, 2'147'483'628, 0, -1, 1664525},              // the prime and the factor themselves
    };
    std::set<int64_t> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::optional<int64_t> want = database->read([&](Connection& db) {
            return db.value<int64_t>(sql, {c.id, c.start, DatabaseValue(c.end), DatabaseValue(c.last), DatabaseValue(c.prompts)});
        });
        const int64_t checksum = DayFingerprint::intervalChecksum(c.id, c.start, c.end, c.last, c.prompts);
        EXPECT_EQ(checksum, want);
        EXPECT_GE(checksum, 0);
        seen.insert(checksum);
    }
    EXPECT_EQ(seen.size(), std::size(cases));
    // An interval as read counts its absent end as the rows do; one never stored counts as id 0.
    const AgentWork stored(std::optional<int64_t>(7), "claude", "/w", "s", 1'714'000'000, std::nullopt, 1'714'000'600, 0);
    EXPECT_EQ(DayFingerprint::intervalChecksum(stored), DayFingerprint::intervalChecksum(7, 1'714'000'000, std::nullopt,
                                                                                        1'714'000'600, 0));
    AgentWork unstored = stored;
    unstored.id.reset();
    EXPECT_EQ(DayFingerprint::intervalChecksum(unstored),
              DayFingerprint::intervalChecksum(0, 1'714'000'000, std::nullopt, 1'714'000'600, 0));
}

// The in-memory fingerprint of each day's rows equals the stores' table readings, on rows
// that make the two hidden tests and the sample rules differ if they can.
class DayFingerprintAgreementTest : public ::testing::Test {
protected:
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(at(2024, 11, 5))));
    std::shared_ptr<EventStore> events = std::make_shared<EventStore>(database, clock, calendar);
    std::shared_ptr<ChangeStore> changes = std::make_shared<ChangeStore>(database, calendar);
    AgentWorkStore agentWork{database, calendar};

    int64_t at(int year, int month, int day, int hour = 0, int minute = 0) const {
        return unixSeconds(*calendar.date(year, month, day, hour, minute));
    }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    void insert(EventKind kind, int64_t ts, std::optional<int64_t> lastTs, std::optional<int64_t> samples,
                std::optional<std::string> payload, std::optional<std::string> key = std::nullopt) {
        Event event = eventRow(std::nullopt, kind, kind == EventKind::session ? "session" : "com.example.app", ts,
                               lastTs, std::move(payload));
        event.samples = samples;
        event.key = std::move(key);
        events->insert(event);
    }

    void fill() {
        // 26 October: every hidden variant, a malformed payload, negative samples.
        const int64_t d1 = at(2024, 10, 26, 9);
        insert(EventKind::session, d1, {}, 1, R"({"reason":"launch"})", "active_start");
        const char* payloads[] = {R"({"app":"A","title":"","hidden":"keyword"})", R"({"app":"A","title":"","hidden":"bogus"})",
                                  R"({"app":"A","title":"x","hidden":""})",       R"({"app":"A","title":"x","hidden":null})",
                                  R"({"app":"A","title":"x","hidden":false})",    R"({"app":"A","title":"x")",
                                  R"({"app":"A","title":"hidden"})",              R"({"app":"A","title":"x","\u0068idden":"app"})",
                                  R"({"app":"A","title":"\u00e9"})"};
        int64_t t = d1 + 60;
        for (const char* payload : payloads) {
            insert(EventKind::window, t, t + 30, 3, payload);
            t += 120;
        }
        insert(EventKind::window, t, t - 10, -2, std::nullopt);
        insert(EventKind::prompt, t + 5, {}, 1, R"({"cwd":"/w"})");
        insert(EventKind::file, t + 10, {}, -3, R"({"root":"/r","noisy":false})", "d");
        insert(EventKind::wifi, t + 20, t + 900, 1, R"({"ssid":"home"})");
        insert(EventKind::session, d1 + 3600, {}, 1, R"({"reason":"idle"})", "active_end");
        changes->record("/r", "d", d1 - d1 % 900, true, 2, 1, 0, ChangeFlags());
        changes->record("/r", "d/f.c", d1 - d1 % 900, false, 4, 0, 3, ChangeFlags());
        sql("INSERT INTO changes (bucket_ts, root, path, is_dir, here, away, agent, flags) VALUES (?, '/r', 'neg', 0, -9, 1, 2, 0)",
            {d1 - d1 % 900 + 900});
        agentWork.record(AgentWork(std::nullopt, "claude", "/w", "s1", at(2024, 10, 26, 23, 30), at(2024, 10, 27, 0, 30),
                                   std::nullopt, 4));

        // 27 October, 25 hours: rows in both 02:30s.
        const int64_t firstHalfPast2 = at(2024, 10, 27, 2, 30);
        insert(EventKind::window, firstHalfPast2, firstHalfPast2 + 40, 2, R"({"app":"B","title":"y"})");
        insert(EventKind::window, firstHalfPast2 + 3600, firstHalfPast2 + 3700, 5, R"({"app":"B","title":"","hidden":"app"})");
        changes->record("/r", "e/g.c", at(2024, 10, 27, 23, 45), false, 1, 1, 1, ChangeFlags());

        // 28 October: an interval still open.
        insert(EventKind::window, at(2024, 10, 28, 10), {}, {}, R"({"app":"C","title":"z"})");
        agentWork.record(AgentWork(std::nullopt, "codex", "/w", "s2", at(2024, 10, 28, 10), std::nullopt,
                                   at(2024, 10, 28, 10, 20), 2));

        // 29 October: context only.
        insert(EventKind::vpn, at(2024, 10, 29, 8), at(2024, 10, 29, 9), 1, R"({"name":"work"})");
    }
};

TEST_F(DayFingerprintAgreementTest, MakeEqualsTheTableReadingsAndASecondBackfillWritesNothing) {
    fill();
    const auto eventPrints = events->fingerprintsByDay(EventKindFilter::activity);
    const auto changePrints = changes->fingerprintsByDay();
    const auto workPrints = agentWork.fingerprintsByDay();
    EXPECT_EQ(events->fingerprintsByDay(EventKindFilter::activity, "2024-10-26", "2024-10-29"), eventPrints);
    EXPECT_EQ(changes->fingerprintsByDay("2024-10-26", "2024-10-29"), changePrints);
    EXPECT_EQ(agentWork.fingerprintsByDay("2024-10-26", "2024-10-29"), workPrints);

    std::map<std::string, DayFingerprint> everything = eventPrints;
    for (const auto& [key, print] : changePrints) everything[key].merge(print);
    for (const auto& [key, print] : workPrints) everything[key].merge(print);
    std::vector<std::string> keys;
    for (const auto& [key, print] : everything) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"2024-10-26", "2024-10-27", "2024-10-28"}));

    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        const std::vector<Event> dayEvents = events->events(key);
        EXPECT_EQ(DayFingerprint::make(dayEvents), eventPrints.count(key) ? eventPrints.at(key) : DayFingerprint{});
        EXPECT_EQ(DayFingerprint::make(dayEvents, changes->changes(key), agentWork.work(key)), everything.at(key));
    }
    // The hidden rows of the first day: "keyword", "bogus", false and the escaped key.
    EXPECT_EQ(eventPrints.at("2024-10-26").hidden, 4);

    DayStatsJob job(events, changes, std::make_shared<DayStore>(database, clock), clock, calendar);
    EXPECT_EQ(job.backfill(), (std::vector<std::string>{"2024-10-26", "2024-10-27", "2024-10-28"}));
    EXPECT_EQ(job.backfill(), std::vector<std::string>{});
    EXPECT_EQ(job.backfill("2024-10-20", "2024-10-31"), std::vector<std::string>{});
}

}  // namespace
}  // namespace morrowlake
