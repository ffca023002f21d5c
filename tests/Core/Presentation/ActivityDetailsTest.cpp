#include "Core/Presentation/ActivityDetails.hpp"

#include <gtest/gtest.h>

#include "Support/ScopedLocale.hpp"
#include "Core/Presentation/TimelineAxis.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TestTime.hpp"

using namespace morrowlake;

namespace {

constexpr int64_t tuesday1405 = 1'772'543'109;  // Tue 3 Mar 2026 14:05:09 in Berlin
constexpr int64_t tuesday = 1'772'492'400;      // its midnight

int64_t at(int hour, int minute = 0, int second = 0) { return tuesday + hour * 3600 + minute * 60 + second; }

DayLanes::Header header(std::string label, std::vector<std::string> path, int64_t here, int64_t away,
                        double share = 0.25, ChangeFlags flags = ChangeFlags(),
                        PlaceKind kind = PlaceKind::folder, int64_t agent = 0) {
    return DayLanes::Header(std::move(label), std::nullopt, kind, std::move(path), DayPlaces::Place::Kind::place, here,
                            away, agent, 0, share, std::nullopt, {}, flags);
}

DayLanes::Block block(int64_t start, int64_t end, bool isAway = false, std::optional<int64_t> samples = std::nullopt) {
    DayLanes::Block made;
    made.start = start;
    made.end = end;
    made.isAway = isAway;
    made.samples = samples;
    return made;
}

const std::string fromTo0910 =
    "From: Tue, 3 Mar 2026 · 09:00:00 CET\nTo: Tue, 3 Mar 2026 · 10:00:00 CET";

// Counts follow the current locale's grouping: English here.
class ActivityDetailsTest : public ::testing::Test {
protected:
    morrowlake::testing::ScopedLocale locale{"en_US"};
};

}  // namespace

