#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "Access/AccessError.hpp"
#include "Access/AccessJSON.hpp"
#include "Core/Days/DayStats.hpp"
#include "Support/AccessFixtures.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;

const std::string liveNote =
    "Days with raw rows are computed live, including file changes; saved summaries are used after raw retention.";
const std::string estimateNote =
    "App minutes are estimated from focused-window samples and scaled onto the day's real active time; they are an "
    "ordering, not a stopwatch.";
std::string missingNote(int days) {
    return "No statistics are available for " + std::to_string(days) +
           " day(s); see missing_days. This is not proof of zero activity. Totals cover only available records.";
}
std::string understatedNote(int days) {
    return std::to_string(days) +
           " day(s) in this range recorded active time but carry no stored statistics, so the app, prompt and file "
           "totals understate them.";
}

// Saved statistics of one day: its active minutes spread over the given hours.
DayStats dayStats(int64_t minutes, std::vector<DayStats::AppStat> apps = {},
                  std::vector<DayStats::DirectoryStat> directories = {}, std::map<int, int64_t> hours = {}) {
    DayStats stats;
    stats.activeMinutes = minutes;
    for (const auto& [hour, value] : hours) stats.activeMinutesByHour[static_cast<size_t>(hour)] = value;
    stats.topApps = std::move(apps);
    stats.topDirectories = std::move(directories);
    return stats;
}

// A month of March 2024 in Berlin (its last day is 23 hours long), today 5 April.
struct Month {
    AccessFixture fixture;

    void saved(const std::string& date, const DayStats& stats, std::optional<int64_t> minutes = std::nullopt) {
        fixture.storeDay({.date = date, .activeMinutes = minutes, .statsJSON = stats.jsonString()});
    }
    AccessStatsResponse march(const ExternalAccessSettings& consent = AccessFixture::on()) const {
        return fixture.queries(consent).stats("2024-03-01", "2024-03-31");
    }
};

class AccessQueriesStatsTest : public ::testing::Test, protected Month {};

