#include "App/Features/Activity/DayRhythm.hpp"

#include <gtest/gtest.h>

#include "Support/ScopedLocale.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {


TEST(DayRhythmTest, TheRhythmShowsWindowRecordsFromOneRecordOn) {
    testing::ScopedLocale locale{"en_US"};
    DayStats stats;
    stats.sessions = 1204;
    stats.longestSessionMinutes = 1500;
    struct Case {
        int64_t windowEvents;
        size_t rows;
    };
    for (const Case c : {Case{0, 2}, Case{1, 3}, Case{2500, 3}}) {
        SCOPED_TRACE(c.windowEvents);
        stats.windowEvents = c.windowEvents;
        const std::vector<DayRhythm::Row> rows = DayRhythm{stats, "2025-03-04"}.rhythm(utc);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows[0].name, "Active sessions");
        EXPECT_EQ(rows[0].value, "1,204");
        EXPECT_EQ(rows[0].helpText,
                  "Tuesday, 4 March 2025\n1,204 recorded active sessions, separated by idle, locked or asleep time.");
        EXPECT_EQ(rows[1].name, "Longest active stretch");
        EXPECT_EQ(rows[1].value, "25 h");
        // Whole minutes, never grouped.
        EXPECT_EQ(rows[1].helpText,
                  "Tuesday, 4 March 2025\nLongest active session: 1500 min\nStored to whole-minute precision.");
    }
    stats.windowEvents = 1;
    EXPECT_EQ((DayRhythm{stats, "2025-03-04"}.rhythm(utc)[2]),
              (DayRhythm::Row{"Window records", "1",
                              "Tuesday, 4 March 2025\n1 focused-window records. Repeated matching samples are combined."}));
}

TEST(DayRhythmTest, ANoLongestStretchAndABadDayKeyStillShow) {
    DayStats stats;
    const std::vector<DayRhythm::Row> rows = DayRhythm{stats, "not-a-day"}.rhythm(utc);
    EXPECT_EQ(rows[1].value, "\u2014");
    EXPECT_EQ(rows[1].helpText, "not-a-day\nLongest active session: 0 min\nStored to whole-minute precision.");
    EXPECT_EQ((DayRhythm{stats, "not-a-day"}.dayText(utc)), "not-a-day");
}

TEST(DayRhythmTest, PromptRowsFollowTheKeysOrderUnderTheAgentsNames) {
    testing::ScopedLocale locale{"en_US"};
    DayStats stats;
    EXPECT_FALSE((DayRhythm{stats, "2025-03-04"}.prompts(utc)));
    stats.promptCounts = {{"codex", 3}, {"zed", 1}, {"claude", 1234}};
    const std::vector<DayRhythm::Row> rows = *DayRhythm{stats, "2025-03-04"}.prompts(utc);
    std::vector<std::string> names;
    for (const DayRhythm::Row& row : rows) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Claude Code", "Codex", "zed"}));
    EXPECT_EQ(rows[0].value, "1,234");
    EXPECT_EQ(rows[0].helpText, "Tuesday, 4 March 2025\n1,234 prompts sent to Claude Code.");
    EXPECT_EQ(rows[2].helpText, "Tuesday, 4 March 2025\n1 prompt sent to zed.");
}

}  // namespace
}  // namespace morrowlake
