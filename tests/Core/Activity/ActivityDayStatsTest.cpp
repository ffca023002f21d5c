#include "Core/Activity/ActivityDayStats.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "Core/Activity/ActivityDayRecord.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Database/Connection.hpp"
#include "Support/QueryPlan.hpp"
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
    std::map<std::string, ActivityDayStats> load(const std::string& from, const std::string& to,
                                                 DerivedDays* derived = nullptr) const {
        return ActivityDayStats::load(*history.fixture.database, from, to, history.fixture.clock->now(),
                                      history.fixture.calendar, derived);
    }
    // Whether a load read raw rows of events or changes.
    static bool readRows(const std::vector<std::string>& statements) {
        for (const std::string& statement : statements) {
            if (statement.rfind("SELECT * FROM events", 0) == 0 || statement.rfind("SELECT * FROM changes", 0) == 0) return true;
        }
        return false;
    }
    std::optional<DayStats> storedStats(int offset) const {
        return DayStore(history.fixture.database, history.fixture.clock).stats(history.day(offset));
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

TEST_F(ActivityDayStatsTest, AFinishedDayWithCurrentStatisticsIsAnsweredFromThemWithoutItsRows) {
    const std::string yesterday = history.day(-1);
    StatementLog log(*history.fixture.database);
    const std::map<std::string, ActivityDayStats> loaded = load(yesterday, yesterday);
    EXPECT_FALSE(readRows(log.statements()));
    ASSERT_EQ(loaded.count(yesterday), 1u);
    EXPECT_EQ(loaded.at(yesterday).stats, storedStats(-1));
    EXPECT_TRUE(loaded.at(yesterday).isLive);
    EXPECT_EQ(loaded, fromRecords(yesterday, yesterday));
}

TEST_F(ActivityDayStatsTest, AFinishedDayChangedAfterItsStatisticsWereStoredIsBuiltAgainEachTimeItChanges) {
    DerivedDays derived;
    const std::string yesterday = history.day(-1);
    const std::vector<std::function<void()>> changes{
        [&] { history.rows.window("Editor", history.at(-1, 20), history.at(-1, 20, 30)); },
        [&] { history.rows.change("/home/me/code/app", "src/main.cpp", history.at(-1, 9), 7); },
        [&] { history.fixture.database->write([&](Connection& db) {
                  db.execute("DELETE FROM events WHERE kind = 'prompt' AND ts >= ?", {history.at(-1, 0)});
              }); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        const std::map<std::string, ActivityDayStats> expected = fromRecords(yesterday, yesterday);
        EXPECT_NE(expected.at(yesterday).stats, storedStats(-1));
        EXPECT_EQ(load(yesterday, yesterday, &derived), expected);
        // Kept once built: the next load reads no rows, until the rows change again.
        StatementLog log(*history.fixture.database);
        EXPECT_EQ(load(yesterday, yesterday, &derived), expected);
        EXPECT_FALSE(readRows(log.statements()));
    }
}

TEST_F(ActivityDayStatsTest, WhereTheOwnerMayWriteABuiltDayIsStoredAndThenCurrent) {
    DerivedDays storing(history.fixture.database, history.fixture.clock);
    const std::string day = history.day(-5);  // raw rows, no statistics stored
    ASSERT_FALSE(storedStats(-5));
    const std::map<std::string, ActivityDayStats> built = load(day, day, &storing);
    ASSERT_TRUE(storedStats(-5));
    EXPECT_EQ(storedStats(-5), built.at(day).stats);

    StatementLog log(*history.fixture.database);
    EXPECT_EQ(load(day, day), built);
    EXPECT_FALSE(readRows(log.statements()));
}

TEST_F(ActivityDayStatsTest, TodayIsBuiltFromItsRowsAtEveryLoad) {
    DerivedDays derived;
    const std::string today = history.day(0);
    const std::map<std::string, ActivityDayStats> first = load(today, today, &derived);
    history.fixture.clock->advance(std::chrono::seconds(600));
    history.fixture.database->write([&](Connection& db) {
        db.execute(CollectorStateStore::upsertSQL,
                   {std::string(CollectorStateKeys::sessionHeartbeat), std::to_string(history.at(0, 15, 9))});
    });
    StatementLog log(*history.fixture.database);
    const std::map<std::string, ActivityDayStats> later = load(today, today, &derived);
    EXPECT_TRUE(readRows(log.statements()));
    // The open presence span has grown with the clock.
    EXPECT_EQ(later.at(today).stats->activeMinutes, first.at(today).stats->activeMinutes + 10);
    EXPECT_EQ(later, fromRecords(today, today));
}

}  // namespace
}  // namespace morrowlake::testing