TEST_F(AccessQueriesStatsTest, StatisticsOfAMonth) {
    struct Case {
        std::string name;
        std::function<void(Month&)> store;
        std::function<void(const AccessStatsResponse&)> check;
    };
    const std::vector<Case> table = {
        {"an empty month",
         [](Month&) {},
         [](const AccessStatsResponse& r) {
             EXPECT_TRUE(r.days.empty());
             EXPECT_EQ(r.missingDays.size(), 31u);
             EXPECT_EQ(r.missingDays.front(), "2024-03-01");
             EXPECT_EQ(r.missingDays.back(), "2024-03-31");
             AccessStatsAggregate zero;
             zero.dayCount = 31;
             EXPECT_EQ(r.aggregate, zero);
             EXPECT_EQ(r.notes, (std::vector<std::string>{missingNote(31), estimateNote}));
             const std::string json = AccessJSON::string(r.aggregate);
             EXPECT_NE(json.find(R"("active_minutes_by_hour":[])"), std::string::npos) << json;
             EXPECT_NE(json.find(R"("prompt_counts":{})"), std::string::npos) << json;
         }},
        {"active minutes without statistics",
         [](Month& t) {
             t.saved("2024-03-04", dayStats(60));
             t.fixture.storeDay({.date = "2024-03-05", .activeMinutes = 45});
         },
         [](const AccessStatsResponse& r) {
             EXPECT_EQ(r.aggregate.activeDayCount, 2);
             EXPECT_EQ(r.aggregate.totalActiveMinutes, 105);
             EXPECT_EQ(r.aggregate.daysWithStats, 1);
             EXPECT_EQ(r.missingDays.size(), 30u);
             EXPECT_NE(std::find(r.missingDays.begin(), r.missingDays.end(), "2024-03-05"), r.missingDays.end());
             EXPECT_EQ(r.notes, (std::vector<std::string>{missingNote(30), understatedNote(1), estimateNote}));
         }},
        {"the average of 100 minutes over 3 days",
         [](Month& t) {
             t.saved("2024-03-01", dayStats(40));
             t.saved("2024-03-15", dayStats(30));
             t.saved("2024-03-31", dayStats(30));
             t.saved("2024-03-20", dayStats(0));
         },
         [](const AccessStatsResponse& r) {
             EXPECT_EQ(r.aggregate.totalActiveMinutes, 100);
             EXPECT_EQ(r.aggregate.activeDayCount, 3);
             EXPECT_EQ(r.aggregate.averageMinutesPerActiveDay, 33);
             EXPECT_EQ(r.aggregate.daysWithStats, 4);
             ASSERT_EQ(r.days.size(), 4u);
             EXPECT_EQ(r.days[0].date, "2024-03-01");
             EXPECT_EQ(r.days[3].date, "2024-03-31");
             EXPECT_FALSE(r.days[0].isLive);
         }},
        {"one bundle id on two days, the first name kept",
         [](Month& t) {
             t.saved("2024-03-02", dayStats(30, {{"Editor", "org.example.editor", 30}}));
             t.saved("2024-03-03", dayStats(45, {{"Editor (renamed)", "org.example.editor", 45}}));
         },
         [](const AccessStatsResponse& r) {
             EXPECT_EQ(r.aggregate.topApps, (std::vector<AccessAppStat>{{"Editor", "org.example.editor", 75}}));
             EXPECT_EQ(r.days[1].topApps, (std::vector<AccessAppStat>{{"Editor (renamed)", "org.example.editor", 45}}));
         }},
        {"six applications ranked, a tie by name, an empty bundle id",
         [](Month& t) {
             t.saved("2024-03-10", dayStats(120, {{"Zed", "z", 50}, {"Files", "", 20}, {"Alpha", "a", 20}}));
             t.saved("2024-03-11", dayStats(90, {{"Bravo", "b", 30}, {"Mail", "m", 10}, {"Tiny", "t", 5}}));
         },
         [](const AccessStatsResponse& r) {
             EXPECT_EQ(r.aggregate.topApps,
                       (std::vector<AccessAppStat>{{"Zed", "z", 50}, {"Bravo", "b", 30}, {"Alpha", "a", 20},
                                                   {"Files", "Files", 20}, {"Mail", "m", 10}}));
             // The day keeps its stored (ranked) order and its empty bundle id.
             EXPECT_EQ(r.days[0].topApps,
                       (std::vector<AccessAppStat>{{"Zed", "z", 50}, {"Alpha", "a", 20}, {"Files", "", 20}}));
         }},
        {"folders merged by path, none without changes",
         [](Month& t) {
             t.saved("2024-03-12", dayStats(10, {}, {{"src", 4}, {"docs", 0}}));
             t.saved("2024-03-13", dayStats(10, {}, {{"src", 3}, {"tests", 7}}));
         },
         [](const AccessStatsResponse& r) {
             EXPECT_EQ(r.aggregate.topDirectories,
                       (std::vector<AccessDirectoryStat>{{"src", 7}, {"tests", 7}}));
         }},
        {"peak hours: a tie goes to the earlier hour, none without minutes",
         [](Month& t) {
             t.saved("2024-03-20", dayStats(100, {}, {}, {{9, 50}, {14, 50}}));
             t.saved("2024-03-21", dayStats(0));
         },
         [](const AccessStatsResponse& r) {
             ASSERT_EQ(r.days.size(), 2u);
             EXPECT_EQ(r.days[0].peakHour, 9);
             EXPECT_FALSE(r.days[1].peakHour);
             const std::string json = AccessJSON::string(r.days[1]);
             for (const char* key : {"peak_hour", "first_active_ts", "last_active_ts"}) {
                 EXPECT_EQ(json.find(key), std::string::npos) << key;
             }
             std::vector<int64_t> hours(24, 0);
             hours[9] = 50;
             hours[14] = 50;
             EXPECT_EQ(r.aggregate.activeMinutesByHour, hours);
         }},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        Month t;
        row.store(t);
        AccessStatsResponse response = t.march();
        EXPECT_EQ(response.from, "2024-03-01");
        EXPECT_EQ(response.to, "2024-03-31");
        EXPECT_EQ(response.aggregate.dayCount, 31);
        EXPECT_TRUE(response.omitted.empty());
        row.check(response);
        EXPECT_EQ(AccessJSON::decoder().decode<AccessStatsResponse>(AccessJSON::string(response)), response);
    }
}

TEST_F(AccessQueriesStatsTest, NoArgumentsGiveTheTwentyEightDaysEndingToday) {
    fixture.clock->set(Instant(std::chrono::seconds(fixture.at(2025, 3, 31, 12))));
    AccessStatsResponse response = fixture.queries(AccessFixture::on()).stats(std::nullopt, std::nullopt);
    EXPECT_EQ(response.from, "2025-03-04");
    EXPECT_EQ(response.to, "2025-03-31");
    EXPECT_EQ(response.aggregate.dayCount, 28);
    EXPECT_EQ(response.missingDays.size(), 28u);
}

TEST_F(AccessQueriesStatsTest, DaysWithRawRowsAreLiveAndSayItOnce) {
    saved("2024-04-01", dayStats(20));
    for (int day : {3, 4}) {
        for (int i = 0; i < 20; ++i) {
            fixture.insert(EventKind::window, "x11", fixture.at(2024, 4, day, 9) + 60 * i, std::nullopt,
                           R"({"app":"Editor","title":"t"})", fixture.at(2024, 4, day, 9) + 60 * i + 40, 3);
        }
    }
    AccessStatsResponse response = fixture.queries(AccessFixture::on()).stats("2024-04-01", "2024-04-05");
    ASSERT_EQ(response.days.size(), 3u);
    EXPECT_FALSE(response.days[0].isLive);
    EXPECT_TRUE(response.days[1].isLive);
    EXPECT_TRUE(response.days[2].isLive);
    EXPECT_EQ(std::count(response.notes.begin(), response.notes.end(), liveNote), 1);
    EXPECT_EQ(response.notes[1], liveNote);
    EXPECT_EQ(response.notes.back(), estimateNote);
}

