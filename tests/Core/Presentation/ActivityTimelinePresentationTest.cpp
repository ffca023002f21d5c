#include "Core/Presentation/ActivityTimelinePresentation.hpp"

#include <gtest/gtest.h>

#include "Core/Presentation/ActivityDetails.hpp"
#include "Core/Presentation/ActivityTimelineDetails.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using Kind = TrackerEntry::Kind;
using Lane = ActivityTimeline::Lane;
using Cell = ActivityTimeline::Cell;
using Totals = ActivityTimeline::Totals;

constexpr int64_t monday = 1'772'406'000;  // Mon 2 Mar 2026 00:00 in Berlin

class ActivityTimelinePresentationTest : public ::testing::Test {
protected:
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    testing::ScopedLocale locale{"en_US"};
    RangeNavigation range = *RangeNavigation::make(RangeMode::week, "2026-W10");

    static TimelineScale days() {
        TimelineScale scale;
        scale.unit = {TimelineScale::Unit::Kind::days, 1};
        for (int i = 0; i < 7; ++i) scale.bins.push_back({monday + i * 86400, monday + (i + 1) * 86400});
        return scale;
    }
    // A lane with one cell per bin; `seconds` (or changes) per cell in bin order.
    static Lane lane(std::string id, std::optional<Kind> kind, std::vector<int64_t> perCell, bool isChanges = false,
                     std::vector<TrackerEntry> entries = {}) {
        Lane made;
        made.id = id;
        made.label = std::move(id);
        made.kind = kind;
        made.isChanges = isChanges;
        made.entries = std::move(entries);
        const auto scale = days();
        for (size_t i = 0; i < perCell.size(); ++i) {
            Cell cell;
            cell.bin = scale.bins[i];
            cell.hasHistory = true;
            cell.days = cell.historyDays = 1;
            if (isChanges) {
                cell.totals.changes = perCell[i];
                made.totals.changes += perCell[i];
            } else {
                cell.totals.seconds = perCell[i];
                made.totals.seconds += perCell[i];
                if (perCell[i] > 0) cell.intervals = {{cell.bin.start, cell.bin.start + perCell[i]}};
            }
            made.cells.push_back(cell);
        }
        return made;
    }
    static std::vector<std::string> keys(const ActivityTimelinePresentation& presentation) {
        std::vector<std::string> result;
        for (const auto& group : presentation.groups()) result.push_back(group.key);
        return result;
    }
    static std::vector<std::string> laneIDs(const ActivityTimelinePresentation::Group& group) {
        std::vector<std::string> result;
        for (const Lane* lane : group.lanes) result.push_back(lane->id);
        return result;
    }
};

TEST_F(ActivityTimelinePresentationTest, ValueRule) {
    struct Case {
        Totals totals;
        bool changes;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0, 0, 0, 9, 0, 0}, false, "—"},
        {{59, 0, 0, 0, 0, 0, 0, 0, 0}, false, "59 s"},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0}, false, "1 s"},
        {{60, 0, 0, 0, 0, 0, 0, 0, 0}, false, "1 m"},
        {{119, 0, 0, 0, 0, 0, 0, 0, 0}, false, "1 m"},
        {{4980, 0, 0, 0, 0, 0, 0, 0, 0}, false, "1 h 23 m"},
        {{-3, 0, 0, 0, 0, 0, 0, 0, 0}, false, "—"},
        {{4980, 0, 0, 0, 0, 0, 1234, 0, 0}, true, "1,234"},
        {{4980, 0, 0, 0, 0, 0, 0, 0, 0}, true, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ActivityTimelinePresentation::value(c.totals, c.changes), c.text);
    }
}

TEST_F(ActivityTimelinePresentationTest, Captions) {
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"website", "Included in app time"}, {"wifi", "Observed time"},      {"microphone", "Time an app had it open"},
        {"camera", "App inferred"},          {"awake", "While you were away"}, {"vpn", "Tunnel up"},
        {"trackers", std::nullopt},          {"presence", std::nullopt},     {"changes", std::nullopt},
        {"app", std::nullopt},               {"power", std::nullopt},        {"", std::nullopt},
    };
    for (const auto& [key, caption] : cases) EXPECT_EQ(ActivityTimelinePresentation::caption(key), caption) << key;
}

