#include "Core/Presentation/ActivityTimelineDetails.hpp"

#include <gtest/gtest.h>

#include "Core/Calendar/LocalDay.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using Kind = TrackerEntry::Kind;
using Lane = ActivityTimeline::Lane;
using Cell = ActivityTimeline::Cell;
using Totals = ActivityTimeline::Totals;

constexpr int64_t nine = 1'772'524'800;  // Tue 3 Mar 2026 09:00 in Berlin

class ActivityTimelineDetailsTest : public ::testing::Test {
protected:
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    testing::ScopedLocale locale{"en_US"};

    static Lane lane(std::optional<Kind> kind, std::string label, std::string subtitle, Totals totals,
                     std::vector<TrackerEntry> entries = {}, bool isChanges = false) {
        Lane made;
        made.id = label;
        made.label = std::move(label);
        made.subtitle = std::move(subtitle);
        made.kind = kind;
        made.totals = totals;
        made.entries = std::move(entries);
        made.isChanges = isChanges;
        return made;
    }
    static Cell cell(Totals totals, bool hasHistory = true, int historyDays = 1, int days = 1) {
        Cell made;
        made.bin = {nine, nine + 3600};
        made.totals = totals;
        made.hasHistory = hasHistory;
        made.historyDays = historyDays;
        made.days = days;
        return made;
    }
    static RangeGlance::Bar bar(std::string key, int64_t minutes) {
        RangeGlance::Bar made;
        made.key = std::move(key);
        made.minutes = minutes;
        return made;
    }
};

const std::string interval0910 = "From: Tue, 3 Mar 2026 · 09:00:00 CET\nTo: Tue, 3 Mar 2026 · 10:00:00 CET";

