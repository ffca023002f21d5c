#include "Core/Presentation/DayLanesLoader.hpp"

#include <gtest/gtest.h>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Support/ScopedTimeZone.hpp"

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