TEST_F(ActivityTimelinePresentationTest, ThirteenGroupsInOrder) {
    const TrackerEntry passive(Kind::presence, "passive", "Screen kept on");
    const TrackerEntry active(Kind::presence, "active", "At your Mac");
    ActivityTimeline timeline;
    timeline.scale = days();
    timeline.trackers = {lane("tracker-a", std::nullopt, {60, 0}), lane("tracker-b", std::nullopt, {})};
    timeline.lanes = {
        lane("changes|folder|/a", Kind::folder, {3, 40}, true),
        lane("agent|claude", Kind::agent, {600}),
        lane("folder|/a", Kind::folder, {300}),
        lane("project|/p", Kind::project, {200}),
        lane("website|example.com", Kind::website, {100}),
        lane("app|editor", Kind::app, {7200, 50}),
        lane("awake|backup", Kind::awake, {10}),
        lane("camera|zoom", Kind::camera, {10}),
        lane("microphone|zoom", Kind::microphone, {10}),
        lane("vpn|work", Kind::vpn, {10}),
        lane("wifi|office", Kind::wifi, {10}),
        lane("presence|passive", Kind::presence, {45}, false, {passive}),
        lane("presence|active", Kind::presence, {3600}, false, {active}),
        lane("presence|passive-2", Kind::presence, {30}, false, {passive, active}),
        lane("presence|none", Kind::presence, {20}),  // no entries: not passive
        lane("power|caffeine", Kind::power, {500}),
        lane("app|idle", Kind::app, {0, 0}),  // no time and no intervals: not shown
    };
    Lane point = lane("app|point", Kind::app, {0});
    point.cells[0].intervals = {{monday, monday}};
    timeline.lanes.push_back(point);

    const ActivityTimelinePresentation presentation(timeline, range, std::nullopt);
    EXPECT_EQ(keys(presentation), (std::vector<std::string>{"trackers", "presence", "wifi", "vpn", "microphone", "camera",
                                                            "awake", "app", "website", "project", "folder", "agent",
                                                            "changes"}));
    struct Expected {
        const char* title;
        std::optional<std::string> caption;
        std::vector<std::string> lanes;
        int64_t peak;
    };
    const std::vector<Expected> expected = {
        {"Trackers", std::nullopt, {"tracker-a", "tracker-b"}, 60},
        {"Presence", std::nullopt, {"presence|active", "presence|none", "presence|passive", "presence|passive-2"}, 3600},
        {"Wi-Fi networks", "Observed time", {"wifi|office"}, 10},
        {"VPN", "Tunnel up", {"vpn|work"}, 10},
        {"Microphone", "Time an app had it open", {"microphone|zoom"}, 10},
        {"Camera", "App inferred", {"camera|zoom"}, 10},
        {"Kept awake", "While you were away", {"awake|backup"}, 10},
        {"Apps", std::nullopt, {"app|editor", "app|point"}, 7200},
        {"Websites", "Included in app time", {"website|example.com"}, 100},
        {"Projects", std::nullopt, {"project|/p"}, 200},
        {"Folders", std::nullopt, {"folder|/a"}, 300},
        {"Agents", std::nullopt, {"agent|claude"}, 600},
        {"File changes", std::nullopt, {"changes|folder|/a"}, 40},
    };
    ASSERT_EQ(presentation.groups().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& group = presentation.groups()[i];
        SCOPED_TRACE(group.key);
        EXPECT_EQ(group.title, expected[i].title);
        EXPECT_EQ(group.caption, expected[i].caption);
        EXPECT_EQ(laneIDs(group), expected[i].lanes);
        EXPECT_EQ(group.peak, expected[i].peak);
    }
    // Power lanes and hidden lanes still have their texts.
    EXPECT_EQ(presentation.lanes().size(), timeline.trackers.size() + timeline.lanes.size());
    EXPECT_EQ(presentation.lanes().at("power|caffeine").total, "8 m");
    EXPECT_EQ(presentation.lanes().at("changes|folder|/a").total, "43");
    EXPECT_EQ(presentation.lanes().at("app|idle").total, "—");
}

