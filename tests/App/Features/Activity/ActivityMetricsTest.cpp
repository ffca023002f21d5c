#include "App/Features/Activity/ActivityMetrics.hpp"

#include <gtest/gtest.h>

#include <string>

#include "Core/Presentation/ContextWording.hpp"
#include "Support/ScopedLocale.hpp"

namespace morrowlake {
namespace {

TEST(ActivityMetricsTest, TheFirstTilesDetailAddsScreenKeptOnTimeOnlyFromOneSecond) {
    struct Case {
        int64_t passive;
        std::string detail;
    };
    const Case cases[] = {
        {0, "Active, unlocked time"},
        {720, "Active, unlocked time \u00B7 screen kept on 12 m more"},
        {45, "Active, unlocked time \u00B7 screen kept on 45 s more"},
    };
    for (const Case& c : cases) {
        ActivityTimeline::Totals totals;
        totals.passive = c.passive;
        EXPECT_EQ((ActivityMetrics{totals, "Today"}.presenceDetail()), c.detail) << c.passive;
    }
}

TEST(ActivityMetricsTest, TilesShowTimesAsDurationsAndChangesWithTheLocalesGrouping) {
    testing::ScopedLocale locale{"en_US"};
    struct Case {
        int64_t presence;
        int64_t changes;
        std::string presenceValue;
        std::string changesValue;
    };
    const Case cases[] = {
        {0, 0, "\u2014", "0"},
        {45, 12345, "45 s", "12,345"},
        {90, 7, "1 m", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presence);
        ActivityTimeline::Totals totals;
        totals.presence = c.presence;
        totals.changes = c.changes;
        totals.focus = 3 * 3600 + 5 * 60;
        totals.agent = 600;
        const std::vector<ActivityMetrics::Tile> tiles = ActivityMetrics{totals, "Last 7 days"}.tiles();
        ASSERT_EQ(tiles.size(), 4u);
        EXPECT_EQ(tiles[0].title, "At your computer");
        EXPECT_EQ(tiles[0].value, c.presenceValue);
        EXPECT_EQ(tiles[1].title, "Focused time");
        EXPECT_EQ(tiles[1].value, "3 h 5 m");
        EXPECT_EQ(tiles[1].detail, "Recorded apps & websites");
        EXPECT_EQ(tiles[2].title, "Agents working");
        EXPECT_EQ(tiles[2].value, "10 m");
        EXPECT_EQ(tiles[2].detail, "Recorded agent work");
        EXPECT_EQ(tiles[3].title, "File changes");
        EXPECT_EQ(tiles[3].value, c.changesValue);
    }
}

TEST(ActivityMetricsTest, ATilesHoverTextHasTheNumberThePeriodAndWhereItComesFrom) {
    testing::ScopedLocale locale{"en_US"};
    ActivityTimeline::Totals totals;
    totals.focus = 3 * 3600 + 5 * 60;
    totals.changes = 1204;
    const std::vector<ActivityMetrics::Tile> tiles = ActivityMetrics{totals, "3\u20139 Mar 2025"}.tiles();
    EXPECT_EQ(tiles[1].hoverText,
              "Focused time: 3 h 5 m\n3\u20139 Mar 2025\nRecorded apps & websites. From detailed activity history.");
    EXPECT_EQ(tiles[3].hoverText,
              "File changes: 1,204\n3\u20139 Mar 2025\nChanges in watched folders. From detailed activity history.");
    EXPECT_EQ(tiles[0].hoverText,
              "At your computer: \u2014\n3\u20139 Mar 2025\nActive, unlocked time. From detailed activity history.");
}

TEST(ActivityMetricsTest, TheNineDefinitionsComeInOrderInThisSystemsWords) {
    const std::vector<ActivityMetrics::Definition> definitions = ActivityMetrics::definitions();
    std::vector<std::string> terms;
    for (const ActivityMetrics::Definition& definition : definitions) terms.push_back(definition.term);
    EXPECT_EQ(terms, (std::vector<std::string>{"At your computer", "Focused time", "Agents working", "File changes",
                                               "Trackers & Wi-Fi", "Microphone & camera", "Screen kept on",
                                               "Kept awake", "VPN"}));
    EXPECT_EQ(definitions[0].explanation,
              "Time when your computer was active and unlocked. Idle, locked and sleeping time is excluded.");
    EXPECT_EQ(definitions[5].explanation, DeviceUsageWording::definition);
    EXPECT_EQ(definitions[6].explanation, PowerWording::screenOnDefinition);
    EXPECT_EQ(definitions[7].explanation, PowerWording::keptAwakeDefinition);
    EXPECT_EQ(definitions[8].explanation, VPNWording::definition);
    for (const ActivityMetrics::Definition& definition : definitions) {
        EXPECT_EQ(definition.explanation.find("Mac"), std::string::npos) << definition.explanation;
        EXPECT_EQ(definition.explanation.find("macOS"), std::string::npos) << definition.explanation;
    }
}

}  // namespace
}  // namespace morrowlake
