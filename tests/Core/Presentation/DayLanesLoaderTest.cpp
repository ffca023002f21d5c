#include "Core/Presentation/DayLanesLoader.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "Core/Activity/DerivedDays.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Support/NonTemporaryDirectory.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

class DayLanesLoaderTest : public ::testing::Test {
protected:
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    DayPlacesBuilder::Services services = [] {
        DayPlacesBuilder::Services made;
        made.boundaries = [] { return ProjectBoundaries::none(); };
        return made;
    }();
    DayLanesLoader loader{database, calendar, PlaceRollup::Configuration::standard, RootAvailability::all(), services};

    int64_t at(const char* day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    void addSpan(int64_t start, int64_t end) {
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_start', "
            "'{\"reason\":\"launch\"}')",
            {start});
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_end', "
            "'{\"reason\":\"idle\"}')",
            {end});
    }
    void addWindows(int64_t from, int64_t to, const std::string& app) {
        for (int64_t ts = from; ts < to; ts += 20) {
            sql("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', ?, ?, ?, 1)",
                {ts, "com.example." + app, "{\"app\":\"" + app + "\",\"title\":\"Notes\"}", ts + 19});
        }
    }
    void addWiFi(int64_t from, int64_t to, const std::string& ssid) {
        sql("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'wifi', 'wifi', ?, ?, 10)",
            {from, "{\"state\":\"connected\",\"ssid\":\"" + ssid + "\"}", to});
    }
    void addPrompt(int64_t ts, const std::string& cwd) {
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'prompt', 'codex', ?, '{}')", {ts, cwd});
    }
    void addWork(int64_t start, int64_t end) {
        sql("INSERT INTO agent_work (id, tool, workdir, start_ts, end_ts, last_ts) VALUES (1, 'codex', '/w/repo', ?, ?, ?)",
            {start, end, end});
    }
    void addChange(int64_t ts, const std::string& path) {
        sql("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, '/nonexistent/root', ?, 1)", {ts / 900 * 900, path});
    }
    // An hour of work: presence, window samples and a change row.
    void addHour(const char* day, int hour, const std::string& app = "Editor") {
        addSpan(at(day, hour), at(day, hour + 1));
        addWindows(at(day, hour), at(day, hour + 1), app);
        addChange(at(day, hour, 10), "src/" + app + ".c");
    }
    void storeStats(const char* day, int64_t minutes) {
        DayStats stats;
        stats.activeMinutes = minutes;
        sql("INSERT INTO days (date, status, active_minutes, stats_json) VALUES (?, 'done', ?, ?)",
            {std::string(day), minutes, stats.jsonString()});
    }
    DayLanesLoaded load(const char* day, int64_t now, const std::vector<std::string>& roots = {}) {
        return loader.load(day, roots, instant(now));
    }
    // What the period detail makes of the same input.
    DayLanesLoaded made(const char* day, int64_t now, const std::vector<std::string>& roots = {}) {
        const ActivityPeriodInput input = ActivityPeriodInput::read(*database, *RangeNavigation::make(day, day, calendar),
                                                                    instant(now), RootAvailability::all(), false, calendar);
        const ActivityPeriodInput::Day& input_day = input.days.at(day);
        const ActivityDayRecord record =
            ActivityDayRecord::buildWithTrees(day, input_day, instant(now), RootAvailability::all(), calendar, services).record;
        return DayLanesLoaded::make(input_day, record, WiFiHistory::build(input_day.events), instant(now), roots, calendar);
    }
};

