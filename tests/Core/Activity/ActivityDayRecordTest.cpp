#include "Core/Activity/ActivityDayRecord.hpp"

#include <gtest/gtest.h>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"

namespace morrowlake {
namespace {

class ActivityDayRecordTest : public ::testing::Test {
protected:
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    DayPlacesBuilder::Services services = [] {
        DayPlacesBuilder::Services made;
        made.boundaries = [] { return ProjectBoundaries::none(); };
        return made;
    }();

    int64_t at(const char* day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    void addSpan(int64_t start, int64_t end) {
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_start', '{\"reason\":\"launch\"}')", {start});
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_end', '{\"reason\":\"idle\"}')", {end});
    }
    static std::string placesWithActiveSeconds(int64_t seconds) {
        DayPlaces places;
        places.date = "2025-06-02";
        places.totals.activeSeconds = seconds;
        return places.jsonString();
    }
    static std::string statsWithMinutes(int64_t minutes) {
        DayStats stats;
        stats.activeMinutes = minutes;
        return stats.jsonString();
    }
    ActivityDayRecord::Built build(const char* day, const ActivityPeriodInput::Day& input, int64_t now) {
        return ActivityDayRecord::buildWithTrees(day, input, instant(now), RootAvailability::all(), calendar, services);
    }
};

TEST_F(ActivityDayRecordTest, TodayWithRawRowsIsBuiltLive) {
    addSpan(at("2025-06-03", 9), at("2025-06-03", 10, 30));
    const int64_t now = at("2025-06-03", 12);
    const ActivityPeriodInput input = ActivityPeriodInput::read(*database, *RangeNavigation::make("2025-06-03", "2025-06-03", calendar),
                                                                instant(now), RootAvailability::all(), false, calendar);
    const ActivityDayRecord::Built built = build("2025-06-03", input.days.at("2025-06-03"), now);
    EXPECT_TRUE(built.record.isLive);
    EXPECT_TRUE(built.trees);
    ASSERT_TRUE(built.record.stats);
    EXPECT_EQ(built.record.stats->activeMinutes, 90);
    EXPECT_EQ(built.record.activeMinutes, 90);
    ASSERT_TRUE(built.record.places);
    EXPECT_EQ(built.record.places->totals.activeSeconds, 5400);
}

TEST_F(ActivityDayRecordTest, StoredRecordsGiveTheLargestOfTheirActiveMinutes) {
    struct Case {
        const char* name;
        std::optional<std::string> places;
        std::optional<DaySummary> summary;
        std::optional<int64_t> minutes;
        bool hasStats;
        bool hasPlaces;
    };
    DaySummary full;
    full.activeMinutes = 95;
    full.statsJSON = statsWithMinutes(90);
    DaySummary bare;
    bare.activeMinutes = 12;
    DaySummary broken;
    broken.activeMinutes = 3;
    broken.statsJSON = "{not json";
    const std::vector<Case> cases = {
        {"places 5,760 s, row 95, stats 90", placesWithActiveSeconds(5760), full, 96, true, true},
        {"row without statistics", std::nullopt, bare, 12, false, false},
        {"places that do not decode", std::string("{broken"), broken, 3, false, false},
        {"nothing stored", std::nullopt, std::nullopt, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityPeriodInput::Day day;
        day.places = c.places;
        day.summary = c.summary;
        const ActivityDayRecord::Built built = build("2025-06-02", day, at("2025-07-01", 0));
        EXPECT_FALSE(built.record.isLive);
        EXPECT_FALSE(built.trees);
        EXPECT_EQ(built.record.activeMinutes, c.minutes);
        EXPECT_EQ(built.record.stats.has_value(), c.hasStats);
        EXPECT_EQ(built.record.places.has_value(), c.hasPlaces);
    }
}

TEST_F(ActivityDayRecordTest, AFutureDayWithEventsIsAssembledFromStoredRecords) {
    ActivityPeriodInput::Day day;
    day.events.push_back(Event());
    const ActivityDayRecord::Built built = build("2025-06-05", day, at("2025-06-03", 12));
    EXPECT_FALSE(built.record.isLive);
    EXPECT_FALSE(built.record.places);
    EXPECT_FALSE(built.record.stats);
    EXPECT_FALSE(built.record.activeMinutes);
}

TEST_F(ActivityDayRecordTest, TheRangeLoadKeepsOnlyDaysWithSomethingToShow) {
    // An agent interval from the evening before reaches into 06-03, which has nothing stored.
    sql("INSERT INTO agent_work (id, tool, workdir, start_ts, end_ts, last_ts) VALUES (1, 'codex', '/w', ?, ?, ?)",
        {at("2025-06-02", 23), at("2025-06-03", 1), at("2025-06-03", 1)});
    sql("INSERT INTO day_places (date, places_json) VALUES ('2025-06-02', ?)", {placesWithActiveSeconds(5760)});
    sql("INSERT INTO days (date, status, active_minutes) VALUES ('2025-06-01', 'done', 7)");
    const std::map<std::string, ActivityDayRecord> records = ActivityDayRecord::load(
        *database, "2025-05-31", "2025-06-04", instant(at("2025-07-01", 0)), RootAvailability::all(), calendar);
    std::vector<std::string> keys;
    for (const auto& [key, record] : records) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"2025-06-01", "2025-06-02", "2025-06-03"}));
    EXPECT_FALSE(records.at("2025-06-02").isLive);  // agents only, places stored
    EXPECT_EQ(records.at("2025-06-02").activeMinutes, 96);
    EXPECT_TRUE(records.at("2025-06-03").isLive);
    EXPECT_EQ(records.at("2025-06-01").activeMinutes, 7);
}

TEST_F(ActivityDayRecordTest, FromAfterToReadsNothing) {
    database->write([](Connection& db) { db.executeScript("DROP TABLE events; DROP TABLE days;"); });
    EXPECT_TRUE(ActivityDayRecord::load(*database, "2025-06-04", "2025-06-01", instant(at("2025-07-01", 0)),
                                        RootAvailability::all(), calendar)
                    .empty());
    EXPECT_TRUE(ActivityDayRecord::load(*database, "2025-06-x", "2025-06-01", instant(at("2025-07-01", 0)),
                                        RootAvailability::all(), calendar)
                    .empty());
}

}  // namespace
}  // namespace morrowlake
