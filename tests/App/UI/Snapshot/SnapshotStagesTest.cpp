#include "App/UI/Snapshot/SnapshotStages.hpp"

#include <gtest/gtest.h>

#include <set>

namespace morrowlake {
namespace {

TEST(SnapshotStagesTest, SlugsLowerTheTitleAndJoinItsWordsWithOneDash) {
    struct Case {
        const char* title;
        const char* slug;
    };
    for (const Case& c : std::vector<Case>{{"What Morrowlake collects", "what-morrowlake-collects"},
                                           {"Window titles", "window-titles"},
                                           {"Folders", "folders"},
                                           {"Local agents", "local-agents"},
                                           {"  Two -- words! ", "two-words"},
                                           {"Caf\xc3\xa9 2", "caf-2"},
                                           {"---", ""}}) {
        EXPECT_EQ(SnapshotStages::slug(c.title), c.slug) << c.title;
    }
    std::vector<std::string> onboarding;
    for (OnboardingStep step : OnboardingStep::allCases()) onboarding.push_back(SnapshotStages::onboardingStem(step));
    EXPECT_EQ(onboarding, (std::vector<std::string>{"onboarding-1-what-morrowlake-collects-", "onboarding-2-window-titles-",
                                                    "onboarding-3-folders-", "onboarding-4-local-agents-"}));
}

TEST(SnapshotStagesTest, DaysAndPeriodsCountBackFromTodayAndFallBackToToday) {
    const Calendar utc = Calendar::inTimeZone("UTC");
    EXPECT_EQ(SnapshotStages::dayEntries("2024-03-01", utc),
              (std::vector<SnapshotStages::DayEntry>{{"today", "2024-03-01"}, {"raw", "2024-02-29"}, {"stored", "2024-02-10"}}));
    EXPECT_EQ(SnapshotStages::overviewRange(HistoryRangePreset::custom, "2024-03-01", utc),
              HistoryRange(HistoryRangePreset::custom, "2024-02-20", "2024-03-01"));
    EXPECT_EQ(SnapshotStages::twoDayRange("2024-01-01", utc), HistoryRange(HistoryRangePreset::custom, "2023-12-31", "2024-01-01"));
    EXPECT_EQ(SnapshotStages::trackerPeriod(), HistoryRange(HistoryRangePreset::last7Days));
    // A key the calendar cannot move stands in for the days around it.
    EXPECT_EQ(SnapshotStages::dayEntries("not-a-day", utc),
              (std::vector<SnapshotStages::DayEntry>{{"today", "not-a-day"}, {"raw", "not-a-day"}, {"stored", "not-a-day"}}));
    EXPECT_EQ(SnapshotStages::twoDayRange("not-a-day", utc), HistoryRange(HistoryRangePreset::custom, "not-a-day", "not-a-day"));
}

TEST(SnapshotStagesTest, EveryStageHasItsStemsInOrderAndNoStemRepeats) {
    using Stems = std::vector<std::string>;
    EXPECT_EQ(SnapshotStages::stems(SnapshotStage::days, true),
              (Stems{"day-today-", "day-timeline-", "day-expanded-", "day-raw-", "day-facts-", "day-stored-"}));
    EXPECT_EQ(SnapshotStages::stems(SnapshotStage::overviewRanges, true),
              (Stems{"overview-lastWeek-", "overview-thisMonth-", "overview-thisYear-", "overview-all-", "overview-custom-",
                     "timeline-two-days-"}));
    EXPECT_EQ(SnapshotStages::stems(SnapshotStage::trackers, true),
              (Stems{"activity-statistics-", "tracker-focused-", "tracker-search-", "period-calendar-"}));
    EXPECT_EQ(SnapshotStages::stems(SnapshotStage::trackers, false),
              (Stems{"activity-statistics-", "tracker-search-", "period-calendar-"}));
    EXPECT_EQ(SnapshotStages::stems(SnapshotStage::settings, true),
              (Stems{"settings-general-", "settings-capture-", "settings-retention-", "settings-updates-", "settings-access-",
                     "settings-privacy-", "settings-about-"}));
    EXPECT_EQ(SnapshotStages::stems(SnapshotStage::diagnostics, true),
              (Stems{"diagnostics-general-", "diagnostics-making-", "diagnostics-report-"}));
    EXPECT_EQ(SnapshotStages::stems(SnapshotStage::exportSheet, true), Stems{"export-sheet-"});
    EXPECT_EQ(SnapshotStages::stems(SnapshotStage::menuBar, true), Stems{});
    std::set<std::string> all;
    size_t count = 0;
    for (SnapshotStage stage : SnapshotRun::stages(SnapshotSwitches{{}, false, false, true, true, true, true})) {
        for (const std::string& stem : SnapshotStages::stems(stage, true)) {
            all.insert(stem);
            ++count;
        }
    }
    // With the menu bar's one, a full run with a tracker writes 32 stems in each appearance.
    EXPECT_EQ(all.size(), count);
    EXPECT_EQ(count + 1, 32u);
}

}  // namespace
}  // namespace morrowlake