TEST_F(DayLanesLoaderTest, TodayIsBuiltFromItsRawRows) {
    const char* day = "2025-06-03";
    addSpan(at(day, 9), at(day, 10, 30));
    addWindows(at(day, 9), at(day, 10), "Editor");
    addWiFi(at(day, 9), at(day, 10), "Home");
    const DayLanesLoaded loaded = load(day, at(day, 12));
    EXPECT_EQ(loaded.source, DayLanesSource::raw);
    ASSERT_TRUE(loaded.lanes);
    EXPECT_TRUE(loaded.lanes->fromRawRows);
    ASSERT_FALSE(loaded.lanes->attention.empty());
    EXPECT_EQ(loaded.lanes->attention[0].header.path.at(0), "Editor");
    EXPECT_EQ(loaded.lanes->firstActivity, at(day, 9));
    ASSERT_EQ(loaded.lanes->wifi.size(), 1u);
    EXPECT_EQ(loaded.lanes->wifi[0].id, "wifi|connected|Home");
    EXPECT_EQ(loaded.wifi.intervals.size(), 1u);
    EXPECT_EQ(loaded.activeMinutes, 90);
    ASSERT_TRUE(loaded.stats);
    EXPECT_EQ(loaded.stats->activeMinutes, 90);
    ASSERT_FALSE(loaded.attention.apps.empty());
    EXPECT_EQ(loaded.attention.apps[0].name, "Editor");
    EXPECT_FALSE(loaded.isEmpty());
    EXPECT_FALSE(loaded.hasLegacyChangesOnly);
    EXPECT_EQ(loaded, made(day, at(day, 12)));
}

TEST_F(DayLanesLoaderTest, APastRawDayShowsFreshStatisticsLikeThePeriodDetail) {
    const char* day = "2025-06-02";
    addSpan(at(day, 9), at(day, 10));
    addWindows(at(day, 9), at(day, 9, 30), "Editor");
    storeStats(day, 999);
    const int64_t now = at("2025-06-05", 12);
    const DayLanesLoaded loaded = load(day, now);
    EXPECT_EQ(loaded.source, DayLanesSource::raw);
    ASSERT_TRUE(loaded.stats);
    EXPECT_EQ(loaded.stats->activeMinutes, 60);
    EXPECT_EQ(loaded.activeMinutes, 60);
    EXPECT_EQ(loaded, made(day, now));
    // Two loads of the same rows and instant agree.
    EXPECT_EQ(loaded, load(day, now));
}

TEST_F(DayLanesLoaderTest, APurgedDayIsDrawnFromItsStoredRecord) {
    const char* day = "2025-05-01";
    DayPlaces places;
    places.date = day;
    places.attention = DayPlaces::Tree(
        {DayPlaces::Place("Editor", {"Editor"}, DayPlaces::Place::Kind::place, 5400, 0, 0, 0, std::string(36, '0') + "3333",
                          {}, ChangeFlags(), 0)},
        5400, 0, 0);
    places.agents = DayPlaces::Tree(
        {DayPlaces::Place("repo", {"Codex", "repo"}, DayPlaces::Place::Kind::place, 600, 0, 0, 0, std::string(36, '0') + "1",
                          {}, ChangeFlags(), 0)},
        600, 0, 0);
    places.totals.activeSeconds = 5400;
    places.totals.attentionSeconds = 5400;
    sql("INSERT INTO day_places (date, places_json) VALUES (?, ?)", {std::string(day), places.jsonString()});
    sql("INSERT INTO days (date, status, active_minutes) VALUES (?, 'done', 80)", {std::string(day)});
    const DayLanesLoaded loaded = load(day, at("2025-06-05", 12));
    EXPECT_EQ(loaded.source, DayLanesSource::stored);
    ASSERT_TRUE(loaded.lanes);
    EXPECT_FALSE(loaded.lanes->fromRawRows);
    ASSERT_EQ(loaded.lanes->attention.size(), 1u);
    EXPECT_EQ(loaded.lanes->attention[0].blocks.size(), 1u);
    ASSERT_EQ(loaded.lanes->agents.size(), 1u);
    EXPECT_TRUE(loaded.lanes->agents[0].prompts.empty());
    EXPECT_TRUE(loaded.lanes->wifi.empty());
    EXPECT_TRUE(loaded.wifi.isEmpty());
    EXPECT_EQ(loaded.activeMinutes, 90);  // raised from the row's 80 by the record's active seconds
    EXPECT_FALSE(loaded.stats);
    ASSERT_EQ(loaded.attention.apps.size(), 1u);
    EXPECT_EQ(loaded.attention.apps[0].seconds, 5400);
}

