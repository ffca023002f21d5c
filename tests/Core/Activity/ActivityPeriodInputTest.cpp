#include "Core/Activity/ActivityPeriodInput.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

class ActivityPeriodInputTest : public ::testing::Test {
protected:
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();

    int64_t at(const char* day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    void addEvent(int64_t ts, const char* kind = "window") {
        sql("INSERT INTO events (ts, kind, source, payload) VALUES (?, ?, 'app', '{\"app\":\"A\",\"title\":\"t\"}')",
            {ts, std::string(kind)});
    }
    void addChange(int64_t bucket, const std::string& root) {
        sql("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, ?, 'a.c', 1)", {bucket, root});
    }
    void addAgent(int64_t id, int64_t start, std::optional<int64_t> end, std::optional<int64_t> last) {
        sql("INSERT INTO agent_work (id, tool, workdir, start_ts, end_ts, last_ts) VALUES (?, 'claude', '/w', ?, ?, ?)",
            {id, start, end ? DatabaseValue(*end) : DatabaseValue(), last ? DatabaseValue(*last) : DatabaseValue()});
    }
    ActivityPeriodInput read(const char* from, const char* to, int64_t now, bool archive = true,
                             const RootAvailability& roots = RootAvailability::all()) {
        return ActivityPeriodInput::read(*database, *RangeNavigation::make(from, to, calendar), instant(now), roots, archive,
                                         calendar);
    }
    static std::vector<int64_t> agentIDs(const ActivityPeriodInput::Day& day) {
        std::vector<int64_t> ids;
        for (const AgentWork& work : day.agents) ids.push_back(work.id.value_or(0));
        return ids;
    }
};

TEST_F(ActivityPeriodInputTest, RowsGoToTheDayOfTheirTimeAndAnEventAtTheEndBelongsToTheNextDay) {
    addEvent(at("2025-03-29", 23, 59));
    addEvent(at("2025-03-30", 0));
    addEvent(at("2025-03-31", 0));  // the 23-hour day's end
    addEvent(at("2025-03-31", 12), "unknown_kind");
    addEvent(at("2025-04-01", 0));
    addChange(at("2025-03-30", 22), "/r");
    const ActivityPeriodInput input = read("2025-03-30", "2025-03-31", at("2025-06-01", 0));
    ASSERT_EQ(input.days.size(), 2u);
    const auto& first = input.days.at("2025-03-30");
    const auto& second = input.days.at("2025-03-31");
    EXPECT_EQ(first.end - first.start, 23 * 3600);
    EXPECT_EQ(first.end, second.start);
    ASSERT_EQ(first.events.size(), 1u);
    EXPECT_EQ(first.events[0].ts, at("2025-03-30", 0));
    ASSERT_EQ(second.events.size(), 1u);
    EXPECT_EQ(second.events[0].ts, second.start);
    EXPECT_EQ(first.changes.size(), 1u);
    EXPECT_FALSE(first.liveTick);
}

TEST_F(ActivityPeriodInputTest, AgentIntervalsReachEveryDayTheyOverlap) {
    const int64_t rangeStart = at("2025-06-02", 0);
    const int64_t now = at("2025-06-03", 12);
    addAgent(1, rangeStart - 7200, std::nullopt, rangeStart - 1800);  // went quiet too long ago
    addAgent(2, rangeStart - 7200, std::nullopt, rangeStart - 1000);  // still counts
    addAgent(3, at("2025-06-02", 23), at("2025-06-03", 1), std::nullopt);
    addAgent(4, at("2025-06-02", 12), at("2025-06-02", 12), std::nullopt);  // zero length
    addAgent(5, rangeStart - 7200, rangeStart, std::nullopt);             // ends at the start
    addAgent(6, at("2025-06-03", 11), std::nullopt, std::nullopt);         // open, no last_ts: start
    const ActivityPeriodInput input = read("2025-06-02", "2025-06-03", now);
    EXPECT_EQ(agentIDs(input.days.at("2025-06-02")), (std::vector<int64_t>{2, 4, 3}));
    EXPECT_EQ(agentIDs(input.days.at("2025-06-03")), (std::vector<int64_t>{3, 6}));
}

TEST_F(ActivityPeriodInputTest, TheHeartbeatIsCappedPerDayAndATextThatIsNoIntegerIsNone) {
    sql("INSERT INTO collector_state (key, value) VALUES ('session.heartbeat', ?)", {std::to_string(at("2025-06-03", 10))});
    ActivityPeriodInput input = read("2025-06-02", "2025-06-03", at("2025-06-03", 12));
    EXPECT_EQ(input.days.at("2025-06-02").heartbeat, input.days.at("2025-06-02").end);
    EXPECT_EQ(input.days.at("2025-06-03").heartbeat, at("2025-06-03", 10));
    sql("UPDATE collector_state SET value = '12a'");
    input = read("2025-06-02", "2025-06-03", at("2025-06-03", 12));
    EXPECT_FALSE(input.days.at("2025-06-02").heartbeat);
    EXPECT_FALSE(input.days.at("2025-06-03").heartbeat);
}

TEST_F(ActivityPeriodInputTest, OnlyTodayHasALiveTickAndOneTickGivesEqualDays) {
    addEvent(at("2025-06-03", 9));
    const int64_t now = at("2025-06-03", 12) + 1;  // inside a tick
    const ActivityPeriodInput first = read("2025-06-02", "2025-06-03", now);
    EXPECT_FALSE(first.days.at("2025-06-02").liveTick);
    EXPECT_EQ(first.days.at("2025-06-03").liveTick, now / 30);
    EXPECT_EQ(read("2025-06-02", "2025-06-03", now + 20), first);
    EXPECT_NE(read("2025-06-02", "2025-06-03", now + 40).days.at("2025-06-03"), first.days.at("2025-06-03"));
    EXPECT_FALSE(read("2025-05-01", "2025-05-02", now).days.at("2025-05-01").liveTick);
}

TEST_F(ActivityPeriodInputTest, StoredRecordsAreReadAndTheArchiveOnlyWhenAsked) {
    sql("INSERT INTO activity_days (date, records_json) VALUES ('2025-06-02', '{\"groups\":[]}')");
    sql("INSERT INTO day_places (date, places_json) VALUES ('2025-06-02', '{}')");
    sql("INSERT INTO days (date, status, active_minutes) VALUES ('2025-06-02', 'done', 42)");
    sql("INSERT INTO days (date, status, active_minutes) VALUES ('2025-06-09', 'done', 1)");
    const ActivityPeriodInput with = read("2025-06-02", "2025-06-03", at("2025-07-01", 0));
    const auto& day = with.days.at("2025-06-02");
    EXPECT_EQ(day.archive, "{\"groups\":[]}");
    EXPECT_EQ(day.places, "{}");
    ASSERT_TRUE(day.summary);
    EXPECT_EQ(day.summary->activeMinutes, 42);
    EXPECT_FALSE(with.days.at("2025-06-03").summary);
    EXPECT_FALSE(read("2025-06-02", "2025-06-03", at("2025-07-01", 0), false).days.at("2025-06-02").archive);
}

TEST_F(ActivityPeriodInputTest, UnavailableRootsAreThoseOfTheDaysOwnChangeRows) {
    addChange(at("2025-06-02", 9), "/gone");
    addChange(at("2025-06-02", 9), "/kept");
    addChange(at("2025-06-03", 9), "/kept");
    const ActivityPeriodInput input =
        read("2025-06-02", "2025-06-03", at("2025-07-01", 0), true, RootAvailability::excluding({"/gone"}));
    EXPECT_EQ(input.days.at("2025-06-02").unavailableRoots, std::set<std::string>{"/gone"});
    EXPECT_TRUE(input.days.at("2025-06-03").unavailableRoots.empty());
}

TEST_F(ActivityPeriodInputTest, ARangeWithoutRealDaysReadsNothing) {
    database->write([](Connection& db) { db.executeScript("DROP TABLE events; DROP TABLE changes; DROP TABLE days;"); });
    RangeNavigation range;
    range.explicitFrom = "2025-13-45x";
    range.explicitTo = "nonsense";
    EXPECT_TRUE(ActivityPeriodInput::read(*database, range, instant(at("2025-06-03", 0)), RootAvailability::all(), true,
                                          calendar)
                    .days.empty());
}

TEST_F(ActivityPeriodInputTest, CancellationBetweenAgentIntervalsThrowsTheCancellationError) {
    addAgent(1, at("2025-06-02", 9), at("2025-06-02", 10), std::nullopt);
    addAgent(2, at("2025-06-02", 11), at("2025-06-02", 12), std::nullopt);
    int asked = 0;
    EXPECT_THROW(ActivityPeriodInput::read(*database, *RangeNavigation::make("2025-06-02", "2025-06-02", calendar),
                                           instant(at("2025-07-01", 0)), RootAvailability::all(), true, calendar,
                                           [&] { return ++asked == 2; }),
                 CancellationError);
    EXPECT_EQ(asked, 2);
}

// A day's kept events taken forward equal a whole read of the day after every kind of write,
// by this connection or another process's; where the counters show more than rows added and
// rows growing in place, the day is read whole. Once on a past day (counted by the triggers),
// once within the last hour (counted from the rows).
TEST_F(ActivityPeriodInputTest, KeptEventsAreTakenForwardWhileTheCountersAgree) {
    const int64_t recent = unixSeconds(SystemClock().now()) - 50 * 60;
    for (const int64_t base : {at("2026-03-04", 9), recent}) {
        SCOPED_TRACE(base == recent ? "the last hour" : "a past day");
        testing::TemporaryDirectory folder;
        auto mine = Database::open(folder / "events.sqlite", std::nullopt);
        auto other = Database::open(folder / "events.sqlite", std::nullopt);
        auto write = [](Database& into, const std::string& statement, const DatabaseArguments& arguments = {}) {
            into.write([&](Connection& db) { db.execute(statement, arguments); });
        };
        auto window = [&](Database& into, int64_t ts, const std::string& title) {
            write(into, "INSERT INTO events (ts, kind, source, key, payload, last_ts, samples) VALUES (?, 'window', 'com.example.A', ?, ?, ?, 1)",
                  {ts, title, "{\"app\":\"A\",\"title\":\"" + title + "\"}", ts});
        };
        const std::string day = LocalDay::dayKey(instant(base + 40 * 60), calendar);
        const RangeNavigation range = *RangeNavigation::make(day, day, calendar);
        int64_t now = base + 20 * 60;
        write(*mine, "INSERT INTO events (ts, kind, source, key, payload, last_ts, samples) VALUES (?, 'wifi', 'wifi', 'home', '{}', ?, 1)",
              {base, base});
        write(*mine, "INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_start', '{}')", {base});
        for (int minute = 0; minute < 20; minute += 2) window(*mine, base + minute * 60, "t" + std::to_string(minute));

        ActivityPeriodInput::KeptEvents kept;
        kept.key = day;
        auto readForward = [&] {
            ActivityPeriodInput input = ActivityPeriodInput::readWithoutChanges(*mine, range, instant(now), false, calendar, {}, &kept);
            const ActivityPeriodInput whole = ActivityPeriodInput::readWithoutChanges(*mine, range, instant(now), false, calendar);
            EXPECT_EQ(input.days.at(day).events, whole.days.at(day).events);
            kept.events = std::move(input.days.at(day).events);
            // Taken forward, the events come with what DayFingerprint::make gives them.
            EXPECT_EQ(kept.fingerprint.has_value(), kept.forward);
            if (kept.fingerprint) {
                EXPECT_EQ(*kept.fingerprint, DayFingerprint::make(kept.events));
            }
        };
        readForward();
        EXPECT_FALSE(kept.forward);  // nothing kept yet

        struct Step {
            const char* what;
            std::function<void()> write;
            bool forward;
        };
        const Step steps[] = {
            {"nothing new", [] {}, true},
            {"the newest window growing a sample",
             [&] { write(*mine, "UPDATE events SET last_ts = ?, samples = samples + 1 WHERE id = (SELECT MAX(id) FROM events)", {now}); },
             true},
            {"new rows of two kinds",
             [&] {
                 window(*mine, now, "new");
                 write(*other, "INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'prompt', 'claude', '/w', '{}')", {now + 1});
             },
             true},
            {"the morning's wifi stretch going on",
             [&] { write(*other, "UPDATE events SET last_ts = ?, samples = samples + 1 WHERE kind = 'wifi'", {now}); }, true},
            {"a row of another day", [&] { window(*other, base - 2 * 86400, "old"); }, true},
            // The counters count hidden windows: those kept, read again and new are all counted once.
            {"a new window hidden",
             [&] {
                 write(*mine, "INSERT INTO events (ts, kind, source, key, payload, last_ts, samples) VALUES (?, 'window', "
                              "'com.example.A', 'h1', '{\"app\":\"A\",\"hidden\":\"private\"}', ?, 1)",
                       {now, now});
             },
             true},
            {"the hidden window growing a sample",
             [&] { write(*mine, "UPDATE events SET last_ts = ?, samples = samples + 1 WHERE key = 'h1'", {now}); }, true},
            {"a newer window, then hidden in place",
             [&] {
                 window(*mine, now, "h2");
                 write(*mine, "UPDATE events SET payload = '{\"app\":\"A\",\"hidden\":\"private\"}' WHERE key = 'h2'");
             },
             true},
            {"a tick with the hidden windows kept", [] {}, true},
            {"another process's edit of an older row",
             [&] { write(*other, "UPDATE events SET samples = samples + 4 WHERE key = 't4'"); }, false},
            {"an older row marked hidden",
             [&] { write(*other, "UPDATE events SET payload = '{\"app\":\"A\",\"hidden\":\"private\"}' WHERE key = 't6'"); }, false},
            {"an older row deleted as a new one arrives",
             [&] {
                 write(*other, "DELETE FROM events WHERE key = 't8'");
                 window(*other, now + 2, "t8");
             },
             false},
            {"a purge of the first minutes", [&] { write(*other, "DELETE FROM events WHERE ts >= ? AND ts < ?", {base, base + 5 * 60}); }, false},
            {"a tick after the purge", [] {}, true},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            now += 30;
            step.write();
            readForward();
            EXPECT_EQ(kept.forward, step.forward);
        }
    }
}

TEST(ActivityPeriodInputDayTest, HasRawFollowsItsFiveSteps) {
    using Day = ActivityPeriodInput::Day;
    DaySummary withStats;
    withStats.statsJSON = "{}";
    struct Case {
        const char* name;
        std::function<void(Day&)> setUp;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Day&) {}, false},
        {"events", [](Day& d) { d.events.push_back(Event()); }, true},
        {"changes", [](Day& d) { d.changes.push_back(ChangeRow()); }, true},
        {"agents alone", [](Day& d) { d.agents.push_back(AgentWork()); }, true},
        {"agents today with places", [](Day& d) { d.agents.push_back(AgentWork()); d.places = "{}"; d.liveTick = 1; }, true},
        {"agents with places", [](Day& d) { d.agents.push_back(AgentWork()); d.places = "{}"; }, false},
        {"agents with an archive", [](Day& d) { d.agents.push_back(AgentWork()); d.archive = "{}"; }, false},
        {"agents with a summary without stats", [](Day& d) { d.agents.push_back(AgentWork()); d.summary = DaySummary(); }, true},
        {"agents with stats", [&](Day& d) { d.agents.push_back(AgentWork()); d.summary = withStats; }, false},
    };
    for (const Case& c : cases) {
        Day day;
        c.setUp(day);
        EXPECT_EQ(day.hasRaw(), c.expected) << c.name;
    }
}

TEST(ActivityPeriodInputDayTest, EveryFieldTakesPartInEquality) {
    using Day = ActivityPeriodInput::Day;
    const std::vector<std::function<void(Day&)>> changes = {
        [](Day& d) { d.start = 1; },
        [](Day& d) { d.end = 1; },
        [](Day& d) { d.events.push_back(Event()); },
        [](Day& d) { d.changes.push_back(ChangeRow()); },
        [](Day& d) { d.agents.push_back(AgentWork()); },
        [](Day& d) { d.archive = ""; },
        [](Day& d) { d.places = ""; },
        [](Day& d) { d.summary = DaySummary(); },
        [](Day& d) { d.heartbeat = 0; },
        [](Day& d) { d.liveTick = 0; },
        [](Day& d) { d.unavailableRoots.insert("/r"); },
    };
    ASSERT_EQ(changes.size(), 11u);
    for (size_t i = 0; i < changes.size(); ++i) {
        Day changed;
        changes[i](changed);
        EXPECT_NE(changed, Day()) << "field " << i;
    }
}

}  // namespace
}  // namespace morrowlake
