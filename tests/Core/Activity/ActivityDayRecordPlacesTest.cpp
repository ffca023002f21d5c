// One day's places as the day lanes read them: a finished day from its current record, else
// built from its rows once.
#include <gtest/gtest.h>

#include <functional>

#include "Core/Activity/ActivityDayRecord.hpp"
#include "Core/Activity/ActivityDayStats.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Support/QueryPlan.hpp"
#include "Support/RecordedHistoryOnDisk.hpp"

namespace morrowlake::testing {
namespace {

class ActivityDayRecordPlacesTest : public ::testing::Test {
protected:
    RecordedHistoryOnDisk disk;
    RecordedHistory& history = disk.history;
    DerivedDays derived;

    std::optional<ActivityDayRecord::Places> places(int offset) {
        return ActivityDayRecord::loadPlaces(*history.fixture.database, history.day(offset), history.fixture.clock->now(),
                                             RootAvailability::all(), history.fixture.calendar, &derived);
    }
    // What the full record of the day holds.
    std::optional<ActivityDayRecord::Places> built(int offset) {
        const std::string day = history.day(offset);
        auto records = ActivityDayRecord::load(*history.fixture.database, day, day, history.fixture.clock->now(),
                                               RootAvailability::all(), history.fixture.calendar);
        auto found = records.find(day);
        if (found == records.end()) return std::nullopt;
        return ActivityDayRecord::Places{found->second.places, found->second.isLive};
    }
    static bool readRows(const StatementLog& log) {
        for (const std::string& statement : log.statements()) {
            if (statement.rfind("SELECT * FROM events", 0) == 0 || statement.rfind("SELECT * FROM changes", 0) == 0) return true;
        }
        return false;
    }
    static bool mentions(const DayPlaces& record, const std::string& text) {
        return record.jsonString().find(text) != std::string::npos;
    }
};

TEST_F(ActivityDayRecordPlacesTest, AFinishedDayWithACurrentRecordIsAnsweredFromItWithoutItsRows) {
    disk.tamperRecord(-1);
    StatementLog log(*history.fixture.database);
    const std::optional<ActivityDayRecord::Places> answer = places(-1);
    ASSERT_TRUE(answer && answer->places);
    EXPECT_TRUE(answer->isLive);
    EXPECT_TRUE(mentions(*answer->places, "tampered.cpp"));
    EXPECT_FALSE(readRows(log));
}

TEST_F(ActivityDayRecordPlacesTest, AFinishedDayChangedAfterItsRecordIsBuiltOnceFromItsRows) {
    disk.tamperRecord(-1);
    history.rows.change(history.code + "/lib", "include/late.hpp", history.at(-1, 17), 3);
    const std::optional<ActivityDayRecord::Places> answer = places(-1);
    EXPECT_EQ(answer, built(-1));
    ASSERT_TRUE(answer && answer->places);
    EXPECT_FALSE(mentions(*answer->places, "tampered.cpp"));
    EXPECT_TRUE(mentions(*answer->places, "late.hpp"));

    StatementLog log(*history.fixture.database);
    EXPECT_EQ(places(-1), answer);
    EXPECT_FALSE(readRows(log));
}

TEST_F(ActivityDayRecordPlacesTest, TheStatisticsItsBuildGaveAreKeptForTheNextStatisticsRead) {
    const std::string day = history.day(-1);
    const std::vector<std::function<void()>> changes{
        [&] { history.rows.change(history.code + "/lib", "include/late.hpp", history.at(-1, 17), 3); },
        [&] { history.rows.window("Editor", history.at(-1, 20), history.at(-1, 20, 30)); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        const std::map<std::string, ActivityDayStats> expected =
            ActivityDayStats::load(*history.fixture.database, day, day, history.fixture.clock->now(), history.fixture.calendar);
        ASSERT_TRUE(places(-1));
        // The places' build derived the day: its statistics come without reading its rows.
        StatementLog log(*history.fixture.database);
        EXPECT_EQ(ActivityDayStats::load(*history.fixture.database, day, day, history.fixture.clock->now(),
                                         history.fixture.calendar, &derived),
                  expected);
        EXPECT_FALSE(readRows(log));
    }
}

TEST_F(ActivityDayRecordPlacesTest, TodayAndDaysWithoutRowsAreAsTheFullRecordHasThem) {
    for (int offset : {0, -40, -3, -2, 2}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(places(offset), built(offset));
    }
}

}  // namespace
}  // namespace morrowlake::testing
