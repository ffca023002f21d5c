#include "Core/Activity/ActivityDayStats.hpp"

#include <gtest/gtest.h>

#include "Core/Activity/ActivityDayRecord.hpp"
#include "Core/Database/Connection.hpp"
#include "Support/RecordedHistory.hpp"

namespace morrowlake::testing {
namespace {

class ActivityDayStatsTest : public ::testing::Test {
protected:
    RecordedHistory history;

    // What the full record gives, without its places.
    std::map<std::string, ActivityDayStats> fromRecords(const std::string& from, const std::string& to) const {
        std::map<std::string, ActivityDayStats> expected;
        for (const auto& [key, record] : ActivityDayRecord::load(*history.fixture.database, from, to,
                                                                 history.fixture.clock->now(), RootAvailability::all(),
                                                                 history.fixture.calendar)) {
            expected[key] = ActivityDayStats{record.stats, record.activeMinutes, record.isLive};
        }
        return expected;
    }
    std::map<std::string, ActivityDayStats> load(const std::string& from, const std::string& to) const {
        return ActivityDayStats::load(*history.fixture.database, from, to, history.fixture.clock->now(),
                                      history.fixture.calendar);
    }
};

TEST_F(ActivityDayStatsTest, EveryDayAndRangeHasTheStatisticsOfTheFullRecord) {
    const std::vector<std::pair<int, int>> ranges{{-42, 2}, {-40, -40}, {-20, -20}, {-10, -10}, {-5, -5},
                                                  {-3, -2}, {-1, 0},    {0, 0},     {2, 2},     {1, 1}};
    for (const auto& [first, last] : ranges) {
        const std::string from = history.day(first), to = history.day(last);
        EXPECT_EQ(load(from, to), fromRecords(from, to)) << from << " … " << to;
    }
}

TEST_F(ActivityDayStatsTest, APlacesRecordGivesItsActiveSecondsAsTheFullRecordDecodesThem) {
    const std::string day = history.day(-30);
    const std::vector<std::string> texts{
        R"({"schema":3,"d":"x","tt":{"active_s":5400}})",
        R"({"schema":3,"tt":{"active_s":-60}})",
        R"({"schema":3,"c":{}})",
        "not json",
    };
    for (const std::string& text : texts) {
        history.fixture.database->write([&](Connection& db) {
            db.execute("INSERT OR REPLACE INTO day_places (date, schema, places_json) VALUES (?, 3, ?)", {day, text});
            db.execute("INSERT OR REPLACE INTO days (date, status, active_minutes) VALUES (?, 'pending', 20)", {day});
        });
        EXPECT_EQ(load(day, day), fromRecords(day, day)) << text;
    }
}

}  // namespace
}  // namespace morrowlake::testing