TEST_F(ActivityTimelineDetailsTest, LaneAndCellDescriptions) {
    const TrackerEntry passive(Kind::presence, "passive", "Screen kept on");
    const TrackerEntry active(Kind::presence, "active", "At your Mac");
    struct Case {
        const char* name;
        Lane lane;
        std::optional<Cell> cell;
        std::optional<std::string> interval;
        std::string text;
    };
    const Totals rich{7265, 3600, 1800, 600, 300, 120, 1, 0, 45};
    const std::vector<Case> cases = {
        {"tracker lane", lane(std::nullopt, "Client", "3 lanes", rich), std::nullopt, std::nullopt,
         "Client\n2–8 Mar 2026\n3 lanes\nTotal time: 2 h 1 m 5 s\nFocused: 1 h 0 m 0 s\nAgents working: 30 m 0 s\n"
         "Wi-Fi observed: 10 m 0 s\nMicrophone in use: 5 m 0 s\nCamera in use: 2 m 0 s\nScreen kept on: 45 s\n1 change\n"
         "Any selected lane; overlapping time counts once.\nClick to keep details open."},
        {"wifi lane", lane(Kind::wifi, "Office", "Office", {600, 0, 0, 600, 0, 0, 0, 0, 0}), std::nullopt, std::nullopt,
         "Office\n2–8 Mar 2026\nObserved time: 10 m 0 s\nNetwork observations do not imply active work.\n"
         "Click to keep details open."},
        {"website lane", lane(Kind::website, "github.com", "github.com", {59, 59, 0, 0, 0, 0, 0, 0, 0}), std::nullopt,
         std::nullopt, "github.com\n2–8 Mar 2026\nTotal time: 59 s\nFocused: 59 s\nIncluded in app time.\nClick to keep details open."},
        {"microphone lane", lane(Kind::microphone, "Zoom", "us.zoom", {300, 0, 0, 0, 300, 0, 0, 0, 0}), std::nullopt,
         std::nullopt,
         "Zoom\n2–8 Mar 2026\nus.zoom\nIn use: 5 m 0 s\nThe app had the microphone open; this does not mean a call.\n"
         "Click to keep details open."},
        {"camera lane", lane(Kind::camera, "Zoom", "", {120, 0, 0, 0, 120, 120, 0, 0, 0}), std::nullopt, std::nullopt,
         "Zoom\n2–8 Mar 2026\nIn use: 2 m 0 s\nMicrophone in use: 2 m 0 s\n"
         "The app had the camera open; this does not mean a call.\n"
         "Linux does not say which app uses the camera, so Morrowlake credits the app using the microphone at the "
         "same time, or the app in front when it turned on.\nClick to keep details open."},
        {"passive presence", lane(Kind::presence, "Screen kept on", "passive", {45, 0, 0, 0, 0, 0, 0, 0, 45}, {passive}),
         std::nullopt, std::nullopt,
         "Screen kept on\n2–8 Mar 2026\npassive\nScreen kept on: 45 s\n"
         "The app in front kept the screen on while there was no keyboard or mouse input; this does not mean you were "
         "watching, and it is not focus time.\nClick to keep details open."},
        {"two-entry presence", lane(Kind::presence, "Presence", "2 lanes", {90, 0, 0, 0, 0, 0, 0, 45, 45}, {passive, active}),
         std::nullopt, std::nullopt,
         "Presence\n2–8 Mar 2026\n2 lanes\nTotal time: 1 m 30 s\nScreen kept on: 45 s\nClick to keep details open."},
        {"awake lane", lane(Kind::awake, "Backup", "", {3600, 0, 0, 0, 0, 0, 0, 0, 0}), std::nullopt, std::nullopt,
         "Backup\n2–8 Mar 2026\nKept awake: 1 h 0 m 0 s\nThe app kept the computer from sleeping while you were away.\n"
         "Click to keep details open."},
        {"vpn lane", lane(Kind::vpn, "Work", "", {3600, 0, 0, 0, 0, 0, 0, 0, 0}), std::nullopt, std::nullopt,
         "Work\n2–8 Mar 2026\nTunnel up: 1 h 0 m 0 s\nThe tunnel was up; this does not mean it was used.\n"
         "Click to keep details open."},
        {"app lane without changes", lane(Kind::app, "Editor", "com.example.Editor", {60, 60, 0, 0, 0, 0, 0, 0, 0}),
         std::nullopt, std::nullopt,
         "Editor\n2–8 Mar 2026\ncom.example.Editor\nTotal time: 1 m 0 s\nFocused: 1 m 0 s\nClick to keep details open."},
        {"changes lane", lane(Kind::folder, "alpha", "/home/u/alpha", {0, 0, 0, 0, 0, 0, 1234, 0, 0}, {}, true),
         std::nullopt, std::nullopt,
         "alpha\n2–8 Mar 2026\n/home/u/alpha\n1,234 changes · changes do not imply time spent\nClick to keep details open."},
        {"changes lane without changes", lane(Kind::folder, "alpha", "alpha", {}, {}, true), std::nullopt, std::nullopt,
         "alpha\n2–8 Mar 2026\n0 changes · changes do not imply time spent\nClick to keep details open."},
        {"cell without history", lane(Kind::app, "Editor", "com.example.Editor", rich), cell(rich, false, 0, 1),
         std::nullopt,
         "Editor\n" + interval0910 +
             "\ncom.example.Editor\nNo detailed history for this time period. Missing history is not zero activity."},
        {"cell without history or subtitle", lane(Kind::app, "Editor", "Editor", rich), cell(rich, false, 0, 1),
         "09:00–10:00", "Editor\n09:00–10:00\nNo detailed history for this time period. Missing history is not zero activity."},
        {"cell with part of its history", lane(Kind::app, "Editor", "", {7200, 7200, 0, 0, 0, 0, 0, 0, 0}),
         cell({60, 60, 0, 0, 0, 0, 0, 0, 0}, true, 3, 7), "Week 10",
         "Editor\nWeek 10\nDetailed history for 3 of 7 days; the rest is not counted.\nTotal time: 1 m 0 s\n"
         "Focused: 1 m 0 s\nPeriod total: 2 h 0 m 0 s\nClick to keep details open."},
        {"cell with all of its history", lane(Kind::app, "Editor", "", {7200, 7200, 0, 0, 0, 0, 0, 0, 0}),
         cell({60, 60, 0, 0, 0, 0, 0, 0, 0}, true, 7, 7), "Week 10",
         "Editor\nWeek 10\nTotal time: 1 m 0 s\nFocused: 1 m 0 s\nPeriod total: 2 h 0 m 0 s\nClick to keep details open."},
        {"changes cell", lane(Kind::project, "alpha", "", {0, 0, 0, 0, 0, 0, 5, 0, 0}, {}, true),
         cell({0, 0, 0, 0, 0, 0, 1, 0, 0}), std::nullopt,
         "alpha\n" + interval0910 +
             "\n1 change · changes do not imply time spent\nPeriod total: 5 changes\nClick to keep details open."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto range = *RangeNavigation::make(RangeMode::week, "2026-W10");
        EXPECT_EQ(ActivityTimelineDetails::describe(c.lane, c.cell ? &*c.cell : nullptr, range.dateRangeTitle(), c.interval),
                  c.text);
    }
}

TEST_F(ActivityTimelineDetailsTest, CellNotesAndPointObservations) {
    const Lane wifi = lane(Kind::wifi, "Office", "Office", {600, 0, 0, 600, 0, 0, 0, 0, 0});
    Cell observed = cell({0, 0, 0, 0, 0, 0, 0, 0, 0});
    observed.intervals = {{nine, nine + 60}, {nine + 600, nine + 600}};
    observed.notes = {"Seen on 5 GHz", "Seen while away"};
    EXPECT_EQ(ActivityTimelineDetails::describe(wifi, &observed, "ignored", std::string("09:00–10:00")),
              "Office\n09:00–10:00\nObserved time: 0 s\nNetwork observations do not imply active work.\nSeen on 5 GHz\n"
              "Seen while away\nIncludes point observations with no measured duration.\nPeriod total: 10 m 0 s\n"
              "Click to keep details open.");
}

TEST_F(ActivityTimelineDetailsTest, HistoryNotes) {
    EXPECT_EQ(ActivityTimelineDetails::historyNote(cell({}, false, 0, 7)),
              "No detailed history for this time period. Missing history is not zero activity.");
    EXPECT_EQ(ActivityTimelineDetails::historyNote(cell({}, true, 3, 7)),
              "Detailed history for 3 of 7 days; the rest is not counted.");
    EXPECT_EQ(ActivityTimelineDetails::historyNote(cell({}, true, 7, 7)), std::nullopt);
}

TEST_F(ActivityTimelineDetailsTest, BarsOfAWeek) {
    const auto range = *RangeNavigation::make(RangeMode::week, "2026-W10");
    const std::vector<RangeGlance::Bar> bars = {bar("2026-03-03", 125), bar("2026-W10", 60), bar("2026-03", 0)};
    const auto texts = ActivityTimelineDetails::activeBars(bars, range);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts.at("2026-03-03"), "Tuesday, 3 March 2026\nActive time: 2 hours 5 minutes active");
    EXPECT_EQ(texts.at("2026-W10"), "2026-W10\nActive time: 1 hour active");  // a week's days are not weekly columns
    EXPECT_EQ(texts.at("2026-03"), "2026-03\nActive time: no active time");    // no column: the key alone
    for (const auto& b : bars) EXPECT_EQ(ActivityTimelineDetails::activeBar(b, range), texts.at(b.key)) << b.key;
    // Of two bars with one key, the later wins.
    EXPECT_EQ(ActivityTimelineDetails::activeBars({bar("2026-03-03", 1), bar("2026-03-03", 2)}, range).at("2026-03-03"),
              "Tuesday, 3 March 2026\nActive time: 2 minutes active");
}

