#include "Core/Presentation/ActivityPeriodStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include <asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include "Access/AccessError.hpp"
#include "Access/AccessQueries.hpp"
#include "Core/Activity/DayResultStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Calendar/OpenSpan.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Settings/FileManager.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using Keys = std::vector<std::string>;

class ActivityPeriodStoreTest : public ::testing::Test {
protected:
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    DayPlacesBuilder::Services services = [] {
        DayPlacesBuilder::Services made;
        made.boundaries = [] { return ProjectBoundaries::none(); };
        return made;
    }();
    ActivityPeriodStore store{database, RootAvailability::all(), calendar, services};

    int64_t at(const std::string& day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    // An hour of work in an editor: a presence span and its window samples.
    void addWork(const std::string& day, int hour, const std::string& app = "Editor") {
        const int64_t from = at(day, hour), to = from + 3600;
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_start', "
            "'{\"reason\":\"launch\"}')",
            {from});
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_end', "
            "'{\"reason\":\"idle\"}')",
            {to});
        for (int64_t ts = from; ts < to; ts += 60)
            sql("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', ?, ?, ?, 3)",
                {ts, "com.example." + app, "{\"app\":\"" + app + "\",\"title\":\"Notes\"}", ts + 59});
    }
    void storePlaces(const std::string& day, int64_t seconds) {
        DayPlaces places;
        places.date = day;
        places.attention = DayPlaces::Tree(
            {DayPlaces::Place("Editor", {"Editor"}, DayPlaces::Place::Kind::place, seconds, 0, 0, 0, "1", {}, {}, 0)},
            seconds, 0, 0);
        places.totals.activeSeconds = seconds;
        places.totals.attentionSeconds = seconds;
        sql("INSERT INTO day_places (date, schema, places_json) VALUES (?, 3, ?)", {day, places.jsonString()});
    }
    void setHeartbeat(int64_t ts) {
        sql("INSERT OR REPLACE INTO collector_state (key, value) VALUES (?, ?)",
            {std::string(CollectorStateKeys::sessionHeartbeat), std::to_string(ts)});
    }
    RangeNavigation week(const char* key) const { return *RangeNavigation::make(RangeMode::week, key, calendar); }
    RangeNavigation days(const std::string& from, const std::string& to) const {
        return *RangeNavigation::make(from, to, calendar);
    }
    std::shared_ptr<const ActivityPeriodStore::Snapshot> load(const RangeNavigation& range, int64_t now) {
        return store.load(range, instant(now));
    }
    void addWindow(int64_t ts, const std::string& app = "Editor") {
        sql("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', ?, ?, ?, 1)",
            {ts, "com.example." + app, "{\"app\":\"" + app + "\",\"title\":\"Notes\"}", ts + 19});
    }
    static void addAgentWork(Database& into, int64_t start, int64_t end) {
        into.write([&](Connection& db) {
            db.execute("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
                       "VALUES ('claude', '/home/user/work', 's', ?, ?, ?, 1)",
                       {start, end, end});
        });
    }
    void addChange(int64_t ts, const std::string& path) {
        sql("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, '/nonexistent/root', ?, 1)", {ts / 900 * 900, path});
    }
    // What a store that never saw the database derives from its rows: every field the window shows.
    void expectDerivedFromRows(const ActivityPeriodStore::Snapshot& got, const RangeNavigation& range, int64_t now,
                               const RootAvailability& roots = RootAvailability::all()) {
        ActivityPeriodStore fresh(database, roots, calendar, services, ActivityPeriodStore::defaultCacheBytes,
                                  ActivityPeriodStore::StoredDays::ignored);
        auto want = fresh.load(range, instant(now));
        EXPECT_EQ(fresh.lastRebuiltDays().size(), range.dayKeys(calendar).size());
        ASSERT_EQ(got.records.size(), want->records.size());
        for (const auto& [key, slices] : want->records) {
            ASSERT_EQ(got.records.count(key), 1u) << key;
            EXPECT_EQ(*got.records.at(key), *slices) << key;
        }
        EXPECT_EQ(got.grid, want->grid);
        EXPECT_EQ(got.statistics, want->statistics);
        EXPECT_EQ(got.detail, want->detail);
        EXPECT_EQ(got.retained, want->retained);
    }
    // The chart drawn from the snapshot's days is the one drawn over their slices as lists.
    void expectRenderOverSlices(const ActivityPeriodStore::Snapshot& got, const RangeNavigation& range, int64_t now) {
        const std::vector<ActivityTracker> trackers{
            ActivityTracker(ActivityTracker::makeID(), "Work", {{TrackerEntry::Kind::folder, "/home/user/work", "work"}}),
            ActivityTracker(ActivityTracker::makeID(), "Terminal", {{TrackerEntry::Kind::app, "com.example.Terminal", "Terminal"}}),
        };
        std::map<std::string, std::vector<ActivitySlice>> lists;
        for (const auto& [key, day] : got.records) lists[key] = *day->slices();
        for (double width : {600.0, 1000.0}) {
            EXPECT_EQ(ActivityTimeline::build(got.records, range, trackers, width, instant(now), calendar),
                      ActivityTimeline::build(lists, range, trackers, width, instant(now), calendar))
                << width;
        }
    }
};

TEST_F(ActivityPeriodStoreTest, AnUnchangedPastWeekIsReused) {
    addWork("2026-03-03", 9);
    addWork("2026-03-04", 14, "Terminal");
    const int64_t now = at("2026-03-20", 12);
    auto first = load(week("2026-W10"), now);
    EXPECT_EQ(store.lastRebuiltDays(), (Keys{"2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06",
                                             "2026-03-07", "2026-03-08"}));
    EXPECT_EQ(first->revision, 8);  // seven days, then the snapshot
    EXPECT_EQ(first->records.size(), 2u);  // past days without raw rows or archive have no slices
    EXPECT_FALSE(first->records.at("2026-03-03")->empty());
    EXPECT_FALSE(first->detail);
    EXPECT_EQ(first->grid.range, week("2026-W10"));
    EXPECT_EQ(first->statistics.totalActiveMinutes, 120);
    EXPECT_FALSE(first->retained);

    auto second = load(week("2026-W10"), now + 3600);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(store.lastRebuiltDays().empty());
}