TEST_F(DayLanesLoaderTest, ADayWithNothingLoadsAsNone) {
    const DayLanesLoaded loaded = load("2025-06-02", at("2025-06-05", 12));
    EXPECT_EQ(loaded.source, DayLanesSource::none);
    EXPECT_FALSE(loaded.lanes);
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_EQ(loaded.activeMinutes, 0);
    EXPECT_EQ(loaded.attention, AttentionSummary());

    storeStats("2025-06-01", 42);
    const DayLanesLoaded counted = load("2025-06-01", at("2025-06-05", 12));
    EXPECT_EQ(counted.source, DayLanesSource::none);
    ASSERT_TRUE(counted.stats);
    EXPECT_EQ(counted.activeMinutes, 42);

    // Keys that are no real date read nothing.
    database->write([](Connection& db) { db.executeScript("DROP TABLE events;"); });
    EXPECT_EQ(load("2025-02-30", at("2025-06-05", 12)), DayLanesLoaded());
    EXPECT_EQ(load("junk", at("2025-06-05", 12)), DayLanesLoaded());
}

TEST_F(DayLanesLoaderTest, ADayAfterTodayIsNeverCalledRaw) {
    // Rows stamped after today (a clock set back) do not make the day's record, so its lanes
    // cannot claim to come from them.
    const char* day = "2025-06-04";
    addSpan(at(day, 9), at(day, 10));
    const DayLanesLoaded loaded = load(day, at("2025-06-03", 12));
    EXPECT_EQ(loaded.source, DayLanesSource::none);
    EXPECT_FALSE(loaded.lanes);
    EXPECT_EQ(loaded.activeMinutes, 0);
}

TEST_F(DayLanesLoaderTest, AgentWorkAloneTakesTheRawPath) {
    const char* day = "2025-06-03";
    addWork(at(day, 9), at(day, 10));
    const DayLanesLoaded loaded = load(day, at("2025-06-05", 12));
    EXPECT_EQ(loaded.source, DayLanesSource::raw);
    ASSERT_TRUE(loaded.lanes);
    ASSERT_EQ(loaded.lanes->agents.size(), 1u);
    EXPECT_EQ(loaded.lanes->agents[0].header.path.at(0), "Codex");
    EXPECT_TRUE(loaded.lanes->agents[0].prompts.empty());

    addPrompt(at(day, 9, 15), "/w/repo");
    const DayLanesLoaded prompted = load(day, at(day, 12));
    ASSERT_TRUE(prompted.lanes);
    ASSERT_EQ(prompted.lanes->agents.size(), 1u);
    EXPECT_EQ(prompted.lanes->agents[0].prompts, (std::vector<int64_t>{at(day, 9, 15)}));
    EXPECT_EQ(DayLanesLoader::promptMarks(ActivityPeriodInput::read(*database, *RangeNavigation::make(day, day, calendar),
                                                                    instant(at(day, 12)), RootAvailability::all(), false,
                                                                    calendar)
                                              .days.at(day)
                                              .events),
              (std::vector<PromptMark>{{at(day, 9, 15), "codex", "/w/repo"}}));
}

TEST_F(DayLanesLoaderTest, FileEventsWithoutChangeRowsAreLegacyChanges) {
    const char* day = "2025-06-03";
    sql("INSERT INTO events (ts, kind, source, key, payload, samples) VALUES (?, 'file', 'files', 'src', "
        "'{\"root\":\"/w/repo\",\"noisy\":false}', 4)",
        {at(day, 9, 10)});
    const DayLanesLoaded loaded = load(day, at(day, 12), {"/w/repo"});
    EXPECT_EQ(loaded.source, DayLanesSource::raw);
    EXPECT_TRUE(loaded.hasLegacyChangesOnly);
    ASSERT_TRUE(loaded.lanes);
    ASSERT_FALSE(loaded.lanes->changes.empty());
    const DayLanes::HeatRow& row = loaded.lanes->changes[0];
    EXPECT_EQ(row.header.here, 4);
    EXPECT_FALSE(row.isCountOnly());
    EXPECT_EQ(row.header.path.at(0), "repo");
    EXPECT_TRUE(row.header.absolutePath.has_value());
    EXPECT_EQ(row.header.absolutePath->rfind("/w/repo", 0), 0u);

    sql("INSERT INTO changes (bucket_ts, root, path, here, away) VALUES (?, '/w/repo', 'src/a.c', 1, 0)", {at(day, 9)});
    EXPECT_FALSE(load(day, at(day, 12)).hasLegacyChangesOnly);
}