TEST_F(ActivityTimelineDetailsTest, WeeklyColumnsFrom42To209Days) {
    struct Case {
        const char* to;
        bool weekly;
    };
    const std::vector<Case> cases = {{"2026-04-12", false}, {"2026-04-13", true}, {"2026-09-27", true}, {"2026-09-28", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const auto range = *RangeNavigation::make("2026-03-02", c.to);
        EXPECT_EQ(ActivityTimelineDetails::hasWeeklyColumns(range), c.weekly);
        const auto texts = ActivityTimelineDetails::activeBars({bar("2026-W10", 60), bar("2026-03-02", 60)}, range);
        EXPECT_EQ(texts.at("2026-W10").rfind("2026-W10\n", 0) == 0, !c.weekly);
        EXPECT_EQ(texts.at("2026-03-02").rfind("Monday, 2 March 2026", 0), 0u);  // day keys always match
        EXPECT_EQ(ActivityTimelineDetails::activeBar(bar("2026-W10", 60), range), texts.at("2026-W10"));
    }
    const auto weekly = ActivityTimelineDetails::activeBar(bar("2026-W10", 60), *RangeNavigation::make("2026-03-02", "2026-04-13"));
    EXPECT_EQ(weekly, "Monday, 2 March 2026 – Sunday, 8 March 2026\nActive time: 1 hour active");
    // Without explicit days only a quarter has weekly columns.
    EXPECT_TRUE(ActivityTimelineDetails::hasWeeklyColumns(*RangeNavigation::make(RangeMode::quarter, "2026-W10")));
    EXPECT_FALSE(ActivityTimelineDetails::hasWeeklyColumns(*RangeNavigation::make(RangeMode::fourWeeks, "2026-W10")));
    RangeNavigation broken = *RangeNavigation::make("2026-03-02", "2026-04-13");
    broken.explicitFrom = "not a day";
    EXPECT_FALSE(ActivityTimelineDetails::hasWeeklyColumns(broken));
}

}  // namespace
}  // namespace morrowlake