TEST_F(ActivityPeriodStoreTest, TodayMovesWithTheTickOnlyWhileSomethingIsOpen) {
    addWork("2026-03-04", 9);
    setHeartbeat(at("2026-03-04", 10));
    const int64_t now = at("2026-03-04", 10) / 30 * 30 + 300;  // the start of a tick, the work settled
    auto first = load(week("2026-W10"), now);
    // Ticks and a moving heartbeat without new rows change nothing: every span closed.
    auto same = load(week("2026-W10"), now + 10);
    EXPECT_EQ(same, first);
    EXPECT_TRUE(store.lastRebuiltDays().empty());
    setHeartbeat(at("2026-03-04", 10) + 200);
    EXPECT_EQ(load(week("2026-W10"), now + 95), first);
    EXPECT_TRUE(store.lastRebuiltDays().empty());

    // An open span extends with the clock: today is rebuilt at each tick, the other days are not.
    sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_start', "
        "'{\"reason\":\"launch\"}')",
        {now + 100});
    setHeartbeat(now + 110);
    auto open = load(week("2026-W10"), now + 120);
    EXPECT_EQ(store.lastRebuiltDays(), Keys{"2026-03-04"});
    EXPECT_EQ(load(week("2026-W10"), now + 125), open);
    auto later = load(week("2026-W10"), now + 150);
    EXPECT_EQ(store.lastRebuiltDays(), Keys{"2026-03-04"});
    EXPECT_GT(later->revision, open->revision);
    expectDerivedFromRows(*later, week("2026-W10"), now + 150);
}

// Roots that exist while the test says so.
struct ListedFolders : FileManager {
    std::set<std::string> paths;
    bool fileExists(const std::string& path) const override { return paths.count(path) != 0; }
};