TEST_F(ActivityDetailsTest, DurationWritesTheLargestUnitAndEverythingBelow) {
    const std::pair<int64_t, const char*> cases[] = {
        {-5, "0 s"}, {0, "0 s"}, {45, "45 s"}, {59, "59 s"}, {60, "1 m 0 s"}, {65, "1 m 5 s"},
        {3599, "59 m 59 s"}, {3600, "1 h 0 m 0 s"}, {3607, "1 h 0 m 7 s"}, {90061, "25 h 1 m 1 s"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(ActivityDetails::duration(seconds), text) << seconds;
}


TEST_F(ActivityDetailsTest, FormatterUsesTheCalendarsZone) {
    const auto formatter = ActivityDetails::formatter("EEE, d MMM yyyy · HH:mm:ss OOOO", Calendar::inTimeZone("Europe/Berlin"));
    EXPECT_EQ(formatter.string(int64_t{1'772'543'109}), "Tue, 3 Mar 2026 · 14:05:09 GMT+01:00");
}

TEST_F(ActivityDetailsTest, DatePhrases) {
    struct Case {
        std::string actual;
        std::string text;
    };
    const std::vector<Case> cases = {
        {ActivityDetails::timestamp(tuesday1405, berlin), "Tue, 3 Mar 2026 · 14:05:09 CET"},
        {ActivityDetails::timestamp(1'782'907'509, berlin), "Wed, 1 Jul 2026 · 14:05:09 CEST"},
        {ActivityDetails::timestamp(tuesday1405, Calendar::inTimeZone("UTC")), "Tue, 3 Mar 2026 · 13:05:09 UTC"},
        {ActivityDetails::interval(at(9), at(10), berlin), fromTo0910},
        {ActivityDetails::day("2026-03-03", berlin), "Tuesday, 3 March 2026"},
        {ActivityDetails::day("someday", berlin), "someday"},
        {ActivityDetails::period("2026-W10", berlin), "Week 10 · 2 Mar 2026 – 8 Mar 2026"},
        {ActivityDetails::period("2026-W01", berlin), "Week 1 · 29 Dec 2025 – 4 Jan 2026"},
        {ActivityDetails::period("2026-03-03", berlin), "Tuesday, 3 March 2026"},
        {ActivityDetails::period("2026-03", berlin), "2026-03"},
        {ActivityDetails::period("neither", berlin), "neither"},
        {ActivityDetails::period(std::vector<std::string>{}, berlin), "Visible period"},
        {ActivityDetails::period(std::vector<std::string>{"2026-03-03", "2026-03-03"}, berlin), "Tuesday, 3 March 2026"},
        {ActivityDetails::period(std::vector<std::string>{"2026-03-02", "2026-03-03", "2026-03-08"}, berlin),
         "Monday, 2 March 2026 – Sunday, 8 March 2026"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.text);
}

TEST_F(ActivityDetailsTest, IntervalLists) {
    using Interval = ActivityTimeline::Interval;
    struct Case {
        std::vector<Interval> intervals;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{{at(10, 15, 3), at(10, 15, 3)}}, "10:15:03"},
        {{{at(10, 15, 3), at(10, 15, 48)}}, "10:15:03–10:15:48"},
        {{{at(10, 15), at(10, 48)}}, "10:15–10:48"},
        {{{at(23, 10), at(25, 20)}}, "Tue 3 Mar 23:10 – Wed 4 Mar 01:20"},
        {{{at(9), at(9, 30)}, {at(11, 0, 5), at(11, 0, 5)}}, "09:00–09:30  ·  11:00:05"},
    };
    for (const Case& c : cases) EXPECT_EQ(ActivityDetails::intervalList(c.intervals, berlin), c.text);
}

// A lane's hover card holds the pointer's line and the interval's: one name for the zone in both.
TEST_F(ActivityDetailsTest, TheCardAndThePointerNameTheZoneAlike) {
    for (const char* zone : {"UTC", "Europe/Berlin", "Asia/Dubai"}) {
        const Calendar calendar = Calendar::inTimeZone(zone);
        const std::string pointer = TimelinePointer::label(tuesday1405, calendar);
        const std::string named = pointer.substr(pointer.rfind(" \u00B7 ") + std::string(" \u00B7 ").size());
        EXPECT_TRUE(ActivityDetails::timestamp(tuesday1405, calendar).ends_with(" " + named)) << zone;
        EXPECT_TRUE(ActivityDetails::interval(at(9), at(10), calendar).ends_with(" " + named)) << zone;
    }
}

TEST_F(ActivityDetailsTest, PresenceBlocks) {
    EXPECT_EQ(ActivityDetails::presence({at(9), at(10), PresenceState::active, std::nullopt}, berlin),
              "Active\n" + fromTo0910 + "\nDuration: 1 h 0 m 0 s");
    EXPECT_EQ(ActivityDetails::presence({at(10), at(9), PresenceState::locked, "lock"}, berlin),
              "Locked\nFrom: Tue, 3 Mar 2026 · 10:00:00 CET\nTo: Tue, 3 Mar 2026 · 09:00:00 CET\n"
              "Duration: 0 s");
}

TEST_F(ActivityDetailsTest, LaneBlocks) {
    morrowlake::testing::ScopedEnvironment home("HOME", "/home/u");
    DayLanes::Lane attention;
    attention.group = DayRowGroup::attention;
    attention.header = header("Editor", {"Editor"}, 3000, 600, 0.42);
    EXPECT_EQ(ActivityDetails::lane(attention, block(at(9), at(10)), berlin),
              "Editor\n" + fromTo0910 +
                  "\nShown span: 1 h 0 m 0 s · 15-minute buckets\nDay total: 1 h 0 m 0 s\n"
                  "Share of recorded attention: 42 %\nAttention is only recorded while you are at the computer.\n"
                  "Click for more details.");

    DayLanes::Lane agents;
    agents.group = DayRowGroup::agents;
    agents.header = header("alpha", {"home", "alpha"}, 1800, 1800, 0.004);
    agents.prompts = {at(8), at(9), at(9, 59, 59), at(10)};
    EXPECT_EQ(ActivityDetails::lane(agents, block(at(9), at(10), true), berlin),
              "alpha\nhome · alpha\n" + fromTo0910 +
                  "\nShown span: 1 h 0 m 0 s · 15-minute buckets\nDay total: 1 h 0 m 0 s\n"
                  "Share of agent work: < 1 %\n" + ActivityDetails::agentSumNote +
                  "\nRecorded prompts in this span: 2\nAn agent worked here while you were away.\n"
                  "Click for more details.");
    // Prompts outside the block still give the line, with 0; a block running backwards spans 0 s.
    agents.prompts = {at(20)};
    const std::string backwards = ActivityDetails::lane(agents, block(at(10), at(9)), berlin);
    EXPECT_NE(backwards.find("\nShown span: 0 s · 15-minute buckets\n"), std::string::npos);
    EXPECT_NE(backwards.find("\nRecorded prompts in this span: 0\n"), std::string::npos);
    agents.prompts.clear();
    EXPECT_EQ(ActivityDetails::lane(agents, block(at(9), at(10)), berlin).find("Recorded prompts"), std::string::npos);
    attention.prompts = {at(9, 30)};
    EXPECT_EQ(ActivityDetails::lane(attention, block(at(9), at(10)), berlin).find("Recorded prompts"),
              std::string::npos);
}

TEST_F(ActivityDetailsTest, WiFiBlocks) {
    DayLanes::Lane wifi;
    wifi.group = DayRowGroup::wifi;
    wifi.header = header("Office", {}, 5400, 1800);
    const std::string caveat =
        "Checked every 30 seconds while capture is running. These are observation times, not exact join or leave times.";
    const std::string without = ActivityDetails::lane(wifi, block(at(9), at(10)), berlin);
    EXPECT_EQ(without, "Office\n" + fromTo0910 + "\nObserved span: 1 h 0 m 0 s\nObserved that day: 2 h 0 m 0 s\n" +
                           caveat + "\nClick for more details.");
    EXPECT_EQ(std::count(without.begin(), without.end(), '\n'), 6);  // seven lines: the interval takes two
    EXPECT_EQ(ActivityDetails::wifiLane(wifi, block(at(9), at(10), true, 1), berlin),
              "Office\n" + fromTo0910 + "\nObserved span: 1 h 0 m 0 s\n1 sample\nObserved that day: 2 h 0 m 0 s\n" +
                  "Seen while you were away. " + caveat + "\nClick for more details.");
    EXPECT_NE(ActivityDetails::wifiLane(wifi, block(at(9), at(10), false, 1204), berlin).find("\n1,204 samples\n"),
              std::string::npos);
}

TEST_F(ActivityDetailsTest, ChangeCells) {
    DayAxis axis;
    axis.dayStart = tuesday;
    DayLanes::HeatRow row;
    row.header = header("src", {"home", "alpha", "src"}, 1, 0, 0, ChangeFlags::bulkCopy | ChangeFlags::coalesced);
    EXPECT_EQ(ActivityDetails::changes(row, {9, 0, false}, axis, berlin),
              "src\nhome/alpha/src\n" + fromTo0910 +
                  "\nNo activity recorded in this hour.\nDay total: 1 change\n"
                  "Hourly counts are not retained; the colour shows intensity.\ncopied in bulk, events were dropped");
    row.header = header("src", {"src"}, 1200, 34);
    EXPECT_EQ(ActivityDetails::changes(row, {9, 2, true}, axis, berlin),
              "src\n" + fromTo0910 +
                  "\nIntensity: steady (2 of 3)\nDay total: 1,234 changes\n"
                  "Hourly counts are not retained; the colour shows intensity.\nChanged while you were away.\n"
                  "Click for more details.");
    struct Level {
        int level;
        const char* line;
    };
    for (const Level& c : {Level{1, "Intensity: light (1 of 3)"}, Level{3, "Intensity: deep (3 of 3)"},
                           Level{4, "Intensity: deep (4 of 3)"}}) {
        EXPECT_NE(ActivityDetails::changes(row, {9, c.level, false}, axis, berlin).find(c.line), std::string::npos);
    }
}

TEST_F(ActivityDetailsTest, GridCells) {
    PlacesGridModel::Cell empty;
    empty.columnKey = "2026-W10";
    PlacesGridModel::Column future;
    future.isFuture = true;
    EXPECT_EQ(ActivityDetails::cell(empty, "alpha", PlaceTreeKind::attention, &future, true, berlin),
              "alpha\nWeek 10 · 2 Mar 2026 – 8 Mar 2026\nThis period is in the future.");
    EXPECT_EQ(ActivityDetails::cell(empty, "alpha", PlaceTreeKind::attention, nullptr, true, berlin),
              "alpha\nWeek 10 · 2 Mar 2026 – 8 Mar 2026\nNo activity recorded for this place.");

    PlacesGridModel::Cell oneChange;
    oneChange.columnKey = "2026-03-03";
    oneChange.level = 1;
    oneChange.here = 1;
    EXPECT_EQ(ActivityDetails::cell(oneChange, "src", PlaceTreeKind::changes, nullptr, true, berlin),
              "src\nTuesday, 3 March 2026\nChanges: 1 change\nWhile at the computer: 1 change\n"
              "Intensity: light, intensity 1 of 3\nClick to open this day.");

    PlacesGridModel::Cell changes = oneChange;
    changes.here = 1000;
    changes.away = 234;
    changes.agent = 1;
    EXPECT_EQ(ActivityDetails::cell(changes, "src", PlaceTreeKind::changes, nullptr, false, berlin),
              "src\nTuesday, 3 March 2026\nChanges: 1,234 changes\nWhile at the computer: 1,000 changes\n"
              "While away: 234 changes\nWith an agent working: 1 change\nIntensity: light, intensity 1 of 3");

    PlacesGridModel::Cell week;
    week.columnKey = "2026-W10";
    week.level = 3;
    week.here = 7200;
    week.away = 65;
    week.agent = 99;  // only the changes group says it
    week.dayKey = "2026-03-04";
    PlacesGridModel::Column column;
    column.granularity = RangeGranularity::week;
    column.dayKeys = {"2026-03-02", "2026-03-08"};
    EXPECT_EQ(ActivityDetails::cell(week, "Editor", PlaceTreeKind::attention, &column, true, berlin),
              "Editor\nMonday, 2 March 2026 – Sunday, 8 March 2026\nRecorded attention: 2 h 1 m 5 s\n"
              "While at the computer: 2 h 0 m 0 s\nWhile away: 1 m 5 s\nIntensity: deep, intensity 3 of 3\n"
              "Click to open busiest day: Wednesday, 4 March 2026.");
    EXPECT_EQ(ActivityDetails::cell(week, "Claude", PlaceTreeKind::agents, &column, false, berlin),
              "Claude\nMonday, 2 March 2026 – Sunday, 8 March 2026\nAgent work: 2 h 1 m 5 s\n"
              "While at the computer: 2 h 0 m 0 s\nWhile away: 1 m 5 s\nIntensity: deep, intensity 3 of 3");
    EXPECT_NE(ActivityDetails::cell(week, "site", PlaceTreeKind::websites, nullptr, false, berlin)
                  .find("\nRecorded attention: 2 h 1 m 5 s\n"),
              std::string::npos);
    column.granularity = RangeGranularity::day;
    EXPECT_NE(ActivityDetails::cell(week, "Editor", PlaceTreeKind::attention, &column, true, berlin)
                  .find("\nClick to open this day."),
              std::string::npos);
}

TEST_F(ActivityDetailsTest, GlanceTexts) {
    RangeGlance::Bar bar;
    bar.key = "2026-W10";
    bar.minutes = 1265;
    EXPECT_EQ(ActivityDetails::activeBar(bar, berlin),
              "Week 10 · 2 Mar 2026 – 8 Mar 2026\nActive time: 1,265 min\n21 hours 5 minutes active.");
    bar.key = "2026-03-03";
    bar.minutes = 0;
    EXPECT_EQ(ActivityDetails::activeBar(bar, berlin), "Tuesday, 3 March 2026\nActive time: 0 min\nno active time.");

    EXPECT_EQ(ActivityDetails::hour(9, 75, "Week 10 · 2 Mar 2026 – 8 Mar 2026"),
              "Week 10 · 2 Mar 2026 – 8 Mar 2026\n09:00 to 10:00 · local time\nActive time: 75 min\n"
              "Summed within this hour across the displayed period.");

    AttentionSummary::Entry entry;
    entry.name = "github.com";
    entry.seconds = 3725;
    entry.fraction = 0.42;
    EXPECT_EQ(ActivityDetails::attention(entry, "Tuesday, 3 March 2026", true),
              "github.com\nTuesday, 3 March 2026\nRecorded attention: 1 h 2 m 5 s\n"
              "42% of all recorded attention in this period.\nWebsite time is included in its browser's app time.");
    entry.name = "Editor";
    EXPECT_EQ(ActivityDetails::attention(entry, "Visible period", false),
              "Editor\nVisible period\nRecorded attention: 1 h 2 m 5 s\n42% of all recorded attention in this period.\n"
              "Includes attention recorded in this app's websites and documents.");
}

TEST_F(ActivityDetailsTest, Notes) {
    EXPECT_STREQ(ActivityDetails::agentCoverageNote,
                 "Wall-clock time with at least one agent working; agents running at the same time count once.");
    EXPECT_STREQ(ActivityDetails::agentSumNote,
                 "A place's agent time is summed, so the places add up to more than the day's total.");
    EXPECT_EQ(ActivityDetails::joinLines({"", "a", "", "b", ""}), "a\nb");
}