TEST_F(ActivityTimelinePresentationTest, LaneAndCellTexts) {
    ActivityTimeline timeline;
    timeline.scale = days();
    Lane editor = lane("app|editor", Kind::app, {7200, 45, 0});
    editor.cells[2].hasHistory = false;
    editor.cells[2].totals.seconds = 999;  // never shown without history
    timeline.lanes = {editor};
    const ActivityTimelinePresentation presentation(timeline, range, std::nullopt);

    EXPECT_EQ(presentation.period(), "2–8 Mar 2026");
    ASSERT_EQ(presentation.intervals().size(), 7u);
    const std::string monday = presentation.intervals().at(timeline.scale.bins[0].start);
    EXPECT_EQ(monday, "From: Mon, 2 Mar 2026 · 00:00:00 CET\nTo: Tue, 3 Mar 2026 · 00:00:00 CET");
    EXPECT_EQ(presentation.axis(), TimelineAxis(timeline.scale, Calendar::current()));
    EXPECT_TRUE(presentation.barDetails().empty());

    const auto& texts = presentation.lanes().at("app|editor");
    EXPECT_EQ(texts.total, "2 h");
    EXPECT_EQ(texts.details, ActivityTimelineDetails::describe(editor, nullptr, "2–8 Mar 2026"));

    const auto cells = presentation.cells("app|editor");
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells.at(timeline.scale.bins[0].start).accessibility, "app|editor, " + monday + ": 2 h");
    EXPECT_EQ(cells.at(timeline.scale.bins[1].start).accessibility,
              "app|editor, " + presentation.intervals().at(timeline.scale.bins[1].start) + ": 45 s");
    EXPECT_EQ(cells.at(timeline.scale.bins[2].start).accessibility,
              "app|editor, " + presentation.intervals().at(timeline.scale.bins[2].start) + ": No detailed history");
    EXPECT_EQ(cells.at(timeline.scale.bins[0].start).details,
              ActivityTimelineDetails::describe(editor, &editor.cells[0], "2–8 Mar 2026", monday));
    EXPECT_EQ(cells.at(timeline.scale.bins[2].start).details,
              "app|editor\n" + presentation.intervals().at(timeline.scale.bins[2].start) +
                  "\nNo detailed history for this time period. Missing history is not zero activity.");
    EXPECT_TRUE(presentation.cells("app|unknown").empty());
}

TEST_F(ActivityTimelinePresentationTest, EmptyTimelineKeepsItsScale) {
    ActivityTimeline timeline;
    timeline.scale = days();
    const ActivityTimelinePresentation presentation(timeline, range, PlacesGlance::empty());
    EXPECT_TRUE(presentation.lanes().empty());
    EXPECT_TRUE(presentation.groups().empty());
    EXPECT_EQ(presentation.intervals().size(), 7u);
    EXPECT_EQ(presentation.axis().marks.size(), 7u);
    EXPECT_TRUE(presentation.barDetails().empty());
}

TEST_F(ActivityTimelinePresentationTest, PeaksAndBars) {
    ActivityTimeline timeline;
    timeline.scale = days();
    timeline.lanes = {lane("wifi|a", Kind::wifi, {}), lane("wifi|b", Kind::wifi, {0})};
    timeline.lanes[0].totals.seconds = 5;  // shown by its total, with no cells
    timeline.lanes[1].cells[0].intervals = {{monday, monday}};
    PlacesGlance statistics;
    RangeGlance::Bar bar;
    bar.key = "2026-03-03";
    bar.minutes = 90;
    statistics.bars = {bar};
    const ActivityTimelinePresentation presentation(timeline, range, statistics);
    ASSERT_EQ(presentation.groups().size(), 1u);
    EXPECT_EQ(presentation.groups()[0].peak, 1);
    EXPECT_EQ(presentation.barDetails(),
              (std::map<std::string, std::string>{{"2026-03-03", "Tuesday, 3 March 2026\nActive time: 1 hour 30 minutes active"}}));
}

TEST_F(ActivityTimelinePresentationTest, DuplicateStartsAndIDs) {
    ActivityTimeline timeline;
    timeline.scale.unit = {TimelineScale::Unit::Kind::hours, 1};
    timeline.scale.bins = {{monday, monday + 3600}, {monday, monday + 7200}};
    Lane first = lane("app|x", Kind::app, {60});
    Lane second = lane("app|x", Kind::app, {120});
    second.cells.push_back(second.cells[0]);
    second.cells[1].totals.seconds = 7;
    timeline.lanes = {first, second};
    const ActivityTimelinePresentation presentation(timeline, range, std::nullopt);
    // Of two bins with one start the first stays; of two lanes with one id the later wins.
    EXPECT_EQ(presentation.intervals().at(monday),
              "From: Mon, 2 Mar 2026 · 00:00:00 CET\nTo: Mon, 2 Mar 2026 · 01:00:00 CET");
    EXPECT_EQ(presentation.lanes().at("app|x").total, "2 m");
    const auto cells = presentation.cells("app|x");
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_NE(cells.at(monday).accessibility.find(": 2 m"), std::string::npos);
}

}  // namespace
}  // namespace morrowlake