// Today with an open span is built again at each tick: from its events alone while its change
// rows stay as they were, in full when they moved. Each step's week and day are what a store
// that never saw the rows derives.
TEST_F(ActivityPeriodStoreTest, TodayFoldsForwardToWhatItsRowsGive) {
    ListedFolders folders;
    folders.paths = {"/home/user/work", "/home/user/notes"};
    const RootAvailability roots = RootAvailability::live({&folders, Environment{}, std::string("/home/user"), nullptr});
    // Agents at work in git worktrees: their folders are taken onto the repository.
    const std::map<std::string, std::string> markers{
        {"/home/user/wt/feature/.git", "gitdir: /home/user/repo/.git/worktrees/feature"},
        {"/home/user/wt/fix/.git", "gitdir: /home/user/other/.git/worktrees/fix"}};
    services.mapper = [&markers] {
        return PlacePathMapper(true, true, WorktreeResolver([&markers](const std::string& path, size_t) {
                                   auto found = markers.find(path);
                                   return found == markers.end() ? std::nullopt : std::optional<std::string>(found->second);
                               }));
    };
    ActivityPeriodStore folding(database, roots, calendar, services);
    auto change = [&](const std::string& root, int64_t ts, const std::string& path) {
        sql("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, ?, ?, 1) ON CONFLICT(bucket_ts, root, path) DO UPDATE SET here = here + 1",
            {ts / 900 * 900, root, path});
    };
    auto startSpan = [&](int64_t ts) {
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_start', "
            "'{\"reason\":\"launch\"}')",
            {ts});
    };
    // Two days before with their own rows: the week merges their trees with today's.
    addWork("2026-03-02", 9);
    change("/home/user/work", at("2026-03-02", 9, 10), "src/f0.c");
    change("/home/user/work", at("2026-03-02", 9, 40), "src/old.c");
    addWork("2026-03-03", 15, "Terminal");
    change("/home/user/notes", at("2026-03-03", 15, 5), "plan.md");
    // The morning: an hour of work, change rows in two roots and two buckets, then a span left open.
    addWork("2026-03-04", 8);
    for (int minute = 0; minute < 30; minute += 3)
        change("/home/user/work", at("2026-03-04", 9, minute), "src/f" + std::to_string(minute) + ".c");
    change("/home/user/notes", at("2026-03-04", 9, 20), "plan.md");
    startSpan(at("2026-03-04", 10));
    for (int64_t ts = at("2026-03-04", 10); ts < at("2026-03-04", 10, 10); ts += 20) addWindow(ts);
    setHeartbeat(at("2026-03-04", 10, 10));
    int64_t now = at("2026-03-04", 10, 10) + 5;
    folding.load(week("2026-W10"), instant(now));
    // A store that shows the week alone merges each tick's trees onto what it kept of the
    // days before today.
    ActivityPeriodStore weekly(database, roots, calendar, services);
    weekly.load(week("2026-W10"), instant(now));

    // besides: today folds while a day before it is built again.
    enum class Then { holds, folds, besides, builds };
    struct Step {
        const char* name;
        std::function<int64_t()> change;  // gives the next load's moment
        Then then;
    };
    auto tick = [&](int64_t seconds) {
        return [&, seconds] {
            setHeartbeat(now + seconds - 5);
            return now + seconds;
        };
    };
    auto agentAt = [&](const std::string& workdir) {
        return [&, workdir] {
            sql("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
                "VALUES ('claude', ?, ?, ?, NULL, ?, 1)",
                {workdir, workdir, now - 300, now});
            setHeartbeat(now + 25);
            return now + 30;
        };
    };
    const Step steps[] = {
        {"a tick with the span open", tick(30), Then::folds},
        {"another tick", tick(30), Then::folds},
        {"the heartbeat left behind past the idle threshold",
         [&] { return now + OpenSpan::staleAfterSeconds + 60; }, Then::folds},
        {"the heartbeat back", tick(30), Then::folds},
        {"an agent at work in a worktree", agentAt("/home/user/wt/feature/src"), Then::folds},
        {"a tick with the agent at work", tick(30), Then::folds},
        {"another agent in another worktree", agentAt("/home/user/wt/fix/src"), Then::folds},
        {"an agent in a folder of no worktree", agentAt("/home/user/notes"), Then::folds},
        {"a tick with the agents at work", tick(30), Then::folds},
        // What the last fold read of the events it met may be carried: rows changed in place,
        // gone, new among the old ones, purged.
        // Hidden in place, as a retroactive redaction writes it: the only change the system makes
        // to an old window row's payload.
        {"a window row changed in place",
         [&] {
             sql("UPDATE events SET payload = ? WHERE id = (SELECT id FROM events WHERE kind = 'window' AND ts >= ? "
                 "ORDER BY ts LIMIT 1)",
                 {std::string(R"({"app":"Mail","title":"","hidden":"private"})"),
                  at("2026-03-04", 8, 30)});
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::folds},
        {"a window row deleted",
         [&] {
             sql("DELETE FROM events WHERE kind = 'window' AND ts = ?", {at("2026-03-04", 8, 40)});
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::folds},
        {"a window row among the old ones",
         [&] {
             addWindow(at("2026-03-04", 8, 45) + 30, "Terminal");
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::folds},
        {"the early morning's events purged",
         [&] {
             sql("DELETE FROM events WHERE ts >= ? AND ts < ?", {at("2026-03-04", 0), at("2026-03-04", 8, 20)});
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::folds},
        // The renders kept of the day before hold only for the lanes whose slices stayed.
        {"the open span across a segment of the chart",
         [&] {
             const int64_t next = (now / 7200 + 1) * 7200 + 35;
             setHeartbeat(next - 5);
             return next;
         },
         Then::folds},
        {"new window rows in the open bucket",
         [&] {
             addWindow(now, "Terminal");
             addWindow(now + 20, "Terminal");
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::folds},
        {"a hidden window in the open bucket",
         [&] {
             sql("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', 'com.example.Mail', "
                 "'{\"app\":\"Mail\",\"title\":\"\",\"hidden\":\"private\"}', ?, 1)",
                 {now, now + 19});
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::folds},
        {"a tick with it kept", tick(30), Then::folds},
        {"a window's text under another source",
         [&] {
             sql("INSERT INTO events (ts, kind, source, payload, last_ts, samples) SELECT ?, kind, 'org.example.Other', "
                 "payload, ?, 1 FROM events WHERE kind = 'window' AND source = 'com.example.Editor' ORDER BY ts DESC LIMIT 1",
                 {now, now + 19});
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::folds},
        // Today's events are read forward from the last read while the counters agree.
        {"the newest window row growing in place",
         [&] {
             sql("UPDATE events SET last_ts = ?, samples = samples + 1 WHERE id = (SELECT MAX(id) FROM events WHERE kind = 'window')",
                 {now + 20});
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::folds},
        {"an older window row edited",
         [&] {
             sql("UPDATE events SET samples = samples + 4 WHERE kind = 'window' AND ts = ?", {at("2026-03-04", 8, 30)});
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::folds},
        {"a purge of the morning's first minutes",
         [&] {
             sql("DELETE FROM events WHERE ts >= ? AND ts < ?", {at("2026-03-04", 8, 1), at("2026-03-04", 8, 10)});
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::folds},
        {"a window row on a day before",
         [&] {
             addWindow(at("2026-03-03", 15, 30), "Terminal");
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::besides},
        {"a tick after it", tick(30), Then::folds},
        {"a new change row in the open bucket",
         [&] {
             change("/home/user/work", now, "src/new.c");
             return now + 30;
         },
         Then::builds},
        {"a change row counted again",
         [&] {
             change("/home/user/work", now, "src/new.c");
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::builds},
        {"a tick after the change", tick(30), Then::folds},
        {"a new bucket",
         [&] {
             const int64_t next = (now / 900 + 1) * 900 + 60;
             for (int64_t ts = now; ts < next; ts += 20) addWindow(ts);
             change("/home/user/notes", next, "todo.md");
             setHeartbeat(next + 10);
             return next + 15;
         },
         Then::builds},
        {"a tick in the new bucket", tick(30), Then::folds},
        {"the span closing",
         [&] {
             sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_end', "
                 "'{\"reason\":\"idle\"}')",
                 {now});
             return now + 30;
         },
         Then::folds},
        {"its rows settling", [&] { return now + DayStamp::settleSeconds + 60; }, Then::folds},
        {"a tick once they settled", tick(30), Then::holds},
        {"a span opening again", [&] { startSpan(now); setHeartbeat(now + 10); return now + 15; }, Then::folds},
        {"a root going unavailable",
         [&] {
             folders.paths.erase("/home/user/notes");
             setHeartbeat(now + 25);
             return now + 30;
         },
         Then::builds},
        {"a tick without it", tick(30), Then::folds},
        {"crossing midnight",
         [&] {
             const int64_t midnight = at("2026-03-05", 0);
             for (int64_t ts = midnight - 60; ts < midnight + 60; ts += 20) addWindow(ts);
             change("/home/user/work", midnight + 30, "src/late.c");
             setHeartbeat(midnight + 60);
             return midnight + 65;
         },
         Then::builds},
        {"a tick after midnight", tick(30), Then::folds},
    };
    std::shared_ptr<const ActivityPeriodStore::Snapshot> lastWeek, lastDay;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        now = step.change();
        const std::string today = LocalDay::dayKey(instant(now), calendar);
        auto got = folding.load(week("2026-W10"), instant(now));
        const Keys rebuilt = folding.lastRebuiltDays(), folded = folding.lastFoldedDays();
        auto day = folding.load(days(today, today), instant(now));
        EXPECT_TRUE(folding.lastRebuiltDays().empty());
        auto alone = weekly.load(week("2026-W10"), instant(now));
        EXPECT_EQ(alone->grid, got->grid);
        EXPECT_EQ(alone->statistics, got->statistics);
        ASSERT_TRUE(day->detail);
        if (step.then == Then::holds) {
            // Nothing new and nothing open: what was shown stays.
            EXPECT_TRUE(rebuilt.empty());
            EXPECT_EQ(got, lastWeek);
            EXPECT_EQ(day, lastDay);
            continue;
        }
        if (step.then == Then::folds || step.then == Then::besides) {
            EXPECT_EQ(rebuilt, (step.then == Then::folds ? Keys{today} : Keys{"2026-03-03", today}));
            EXPECT_EQ(folded, Keys{today});
        } else {
            EXPECT_NE(std::find(rebuilt.begin(), rebuilt.end(), today), rebuilt.end());
            EXPECT_TRUE(folded.empty());
        }
        expectDerivedFromRows(*got, week("2026-W10"), now, roots);
        expectDerivedFromRows(*day, days(today, today), now, roots);
        expectRenderOverSlices(*got, week("2026-W10"), now);
        expectRenderOverSlices(*day, days(today, today), now);
        lastWeek = got;
        lastDay = day;
    }
}

TEST_F(ActivityPeriodStoreTest, ATickWithoutNewRowsKeepsItsSnapshot) {
    // A heavy-looking today: work all morning, settled for a few minutes.
    for (int hour = 7; hour < 12; ++hour) addWork("2026-03-04", hour);
    const int64_t now = at("2026-03-04", 12, 5) / 30 * 30;
    auto first = load(week("2026-W10"), now);
    for (int tick = 1; tick <= 10; ++tick) {
        EXPECT_EQ(load(week("2026-W10"), now + tick * 30), first) << tick;
        EXPECT_TRUE(store.lastRebuiltDays().empty()) << tick;
    }
}

// A table of histories: each is loaded, then changed, then loaded again through the same store,
// whose answer (the week, and the changed day alone with its detail) must be what the rows give.
TEST_F(ActivityPeriodStoreTest, EveryChangeToAHistoryIsSeenFromTheCounters) {
    testing::TemporaryDirectory folder;
    struct History {
        const char* name;
        std::string day;  // the day the change touches
        std::function<int64_t()> fill;    // gives the first load's moment
        std::function<int64_t()> change;  // gives the second load's moment
        bool twoProcesses = false;
    };
    std::shared_ptr<Database> other;  // the second process's handle
    const int64_t later = at("2026-03-20", 12);
    const History histories[] = {
        {"a purged day", "2026-03-03",
         [&] {
             addWork("2026-03-03", 9);
             addWork("2026-03-04", 9);
             return later;
         },
         [&] {
             sql("DELETE FROM events WHERE ts >= ? AND ts < ?", {at("2026-03-03", 0), at("2026-03-04", 0)});
             return later + 60;
         }},
        {"a day changed after it was stored", "2026-03-03",
         [&] {
             addWork("2026-03-03", 9);
             storePlaces("2026-03-03", 3600);
             return later;
         },
         [&] {
             addWork("2026-03-03", 15, "Terminal");
             return later + 60;
         }},
        {"a stale record from another build", "2026-03-02",
         [&] {
             storePlaces("2026-03-02", 1800);
             addWork("2026-03-05", 9);
             return later;
         },
         [&] {
             sql("DELETE FROM day_places WHERE date = '2026-03-02'");
             storePlaces("2026-03-02", 2700);
             return later;
         }},
        {"a day written by two processes", "2026-03-04",
         [&] {
             addWork("2026-03-04", 9);
             return later;
         },
         [&] {
             other->write([&](Connection& db) {
                 db.execute("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', "
                            "'com.example.Mail', '{\"app\":\"Mail\",\"title\":\"Inbox\"}', ?, 4)",
                            {at("2026-03-04", 16), at("2026-03-04", 16) + 50});
             });
             return later;
         },
         true},
        {"agent work added to a finished day", "2026-03-03",
         [&] {
             addWork("2026-03-03", 9);
             return later;
         },
         [&] {
             addAgentWork(*database, at("2026-03-03", 9, 10), at("2026-03-03", 9, 40));
             return later + 60;
         }},
        {"an interval across midnight moved on", "2026-03-04",
         [&] {
             addWork("2026-03-03", 9);
             addWork("2026-03-04", 9);
             addAgentWork(*database, at("2026-03-03", 23, 30), at("2026-03-04", 0, 30));
             return later;
         },
         [&] {
             sql("UPDATE agent_work SET end_ts = ?, last_ts = ?", {at("2026-03-04", 9, 30), at("2026-03-04", 9, 30)});
             return later + 60;
         }},
        {"agent work written by another process", "2026-03-05",
         [&] {
             addWork("2026-03-05", 9);
             return later;
         },
         [&] {
             addAgentWork(*other, at("2026-03-05", 9, 5), at("2026-03-05", 9, 50));
             return later;
         },
         true},
        {"today growing across a bucket boundary", "2026-03-04",
         [&] {
             for (int64_t ts = at("2026-03-04", 9); ts < at("2026-03-04", 9, 14); ts += 20) addWindow(ts);
             addChange(at("2026-03-04", 9, 5), "src/a.c");
             return at("2026-03-04", 9, 14) + 30;
         },
         [&] {
             for (int64_t ts = at("2026-03-04", 9, 14); ts < at("2026-03-04", 9, 20); ts += 20) addWindow(ts, "Terminal");
             addChange(at("2026-03-04", 9, 16), "src/b.c");
             return at("2026-03-04", 9, 20) + 30;
         }},
        {"today growing across midnight", "2026-03-05",
         [&] {
             for (int64_t ts = at("2026-03-04", 23, 40); ts < at("2026-03-04", 23, 55); ts += 20) addWindow(ts);
             return at("2026-03-04", 23, 56);
         },
         [&] {
             for (int64_t ts = at("2026-03-05", 0); ts < at("2026-03-05", 0, 5); ts += 20) addWindow(ts, "Terminal");
             addChange(at("2026-03-05", 0, 2), "src/c.c");
             return at("2026-03-05", 0, 6);
         }},
    };
    int number = 0;
    for (const History& history : histories) {
        SCOPED_TRACE(history.name);
        other.reset();
        if (history.twoProcesses) {
            const auto file = folder / ("history-" + std::to_string(++number) + ".sqlite");
            database = Database::open(file, std::nullopt);
            other = Database::open(file, std::nullopt);
        } else {
            database = Database::openInMemory();
        }
        ActivityPeriodStore reader(database, RootAvailability::all(), calendar, services);
        const int64_t first = history.fill();
        reader.load(week("2026-W10"), instant(first));
        reader.load(days(history.day, history.day), instant(first));
        // An access session that asked about the day before the change, as the tool keeps one.
        auto moment = std::make_shared<FixedClock>(instant(first));
        ExternalAccessSettings consent;
        consent.enabled = true;
        const AccessQueries session(database, consent, moment, calendar, RootAvailability::all());
        auto answers = [&](const AccessQueries& queries) {
            const std::optional<std::string> day = history.day, none;
            std::string text;
            for (const std::function<nlohmann::json()>& ask : std::vector<std::function<nlohmann::json()>>{
                     [&] { return queries.stats(day, day).json(); }, [&] { return queries.day(*day, std::nullopt).json(); },
                     [&] { return queries.dayLanes(*day).json(); },
                     [&] { return queries.places(none, day, none, none, none, false).json(); },
                     [&] { return queries.stats(std::optional<std::string>("2026-03-02"), std::optional<std::string>("2026-03-08")).json(); }}) {
                try {
                    text += ask().dump() + "\n";
                } catch (const AccessError& error) {
                    text += std::string(error.what()) + "\n";
                }
            }
            return text;
        };
        answers(session);
        const int64_t second = history.change();
        moment->set(instant(second));
        // What it answers now is what a session that never saw the day derives.
        EXPECT_EQ(answers(session),
                  answers(AccessQueries(database, consent, moment, calendar, RootAvailability::all())));

        auto weekAfter = reader.load(week("2026-W10"), instant(second));
        const std::vector<std::string> rebuilt = reader.lastRebuiltDays();
        EXPECT_NE(std::find(rebuilt.begin(), rebuilt.end(), history.day), rebuilt.end());
        EXPECT_LE(rebuilt.size(), 2u);  // the changed day, and yesterday where midnight passed
        expectDerivedFromRows(*weekAfter, week("2026-W10"), second);
        auto dayAfter = reader.load(days(history.day, history.day), instant(second));
        expectDerivedFromRows(*dayAfter, days(history.day, history.day), second);
        DayLanesLoader lanes(database, calendar, PlaceRollup::Configuration::standard, RootAvailability::all(), services);
        ASSERT_TRUE(dayAfter->detail);
        EXPECT_EQ(*dayAfter->detail, lanes.load(history.day, {}, instant(second)));
    }
}

TEST_F(ActivityPeriodStoreTest, TheDayCacheStaysUnderItsBoundOverA45DayWalk) {
    std::vector<std::string> walk;
    for (int day = 0; day < 45; ++day) {
        walk.push_back(*LocalDay::dayKey(day, "2026-02-01", calendar));
        addWork(walk.back(), 9 + day % 5);
        addChange(at(walk.back(), 10), "src/file" + std::to_string(day) + ".c");
    }
    const int64_t now = at("2026-04-01", 12);
    ActivityPeriodStore probe(database, RootAvailability::all(), calendar, services);
    probe.load(days(walk[0], walk[0]), instant(now));
    const size_t oneDay = probe.cachedBytes();
    ASSERT_GT(oneDay, 10'000u);  // an hour of window samples and its trees

    const size_t bound = oneDay * 5;
    ActivityPeriodStore bounded(database, RootAvailability::all(), calendar, services, bound);
    for (const std::string& key : walk) {
        bounded.load(days(key, key), instant(now));
        EXPECT_LE(bounded.cachedBytes(), bound) << key;
    }
    EXPECT_GT(bounded.cachedBytes(), bound / 2);
    // The first days went; a revisit builds them again, as the rows give them.
    auto first = bounded.load(days(walk[0], walk[0]), instant(now));
    EXPECT_EQ(bounded.lastRebuiltDays(), Keys{walk[0]});
    expectDerivedFromRows(*first, days(walk[0], walk[0]), now);
    bounded.load(days(walk[44], walk[44]), instant(now));
    EXPECT_TRUE(bounded.lastRebuiltDays().empty());
}

TEST_F(ActivityPeriodStoreTest, TheDayCacheCountsTheMatchesRendersKeepWithItsDays) {
    for (const char* day : {"2026-03-03", "2026-03-04"}) {
        addWork(day, 9);
        addWork(day, 14, "Terminal");
        addChange(at(day, 10), "src/a.c");
    }
    const int64_t now = at("2026-03-20", 12);
    auto snapshot = load(week("2026-W10"), now);
    ASSERT_EQ(snapshot->records.size(), 2u);
    const size_t before = store.cachedBytes();
    auto held = [&] {
        size_t bytes = 0;
        for (const auto& [key, day] : snapshot->records) bytes += day->approximateBytes();
        return bytes;
    };
    const size_t daysBefore = held();
    // Each lane's matches are kept with the days it reached.
    const std::vector<ActivityTracker> trackers{
        ActivityTracker(ActivityTracker::makeID(), "Terminal", {{TrackerEntry::Kind::app, "com.example.Terminal", "Terminal"}}),
    };
    ActivityTimeline::build(snapshot->records, week("2026-W10"), trackers, 800, instant(now), calendar);
    const size_t kept = held() - daysBefore;
    ASSERT_GT(kept, 0u);
    // The next load, nothing changed, counts them.
    EXPECT_EQ(load(week("2026-W10"), now), snapshot);
    EXPECT_EQ(store.cachedBytes(), before + kept);
    // Both days fit a bound until one day's render keeps its matches: the next load lets it go.
    ActivityPeriodStore probe(database, RootAvailability::all(), calendar, services);
    probe.load(days("2026-03-04", "2026-03-04"), instant(now));
    auto probed = probe.load(days("2026-03-03", "2026-03-03"), instant(now));
    const size_t unrendered = probe.cachedBytes();
    const size_t dayBefore = probed->records.begin()->second->approximateBytes();
    ActivityTimeline::build(probed->records, days("2026-03-03", "2026-03-03"), trackers, 800, instant(now), calendar);
    const size_t oneDay = probed->records.begin()->second->approximateBytes() - dayBefore;
    ASSERT_GT(oneDay, 0u);
    const size_t bound = unrendered + oneDay / 2;
    ActivityPeriodStore bounded(database, RootAvailability::all(), calendar, services, bound);
    bounded.load(days("2026-03-04", "2026-03-04"), instant(now));
    auto third = bounded.load(days("2026-03-03", "2026-03-03"), instant(now));
    EXPECT_EQ(bounded.cachedBytes(), unrendered);
    ActivityTimeline::build(third->records, days("2026-03-03", "2026-03-03"), trackers, 800, instant(now), calendar);
    bounded.load(days("2026-03-04", "2026-03-04"), instant(now));
    EXPECT_TRUE(bounded.lastRebuiltDays().empty());
    EXPECT_LE(bounded.cachedBytes(), bound);
    bounded.load(days("2026-03-03", "2026-03-03"), instant(now));
    EXPECT_EQ(bounded.lastRebuiltDays(), Keys{"2026-03-03"});
}

TEST_F(ActivityPeriodStoreTest, TodaysEventsKeptBetweenLoadsCountInTheDayCache) {
    const std::string past = "2026-03-09", today = "2026-03-10";
    addWork(past, 9);
    for (int hour : {8, 9, 10, 11}) addWork(today, hour);
    const int64_t now = at(today, 13);
    const size_t events = database->read([&](Connection& db) {
        return static_cast<size_t>(
            db.value<int64_t>("SELECT COUNT(*) FROM events WHERE ts >= ? AND ts < ?", {at(today, 0), at("2026-03-11", 0)})
                .value_or(0));
    });
    ASSERT_GT(events, 200u);
    load(days(past, past), now);
    load(days(today, today), now);
    const size_t withToday = store.cachedBytes();
    // After midnight today's events are let go at the next load, and their bytes with them.
    load(days(past, past), at("2026-03-11", 0, 30));
    EXPECT_TRUE(store.lastRebuiltDays().empty());
    ASSERT_LT(store.cachedBytes(), withToday);
    EXPECT_GE(withToday - store.cachedBytes(), events * sizeof(Event));

    // Over a bound today and its events alone exceed, today still stays and folds forward;
    // the day loaded before it goes.
    ActivityPeriodStore bounded(database, RootAvailability::all(), calendar, services, 1);
    bounded.load(days(past, past), instant(now));
    bounded.load(days(today, today), instant(now));
    addWindow(now + 10);
    auto folded = bounded.load(days(today, today), instant(now + 30));
    EXPECT_EQ(bounded.lastFoldedDays(), Keys{today});
    expectDerivedFromRows(*folded, days(today, today), now + 30);
    bounded.load(days(past, past), instant(now + 30));
    EXPECT_EQ(bounded.lastRebuiltDays(), Keys{past});
}

TEST_F(ActivityPeriodStoreTest, OneDayRangesShareDaysAndGetTheirDetail) {
    addWork("2026-03-03", 9);
    const int64_t now = at("2026-03-20", 12);
    load(week("2026-W10"), now);
    auto day = load(days("2026-03-03", "2026-03-03"), now);
    EXPECT_TRUE(store.lastRebuiltDays().empty());
    ASSERT_TRUE(day->detail);
    DayLanesLoader loader(database, calendar, PlaceRollup::Configuration::standard, RootAvailability::all(), services);
    EXPECT_EQ(*day->detail, loader.load("2026-03-03", {}, instant(now)));
    ASSERT_TRUE(day->detail->lanes);
    EXPECT_EQ(day->detail->activeMinutes, 60);
}

TEST_F(ActivityPeriodStoreTest, StoredOnlyDaysAreRetainedAndACorruptArchiveLoads) {
    storePlaces("2026-03-02", 1800);
    storePlaces("2026-03-03", 2400);
    storePlaces("2026-03-04", 600);
    sql("INSERT INTO activity_days (date, records_json) VALUES ('2026-03-04', 'not json')");
    addWork("2026-03-05", 9);
    const int64_t now = at("2026-03-20", 12);
    auto snapshot = load(week("2026-W10"), now);
    EXPECT_EQ(snapshot->records.count("2026-03-02"), 0u);
    EXPECT_EQ(snapshot->records.count("2026-03-04"), 0u);
    EXPECT_EQ(snapshot->records.count("2026-03-05"), 1u);
    ASSERT_TRUE(snapshot->retained);
    EXPECT_EQ(snapshot->retained->grid.range.firstDayKey(calendar), "2026-03-02");
    EXPECT_EQ(snapshot->retained->grid.range.lastDayKey(), "2026-03-08");  // the last day without slices
    EXPECT_EQ(snapshot->retained->glance.totalActiveMinutes, 80);
    EXPECT_EQ(snapshot->retained->glance.daysWithPlaces, 3);
    EXPECT_EQ(snapshot->statistics.daysWithPlaces, 4);
    // A stored day sends the whole range to the stored places: no trees for the glance.
    std::vector<DayPlaces> records;
    for (const auto& [key, record] : ActivityDayRecord::load(*database, "2026-03-02", "2026-03-08", instant(now),
                                                             RootAvailability::all(), calendar))
        if (record.places) records.push_back(*record.places);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(snapshot->statistics.attention, AttentionSummary::build(records));

    auto again = load(week("2026-W10"), now);
    EXPECT_EQ(again, snapshot);
}

TEST_F(ActivityPeriodStoreTest, PeriodsAndDaysAreEvictedLeastRecentlyUsedFirst) {
    const int64_t now = at("2026-12-20", 12);
    auto weekKey = [](int year, int number) {
        char key[32];
        std::snprintf(key, sizeof key, "%d-W%02d", year, number);
        return std::string(key);
    };
    std::vector<std::string> weeks;
    for (size_t n = 0; n <= ActivityPeriodStore::maxCachedPeriods; ++n) weeks.push_back(weekKey(2026, 20 + int(n)));
    std::vector<int64_t> revisions;
    for (const std::string& key : weeks) revisions.push_back(load(week(key.c_str()), now)->revision);
    // The last period pushed out the first; its days are still cached.
    auto first = load(week(weeks[0].c_str()), now);
    EXPECT_TRUE(store.lastRebuiltDays().empty());
    EXPECT_NE(first->revision, revisions[0]);
    // The second is now the least recently used period: the first stays.
    EXPECT_EQ(load(week(weeks[0].c_str()), now), first);

    // More weeks than the cache holds days: the oldest-used days go, smaller keys first.
    std::vector<std::string> more;
    for (int number = 1; number <= 52; ++number) more.push_back(weekKey(2025, number));
    for (int number = 30; number < 48; ++number) more.push_back(weekKey(2026, number));
    ASSERT_GT(more.size() * 7, ActivityPeriodStore::maxCachedDays);
    for (const std::string& key : more) load(week(key.c_str()), now);
    load(week(weeks[0].c_str()), now);  // used before them: evicted
    EXPECT_EQ(store.lastRebuiltDays().size(), 7u);
    load(week("2026-W47"), now);  // the latest: kept
    EXPECT_TRUE(store.lastRebuiltDays().empty());
}

TEST_F(ActivityPeriodStoreTest, APastYearLoadedTwiceRebuildsNothing) {
    for (const char* day : {"2025-03-03", "2025-06-10", "2025-11-28"}) addWork(day, 10);
    const RangeNavigation year = days("2025-01-01", "2025-12-31");
    const int64_t now = at("2026-03-01", 12);
    auto first = load(year, now);
    EXPECT_EQ(store.lastRebuiltDays().size(), 365u);
    EXPECT_EQ(first->grid.columns.size(), 12u);
    auto second = load(year, now + 600);
    EXPECT_EQ(second->revision, first->revision);
    EXPECT_TRUE(store.lastRebuiltDays().empty());
}

TEST_F(ActivityPeriodStoreTest, ACancelledLoadKeepsItsDaysAndNoSnapshot) {
    addWork("2026-03-03", 9);
    const int64_t now = at("2026-03-20", 12);
    int calls = 0;
    // Asked after the read, then before each day: the fourth question comes before day 3.
    auto cancelAtDay3 = [&calls] { return ++calls == 4; };
    EXPECT_THROW(store.load(week("2026-W10"), instant(now), cancelAtDay3), CancellationError);
    EXPECT_EQ(store.lastRebuiltDays(), (Keys{"2026-03-02", "2026-03-03"}));

    auto snapshot = load(week("2026-W10"), now);
    EXPECT_EQ(store.lastRebuiltDays(), (Keys{"2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08"}));
    EXPECT_EQ(snapshot->revision, 8);
    EXPECT_THROW(store.load(week("2026-W10"), instant(now), [] { return true; }), CancellationError);
}

TEST_F(ActivityPeriodStoreTest, TwoThreadsLoadAtOnce) {
    addWork("2026-03-03", 9);
    addWork("2026-03-10", 9);
    const int64_t now = at("2026-03-20", 12);
    std::shared_ptr<const ActivityPeriodStore::Snapshot> a, b;
    std::thread first([&] { a = load(week("2026-W10"), now); });
    std::thread second([&] { b = load(days("2026-03-03", "2026-03-11"), now); });
    first.join();
    second.join();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->statistics.totalActiveMinutes, 60);
    EXPECT_EQ(b->statistics.totalActiveMinutes, 120);
    EXPECT_NE(a->revision, b->revision);
    EXPECT_EQ(a->records.at("2026-03-03"), b->records.at("2026-03-03"));  // one shared list
}

}  // namespace
}  // namespace morrowlake

namespace morrowlake {
namespace {

// A finished day the owner derived and stored is taken from its stored results by the store of
// a later process, without its change rows, while the record holds for the day's rows and
// roots; every other history derives the day from its rows again. Either way the week is what
// its rows give.
TEST_F(ActivityPeriodStoreTest, FinishedDaysAreTakenFromTheirStoredResultsWhileTheyHold) {
    const std::string first = "2026-03-03", second = "2026-03-04";
    const int64_t now = at("2026-03-10", 12);
    ListedFolders noFolders;
    struct Case {
        const char* name;
        std::function<void()> then;
        Keys stored;
        std::optional<RootAvailability> roots;
    };
    const Case cases[] = {
        {"read back as stored", [] {}, {first, second}, {}},
        {"a change row after it was stored", [&] { addChange(at(first, 15), "late.c"); }, {second}, {}},
        {"an event after it was stored", [&] { addWindow(at(second, 18)); }, {first}, {}},
        {"agent work after it was stored", [&] { addAgentWork(*database, at(second, 14, 10), at(second, 14, 30)); },
         {first}, {}},
        {"an interval across midnight after it was stored",
         [&] { addAgentWork(*database, at(first, 23, 50), at(second, 0, 10)); }, {}, {}},
        {"a record of other rows", [&] { sql("UPDATE day_results SET derived_key = 'r0:{}' WHERE date = ?", {first}); },
         {second}, {}},
        {"bytes that do not decode", [&] { sql("UPDATE day_results SET result = x'01ff' WHERE date = ?", {second}); },
         {first}, {}},
        {"a purged day",
         [&] {
             sql("DELETE FROM events WHERE ts < ?", {at(second, 0)});
             sql("DELETE FROM changes WHERE bucket_ts < ?", {at(second, 0)});
         },
         {second}, {}},
        {"a root that no longer counts", [] {}, {},
         RootAvailability::live({&noFolders, Environment{}, std::string("/home/user"), nullptr})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database = Database::openInMemory();
        addWork(first, 9);
        addChange(at(first, 9, 10), "src/a.c");
        addChange(at(first, 9, 40), "src/deep/b.c");
        addWork(second, 14, "Terminal");
        addChange(at(second, 14, 5), "notes/plan.md");
        ActivityPeriodStore owner(database, RootAvailability::all(), calendar, services,
                                  ActivityPeriodStore::defaultCacheBytes, ActivityPeriodStore::StoredDays::readAndStored);
        owner.load(week("2026-W10"), instant(now));
        EXPECT_TRUE(owner.lastStoredDays().empty());
        c.then();
        const RootAvailability roots = c.roots.value_or(RootAvailability::all());
        // Its stored days are read and decoded on helper threads as the application's are.
        asio::thread_pool helpers(3);
        ActivityPeriodStore later(database, roots, calendar, services, ActivityPeriodStore::defaultCacheBytes,
                                  ActivityPeriodStore::StoredDays::read, helpers.get_executor());
        auto got = later.load(week("2026-W10"), instant(now));
        EXPECT_EQ(later.lastStoredDays(), c.stored);
        expectDerivedFromRows(*got, week("2026-W10"), now, roots);
        // Each one-day range, with its detail, too.
        for (const std::string& day : {first, second}) {
            ActivityPeriodStore again(database, roots, calendar, services);
            expectDerivedFromRows(*again.load(days(day, day), instant(now)), days(day, day), now, roots);
        }
    }
}

// Rows written by another process while the owner derives a day leave a record of older rows,
// which the next store derives again; a second owner stores it anew. Today is stored only once
// it has settled after midnight, by the backlog step, and read back as what its rows give.
TEST_F(ActivityPeriodStoreTest, DaysWrittenMeanwhileAndAcrossMidnightStayWhatTheirRowsGive) {
    const std::string first = "2026-03-03", second = "2026-03-04";
    addWork(first, 9);
    addChange(at(first, 9, 10), "src/a.c");
    addWork(second, 14, "Terminal");
    const int64_t now = at("2026-03-10", 12);
    auto owner = [&] {
        return std::make_unique<ActivityPeriodStore>(database, RootAvailability::all(), calendar, services,
                                                     ActivityPeriodStore::defaultCacheBytes,
                                                     ActivityPeriodStore::StoredDays::readAndStored);
    };
    bool written = false;
    owner()->load(week("2026-W10"), instant(now), [&] {
        if (!written) addChange(at(first, 11), "meanwhile.c");
        written = true;
        return false;
    });
    ASSERT_TRUE(written);
    ActivityPeriodStore later(database, RootAvailability::all(), calendar, services);
    expectDerivedFromRows(*later.load(week("2026-W10"), instant(now)), week("2026-W10"), now);
    EXPECT_EQ(later.lastStoredDays(), Keys{second});
    auto other = owner();
    other->load(week("2026-W10"), instant(now));
    EXPECT_EQ(other->lastStoredDays(), Keys{second});
    ActivityPeriodStore last(database, RootAvailability::all(), calendar, services);
    expectDerivedFromRows(*last.load(week("2026-W10"), instant(now)), week("2026-W10"), now);
    EXPECT_EQ(last.lastStoredDays(), (Keys{first, second}));

    // Today, then just after midnight, then once settled.
    const std::string today = "2026-03-11";
    addWork(today, 9);
    addChange(at(today, 9, 30), "src/today.c");
    auto keeper = owner();
    keeper->load(days(today, today), instant(at(today, 12)));
    const int64_t afterMidnight = at("2026-03-12", 0, 1), settled = at("2026-03-12", 0, 5);
    keeper->load(days(today, today), instant(afterMidnight));
    EXPECT_EQ(keeper->lastRebuiltDays(), Keys{today});
    auto storedDays = [&] {
        return database->read([&](Connection& db) { return DayResultStore::keys(db, today, today).size(); });
    };
    EXPECT_EQ(storedDays(), 0u);
    DayResultStore::backfill(*database, instant(settled), RootAvailability::all(), calendar, services);
    EXPECT_EQ(storedDays(), 1u);
    ActivityPeriodStore morning(database, RootAvailability::all(), calendar, services);
    auto got = morning.load(days(today, today), instant(settled));
    EXPECT_EQ(morning.lastStoredDays(), Keys{today});
    expectDerivedFromRows(*got, days(today, today), settled);
}

}  // namespace
}  // namespace morrowlake

namespace morrowlake {
namespace {

// The owner stores what a fold of today starts from; a later process folds today from it while
// it names today and today's change rows and roots are those it was derived from, and builds
// today from its rows otherwise. Either way today is what its rows give, and stays so at the
// next tick and after the next change row.
TEST_F(ActivityPeriodStoreTest, TodayFoldsFromItsStoredDerivationWhileItHolds) {
    const std::string today = "2026-03-11", tomorrow = "2026-03-12";
    const int64_t now = at(today, 12);
    ListedFolders noFolders;
    auto owner = [&] {
        return std::make_unique<ActivityPeriodStore>(database, RootAvailability::all(), calendar, services,
                                                     ActivityPeriodStore::defaultCacheBytes,
                                                     ActivityPeriodStore::StoredDays::readAndStored);
    };
    struct Case {
        const char* name;
        std::function<void()> then;
        bool stored;        // the later process folds today from what is stored
        int64_t later = 0;  // when it loads; 0: a minute after the owner
        std::optional<RootAvailability> roots;
    };
    const Case cases[] = {
        {"a restart with nothing new", [] {}, true, 0, {}},
        {"new change rows", [&] { addChange(at(today, 11), "late.c"); }, false, 0, {}},
        {"new other rows only", [&] { addWork(today, 10, "Terminal"); }, true, 0, {}},
        {"after midnight",
         [&] {
             addWork(tomorrow, 8);
             addChange(at(tomorrow, 8, 20), "src/a.c");
         },
         false, at(tomorrow, 9, 30), {}},
        {"a record from another build",
         [&] { sql("UPDATE day_results SET derived_key = 't0:' || substr(derived_key, 4) WHERE date = 'today'"); }, false, 0, {}},
        {"bytes that do not decode", [&] { sql("UPDATE day_results SET result = x'01ff' WHERE date = 'today'"); }, false, 0,
         {}},
        {"stored again by another owner over newer rows",
         [&] {
             addChange(at(today, 11), "late.c");
             owner()->load(days(today, today), instant(now + 30));
         },
         true, 0, {}},
        {"built by a reader, which stores nothing",
         [&] {
             sql("DELETE FROM day_results");
             ActivityPeriodStore reader(database, RootAvailability::all(), calendar, services);
             reader.load(days(today, today), instant(now + 30));
         },
         false, 0, {}},
        {"a root that no longer counts", [] {}, false, 0,
         RootAvailability::live({&noFolders, Environment{}, std::string("/home/user"), nullptr})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database = Database::openInMemory();
        addWork(today, 9);
        addChange(at(today, 9, 10), "src/a.c");
        addChange(at(today, 9, 40), "src/deep/b.c");
        addChange(at(today, 10, 5), "notes/plan.md");
        owner()->load(days(today, today), instant(now));
        c.then();
        const int64_t later = c.later ? c.later : now + 60;
        const std::string current = LocalDay::dayKey(instant(later), calendar);
        const RootAvailability roots = c.roots.value_or(RootAvailability::all());
        const RangeNavigation range = days(today, tomorrow);
        ActivityPeriodStore restarted(database, roots, calendar, services);
        auto got = restarted.load(range, instant(later));
        EXPECT_EQ(restarted.lastStoredDays(), c.stored ? Keys{current} : Keys{});
        expectDerivedFromRows(*got, range, later, roots);
        expectDerivedFromRows(*ActivityPeriodStore(database, roots, calendar, services).load(days(current, current), instant(later)),
                              days(current, current), later, roots);

        addWindow(later + 30);
        got = restarted.load(range, instant(later + 60));
        EXPECT_EQ(restarted.lastFoldedDays(), Keys{current});
        expectDerivedFromRows(*got, range, later + 60, roots);
        addChange(later + 90, "src/next.c");
        got = restarted.load(range, instant(later + 120));
        EXPECT_EQ(restarted.lastRebuiltDays(), Keys{current});
        // Only the new file is attributed: the others' attributions came with today, whether
        // from its stored derivation or from its first build here.
        EXPECT_TRUE(restarted.todaySlices().lastWasIncremental());
        expectDerivedFromRows(*got, range, later + 120, roots);
    }
}

// A build of today stores its derivation at once, a newer one only a store interval later or
// as the owner quits, and only while it is still today's.
TEST_F(ActivityPeriodStoreTest, TheOwnerStoresTodayOnceAnIntervalAndAsItQuits) {
    const std::string today = "2026-03-11", tomorrow = "2026-03-12";
    const int64_t now = at(today, 12);
    addWork(today, 9);
    addChange(at(today, 9, 10), "src/a.c");
    ActivityPeriodStore owner(database, RootAvailability::all(), calendar, services, ActivityPeriodStore::defaultCacheBytes,
                              ActivityPeriodStore::StoredDays::readAndStored);
    auto storedKey = [&]() -> std::optional<std::string> {
        std::optional<DayResultStore::Record> record = database->read([](Connection& db) { return DayResultStore::readToday(db); });
        if (!record) return std::nullopt;
        return record->key;
    };
    auto currentKey = [&](int64_t at) {
        return DayResultStore::todayKey(today, DayStamp::read(*database, days(today, today), instant(at), calendar).at(today));
    };
    const RangeNavigation range = days(today, today);
    owner.storeToday(instant(now));
    EXPECT_FALSE(storedKey());
    owner.load(range, instant(now));
    EXPECT_EQ(storedKey(), currentKey(now));
    EXPECT_TRUE(storedKey()->starts_with(DayResultStore::todayPrefix));

    const std::optional<std::string> first = storedKey();
    addChange(at(today, 11), "late.c");
    owner.load(range, instant(now + 60));
    EXPECT_EQ(owner.lastRebuiltDays(), Keys{today});
    EXPECT_EQ(storedKey(), first);
    // A day past midnight is not today's: what the owner kept of the day before stays unstored.
    owner.storeToday(instant(at(tomorrow, 0, 1)));
    EXPECT_EQ(storedKey(), first);
    owner.storeToday(instant(now + 90));
    EXPECT_EQ(storedKey(), currentKey(now + 90));

    ActivityPeriodStore restarted(database, RootAvailability::all(), calendar, services);
    auto got = restarted.load(range, instant(now + 120));
    EXPECT_EQ(restarted.lastStoredDays(), Keys{today});
    expectDerivedFromRows(*got, range, now + 120);
    // Nothing newer: nothing is written.
    sql("DELETE FROM day_results");
    owner.storeToday(instant(now + 150));
    EXPECT_FALSE(storedKey());
}

}  // namespace
}  // namespace morrowlake