// Without place names the numbers stay and no name or path of the fixture is written.
TEST_F(AccessQueriesStatsTest, WithheldPlaceNamesKeepTheNumbersOnly) {
    saved("2024-03-02", dayStats(30, {{"Secret Editor", "org.secret.editor", 30}, {"Terminal", "", 10}},
                                 {{"secret-project/src", 9}}));
    for (int i = 0; i < 10; ++i) {
        fixture.insert(EventKind::window, "x11", fixture.at(2024, 3, 30, 9) + 60 * i, std::nullopt,
                       R"({"app":"Secret Editor","title":"secret-project"})", fixture.at(2024, 3, 30, 9) + 60 * i + 40, 3);
    }
    ExternalAccessSettings consent = AccessFixture::without(AccessScope::places);
    consent.rawEvents = false;
    const AccessStatsResponse response = march(consent), named = march();
    EXPECT_EQ(response.omitted, std::vector<std::string>{"place_names"});
    EXPECT_TRUE(named.omitted.empty());
    // The same entries in the same order, each named by its place.
    auto checkApps = [](const std::vector<AccessAppStat>& apps, const std::vector<AccessAppStat>& names) {
        ASSERT_EQ(apps.size(), names.size());
        for (size_t i = 0; i < apps.size(); ++i) {
            EXPECT_EQ(apps[i], (AccessAppStat{"app " + std::to_string(i + 1), "", names[i].minutes}));
        }
    };
    checkApps(response.aggregate.topApps, named.aggregate.topApps);
    ASSERT_EQ(response.days.size(), 2u);
    EXPECT_TRUE(response.days[1].isLive);
    EXPECT_FALSE(named.days[1].topApps.empty());
    for (size_t day = 0; day < response.days.size(); ++day) checkApps(response.days[day].topApps, named.days[day].topApps);
    EXPECT_EQ(named.aggregate.topApps.front(), (AccessAppStat{"Secret Editor", "org.secret.editor", 30}));
    EXPECT_EQ(response.aggregate.topDirectories, (std::vector<AccessDirectoryStat>{{"folder 1", 9}}));
    EXPECT_EQ(response.days[0].topDirectories, (std::vector<AccessDirectoryStat>{{"folder 1", 9}}));
    EXPECT_EQ(response.aggregate.fileChanges, named.aggregate.fileChanges);
    EXPECT_EQ(response.aggregate.totalActiveMinutes, named.aggregate.totalActiveMinutes);
    const std::string json = AccessJSON::string(response);
    for (const char* name : {"Secret", "secret", "org.", "Terminal"}) {
        EXPECT_EQ(json.find(name), std::string::npos) << name << " in " << json;
    }
}

// Stored statistics carry 24 hours; a longer stored list is read without failing and its
// extra entries count in no hour.
TEST_F(AccessQueriesStatsTest, HourlyEntriesPastTheTwentyFourthCountNowhere) {
    std::string hours = "[";
    for (int hour = 0; hour < 26; ++hour) hours += std::string(hour ? "," : "") + (hour == 3 ? "5" : hour >= 24 ? "90" : "0");
    hours += "]";
    fixture.storeDay({.date = "2024-03-02", .statsJSON = R"({"schema":2,"active_minutes":5,"by_hour":)" + hours + "}"});
    const AccessStatsResponse response = march();
    ASSERT_EQ(response.days.size(), 1u);
    std::vector<int64_t> expected(24, 0);
    expected[3] = 5;
    EXPECT_EQ(response.days[0].activeMinutesByHour, expected);
    EXPECT_EQ(response.days[0].peakHour, 3);
    EXPECT_EQ(response.aggregate.activeMinutesByHour, expected);
}

TEST_F(AccessQueriesStatsTest, TheScopeIsCheckedAfterTheRange) {
    const AccessQueries withheld = fixture.queries(AccessFixture::without(AccessScope::stats));
    try {
        withheld.stats(std::nullopt, "2024-3-1");
        FAIL();
    } catch (const AccessError& error) {
        EXPECT_EQ(error.kind(), AccessError::Kind::badArgument);
        EXPECT_NE(error.errorDescription().find("to must be"), std::string::npos);
    }
    try {
        withheld.stats(std::nullopt, std::nullopt);
        FAIL();
    } catch (const AccessError& error) {
        EXPECT_EQ(error.kind(), AccessError::Kind::scopeOff);
        EXPECT_NE(error.errorDescription().find("Daily statistics"), std::string::npos);
    }
}

}  // namespace
}  // namespace morrowlake
