#include "App/Features/Activity/ActivityStatistics.hpp"

#include <gtest/gtest.h>

#include <string>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Presentation/ActivityDetails.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {


RangeNavigation days(const char* from, int after) {
    const std::string to = *LocalDay::dayKey(after, from, utc);
    return *RangeNavigation::make(from, to, utc);
}

ActivityStatistics statistics(PlacesGlance glance, RangeNavigation range = days("2025-03-03", 6)) {
    return {std::move(glance), std::move(range), false, "3\u20139 Mar 2025", {}};
}

PlacesGlance::TopGroup group(PlaceTreeKind kind, std::vector<PlacesGlance::Entry> entries) {
    return {kind, std::move(entries), "12 in all"};
}

TEST(ActivityStatisticsTest, SectionsAndNotesShowOnlyWhenTheGlanceHasWhatTheyShow) {
    struct Case {
        const char* name;
        PlacesGlance glance;
        bool hourBand;
        std::string hoursText;
        bool changesAndAgents;
        std::vector<std::string> rankings;
        std::optional<std::string> coverage;
    };
    PlacesGlance empty;
    PlacesGlance zeroHours;
    zeroHours.hourMinutes = std::vector<int64_t>(24, 0);
    zeroHours.changesAway = 40;  // away alone shows no counts
    PlacesGlance hours;
    hours.hourMinutes = std::vector<int64_t>(24, 0);
    hours.hourMinutes[9] = 30;
    hours.prompts = 1;
    PlacesGlance agents;
    agents.agentMinutes = 5;
    agents.top = {group(PlaceTreeKind::changes, {}),
                  group(PlaceTreeKind::websites, {{"github.com", PlaceKind::site, "1 h", 1}}),
                  group(PlaceTreeKind::attention, {{"Terminal", PlaceKind::app, "1 h", 1}}),
                  group(PlaceTreeKind::agents, {{"morrowlake", PlaceKind::folder, "20 m", 1}})};
    PlacesGlance partial;
    partial.changes = 3;
    partial.activeDayCount = 10;
    partial.daysWithPlaces = 3;
    partial.top = {group(PlaceTreeKind::changes, {{"src", PlaceKind::folder, "3", 1}})};
    PlacesGlance covered = partial;
    covered.daysWithPlaces = 10;

    const std::string noDetail = "Hourly detail is not available for these days.";
    const std::string byHour = "Active time by local hour, across the period";
    const Case cases[] = {
        {"an empty glance", empty, false, noDetail, false, {}, std::nullopt},
        {"every hour zero, changes only while away", zeroHours, false, noDetail, false, {}, std::nullopt},
        {"one hour with minutes, a prompt", hours, true, byHour, true, {}, std::nullopt},
        {"an empty changes group, websites and apps with entries", agents, false, noDetail, true,
         {"Where agents worked"}, std::nullopt},
        {"3 of 10 days with places", partial, false, noDetail, true, {"Busiest places"},
         "App, website, and place breakdowns cover 3 of 10 active days; older days retain only their active-time "
         "total."},
        {"every active day with places", covered, false, noDetail, true, {"Busiest places"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActivityStatistics shown = statistics(c.glance);
        const ActivityStatistics::Hours hoursPart = shown.hours();
        EXPECT_EQ(hoursPart.hasBand, c.hourBand);
        EXPECT_EQ(hoursPart.text, c.hoursText);
        EXPECT_EQ(shown.changesAndAgents().has_value(), c.changesAndAgents);
        std::vector<std::string> titles;
        for (const ActivityStatistics::Ranking& ranking : shown.rankings()) titles.push_back(ranking.title);
        EXPECT_EQ(titles, c.rankings);
        EXPECT_EQ(shown.coverageNote(), c.coverage);
    }
}

TEST(ActivityStatisticsTest, TheUnitWordFollowsTheRangesColumns) {
    struct Case {
        const char* name;
        RangeNavigation range;
        std::string title;
    };
    const Case cases[] = {
        {"41 days after the first", days("2022-09-05", 41), "Active time by day"},
        {"42 days after the first", days("2022-09-05", 42), "Active time by week"},
        {"209 days after the first", days("2022-09-05", 209), "Active time by week"},
        {"210 days after the first", days("2022-09-05", 210), "Active time by month"},
        {"1099 days after the first", days("2022-09-05", 1099), "Active time by month"},
        {"1100 days after the first", days("2022-09-05", 1100), "Active time by year"},
        {"a week", *RangeNavigation::make(RangeMode::week, "2025-W10", utc), "Active time by day"},
        {"four weeks", *RangeNavigation::make(RangeMode::fourWeeks, "2025-W10", utc), "Active time by day"},
        {"a quarter", *RangeNavigation::make(RangeMode::quarter, "2025-W10", utc), "Active time by week"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statistics({}, c.range).patterns(utc).trendTitle, c.title);
    }
}

TEST(ActivityStatisticsTest, ThePatternsSummaryCountsDaysAndTheAverageStaysPlural) {
    PlacesGlance glance;
    glance.totalActiveMinutes = 125;
    glance.activeDayCount = 1;
    glance.averageMinutesPerActiveDay = 125;
    const ActivityStatistics::Patterns one = statistics(glance).patterns(utc);
    EXPECT_EQ(one.summary, "2 h 5 m active \u00B7 1 active day");
    EXPECT_EQ(one.summaryHoverText,
              "3\u20139 Mar 2025\nActive time from daily summaries, including older days without precise intervals.");
    EXPECT_EQ(one.trend.average, "2 h 5 m per active day");
    EXPECT_EQ(one.trend.averageHoverText, "Average across 1 active days. Days without recorded activity are excluded.");

    glance.activeDayCount = 1200;
    EXPECT_EQ(statistics(glance).patterns(utc).summary, "2 h 5 m active \u00B7 1200 active days");
}

TEST(ActivityStatisticsTest, ABarWithoutADetailGetsNoHoverText) {
    ActivityStatistics shown = statistics({});
    shown.barDetails = {{"2025-03-03", "Monday\nActive time: 30 min"}};
    RangeGlance::Bar bar;
    bar.key = "2025-03-03";
    EXPECT_EQ(shown.barDetail(bar), "Monday\nActive time: 30 min");
    bar.key = "2025-03-04";
    EXPECT_EQ(shown.barDetail(bar), "");
}

TEST(ActivityStatisticsTest, RankedPlacesAndCountsCarryTheirHelpTexts) {
    testing::ScopedLocale locale{"en_US"};
    PlacesGlance glance;
    glance.changes = 1234;
    glance.changesAway = 1;
    glance.agentMinutes = 90;
    glance.prompts = 2;
    glance.top = {group(PlaceTreeKind::changes, {{"~/src/morrowlake", PlaceKind::folder, "1,200", 1},
                                                 {"~/notes", PlaceKind::file, "34", 0.03}}),
                  group(PlaceTreeKind::agents, {{"morrowlake", PlaceKind::agent, "1 h 30 m", 1}})};
    const ActivityStatistics shown = statistics(glance);

    const std::vector<ActivityStatistics::Ranking> rankings = shown.rankings();
    ASSERT_EQ(rankings.size(), 2u);
    EXPECT_EQ(rankings[0].title, "Busiest places");
    EXPECT_EQ(rankings[0].totalText, "12 in all");
    ASSERT_EQ(rankings[0].rows.size(), 2u);
    EXPECT_EQ(rankings[0].rows[1].name, "~/notes");
    EXPECT_EQ(rankings[0].rows[1].kind, PlaceKind::file);
    EXPECT_EQ(rankings[0].rows[1].fraction, 0.03);
    EXPECT_EQ(rankings[0].rows[0].helpText, "~/src/morrowlake\n3\u20139 Mar 2025\n1,200 file changes");
    EXPECT_EQ(rankings[1].title, "Where agents worked");
    EXPECT_EQ(rankings[1].rows[0].helpText, "morrowlake\n3\u20139 Mar 2025\n1 h 30 m of agent work");

    const std::vector<ActivityStatistics::Row> counts = *shown.changesAndAgents();
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[0], (ActivityStatistics::Row{"File changes", "1,234", std::nullopt, std::nullopt}));
    EXPECT_EQ(counts[1].value, "1");
    EXPECT_EQ(counts[1].helpText, "3\u20139 Mar 2025\n1 change while your computer was idle, locked, or asleep.");
    EXPECT_EQ(counts[2].value, "1 h 30 m");
    EXPECT_EQ(counts[2].helpText, std::string("3\u20139 Mar 2025\n") + ActivityDetails::agentCoverageNote);
    EXPECT_EQ(counts[3], (ActivityStatistics::Row{"Prompts sent", "2", std::nullopt, std::nullopt}));

    EXPECT_EQ(shown.subtitle(),
              "For 3\u20139 Mar 2025. Includes retained daily summaries, even where detailed timeline history is no "
              "longer available.");
}

TEST(ActivityStatisticsTest, TodayIsInTheRangeFromItsFirstToItsLastDay) {
    const ActivityStatistics shown = statistics({}, days("2025-03-03", 6));
    EXPECT_FALSE(shown.includesToday("2025-03-02", utc));
    EXPECT_TRUE(shown.includesToday("2025-03-03", utc));
    EXPECT_TRUE(shown.includesToday("2025-03-09", utc));
    EXPECT_FALSE(shown.includesToday("2025-03-10", utc));
    const AttentionOverview overview = shown.attentionOverview(CollectorStatus::makeRunning(), true, true);
    EXPECT_EQ(overview.period, "3\u20139 Mar 2025");
    EXPECT_TRUE(overview.isPaused);
    EXPECT_TRUE(overview.includesToday);
}

}  // namespace
}  // namespace morrowlake