// A table of histories: each is loaded through a loader over the derived-day service (which
// stores what it derives, as the application's does), changed, and loaded again; every day
// it touches must then load as a loader that never saw the database builds it from the rows.
TEST_F(DayLanesLoaderTest, EveryDayThroughTheServiceLoadsAsItsRowsBuildIt) {
    testing::TemporaryDirectory folder;
    struct History {
        const char* name;
        std::vector<const char*> days;  // the days the change touches
        std::function<int64_t()> fill;    // gives the first load's moment
        std::function<int64_t()> change;  // gives the second load's moment
        bool twoProcesses = false;
    };
    std::shared_ptr<Database> other;  // the second process's handle
    const int64_t later = at("2026-03-20", 12);
    auto storeStalePlaces = [&](const char* day, int64_t seconds) {
        DayPlaces places;
        places.date = day;
        places.attention = DayPlaces::Tree(
            {DayPlaces::Place("Editor", {"Editor"}, DayPlaces::Place::Kind::place, seconds, 0, 0, 0, "1", {}, {}, 0)},
            seconds, 0, 0);
        places.totals.activeSeconds = seconds;
        sql("INSERT OR REPLACE INTO day_places (date, schema, places_json) VALUES (?, 3, ?)", {std::string(day), places.jsonString()});
    };
    const History histories[] = {
        {"a purged day", {"2026-03-03", "2026-03-04"},
         [&] {
             addHour("2026-03-03", 9);
             addHour("2026-03-04", 9);
             return later;
         },
         [&] {
             sql("DELETE FROM events WHERE ts >= ? AND ts < ?", {at("2026-03-03", 0), at("2026-03-04", 0)});
             sql("DELETE FROM changes WHERE bucket_ts >= ? AND bucket_ts < ?", {at("2026-03-03", 0), at("2026-03-04", 0)});
             return later + 60;
         }},
        {"a day changed after it was stored", {"2026-03-03"},
         [&] {
             addHour("2026-03-03", 9);
             return later;
         },
         [&] {
             addHour("2026-03-03", 15, "Terminal");
             addPrompt(at("2026-03-03", 15, 30), "/w/repo");
             return later + 60;
         }},
        {"a stale record from another build", {"2026-03-02"},
         [&] {
             addHour("2026-03-02", 9);
             storeStalePlaces("2026-03-02", 1800);
             return later;
         },
         [&] {
             storeStalePlaces("2026-03-02", 2700);
             return later;
         }},
        {"a day written by two processes", {"2026-03-04"},
         [&] {
             addHour("2026-03-04", 9);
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
        {"today growing across a bucket boundary", {"2026-03-04"},
         [&] {
             addSpan(at("2026-03-04", 9), at("2026-03-04", 9, 20));
             addWindows(at("2026-03-04", 9), at("2026-03-04", 9, 14), "Editor");
             addChange(at("2026-03-04", 9, 5), "src/a.c");
             return at("2026-03-04", 9, 14) + 30;
         },
         [&] {
             addWindows(at("2026-03-04", 9, 14), at("2026-03-04", 9, 20), "Terminal");
             addChange(at("2026-03-04", 9, 16), "src/b.c");
             addChange(at("2026-03-04", 9, 17), "src/a.c");
             return at("2026-03-04", 9, 20) + 30;
         }},
        {"today growing across midnight", {"2026-03-04", "2026-03-05"},
         [&] {
             addWindows(at("2026-03-04", 23, 40), at("2026-03-04", 23, 55), "Editor");
             addChange(at("2026-03-04", 23, 50), "src/a.c");
             return at("2026-03-04", 23, 56);
         },
         [&] {
             addWindows(at("2026-03-05", 0), at("2026-03-05", 0, 5), "Terminal");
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
        auto clock = std::make_shared<FixedClock>(instant(later));
        const DayLanesLoader session(database, calendar, PlaceRollup::Configuration::standard, RootAvailability::all(),
                                     services, std::make_shared<DerivedDays>(database, clock));
        const int64_t first = history.fill();
        clock->set(instant(first));
        for (const char* day : history.days) session.load(day, {}, instant(first));
        const int64_t second = history.change();
        clock->set(instant(second));
        for (const char* day : history.days) {
            SCOPED_TRACE(day);
            const DayLanesLoader fresh(database, calendar, PlaceRollup::Configuration::standard, RootAvailability::all(),
                                       services);
            const DayLanesLoaded want = fresh.load(day, {}, instant(second));
            EXPECT_EQ(session.load(day, {}, instant(second)), want);
            // Again, now from what the first load kept or stored.
            EXPECT_EQ(session.load(day, {}, instant(second)), want);
        }
    }
}

TEST_F(DayLanesLoaderTest, AFinishedDayIsDerivedOnceAndStoredByTheOwner) {
    auto builds = std::make_shared<int>(0);
    DayPlacesBuilder::Services counted = services;
    counted.boundaries = [builds] {
        ++*builds;
        return ProjectBoundaries::none();
    };
    // A root that counts by the live rule too, so that a stored record can stand for its day.
    testing::NonTemporaryDirectory root;
    const char* day = "2026-03-03";
    addSpan(at(day, 9), at(day, 10));
    addWindows(at(day, 9), at(day, 10), "Editor");
    sql("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, ?, 'src/a.c', 2)", {at(day, 9, 15), root.path().string()});
    addWiFi(at(day, 9), at(day, 10), "Home");
    addPrompt(at(day, 9, 20), "/w/repo");
    const int64_t now = at("2026-03-05", 12);
    auto clock = std::make_shared<FixedClock>(instant(now));
    auto derived = std::make_shared<DerivedDays>(database, clock);
    const DayLanesLoader owner(database, calendar, PlaceRollup::Configuration::standard, RootAvailability::all(), counted,
                               derived);
    const DayLanesLoaded first = owner.load(day, {}, instant(now));
    const int afterFirst = *builds;
    EXPECT_GT(afterFirst, 0);
    EXPECT_EQ(owner.load(day, {}, instant(now)), first);
    EXPECT_EQ(*builds, afterFirst);

    // Stored with the fingerprints of the rows: another process reads the records, builds nothing.
    const DayLanesLoader reader(database, calendar, PlaceRollup::Configuration::standard, RootAvailability::all(), counted,
                                std::make_shared<DerivedDays>());
    EXPECT_EQ(reader.load(day, {}, instant(now)), first);
    EXPECT_EQ(*builds, afterFirst);
    ASSERT_TRUE(first.lanes);
    EXPECT_EQ(first.lanes->wifi.size(), 1u);
    EXPECT_EQ(first.source, DayLanesSource::raw);
    EXPECT_EQ(first, made(day, now));
}

TEST_F(DayLanesLoaderTest, AFailedReadFailsTheLoad) {
    const char* day = "2025-06-03";
    addSpan(at(day, 9), at(day, 10));
    for (const char* table : {"changes", "day_places"}) {
        SCOPED_TRACE(table);
        const std::shared_ptr<Database> broken = Database::openInMemory();
        broken->write([&](Connection& db) { db.executeScript(std::string("DROP TABLE ") + table + ";"); });
        const DayLanesLoader failing(broken, calendar, PlaceRollup::Configuration::standard, RootAvailability::all(), services);
        EXPECT_ANY_THROW(failing.load(day, {}, instant(at(day, 12))));
    }
}

}  // namespace
}  // namespace morrowlake

namespace morrowlake {
namespace {

TEST(DayLanesSourceTest, RawValues) {
    for (DayLanesSource source : {DayLanesSource(DayLanesSource::raw), DayLanesSource(DayLanesSource::stored),
                                  DayLanesSource(DayLanesSource::none)})
        EXPECT_EQ(DayLanesSource::fromRawValue(source.rawValue()), source);
    EXPECT_EQ(DayLanesSource(DayLanesSource::stored).rawValue(), "stored");
    EXPECT_EQ(DayLanesSource::fromRawValue("Raw"), std::nullopt);
}

TEST(DayLanesSourceTest, PromptMarksKeepPromptEventsInOrder) {
    std::vector<Event> events(3);
    events[0].kind = EventKind::prompt;
    events[0].ts = 5;
    events[0].source = "claude";
    events[1].kind = EventKind::window;
    events[2].kind = EventKind::prompt;
    events[2].ts = 3;
    events[2].source = "codex";
    events[2].key = "/w";
    EXPECT_EQ(DayLanesLoader::promptMarks(events), (std::vector<PromptMark>{{5, "claude", ""}, {3, "codex", "/w"}}));
}

}  // namespace
}  // namespace morrowlake
