#include "App/Features/Activity/ActivityPageRules.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TimelineLaneFixtures.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

using testing::fixtureLane;
using RowKind = ActivityPageModel::PageRow::Kind;
using Rules = ActivityPageRules;


Instant at(int year, int month, int day, int hour = 12) { return *utc.date(year, month, day, hour); }

TEST(ActivityPageRulesTest, TheRefreshPartOfTheLoadKeyFollowsTheTickOnlyForPeriodsHoldingToday) {
    struct Case {
        HistoryRangePreset preset;
        Instant now;
        int tick;
        int refresh;
    };
    // 9 February 2026 is the year's 40th day.
    const Case cases[] = {
        {HistoryRangePreset::today, at(2026, 2, 9), 37, 37},
        {HistoryRangePreset::last30Days, at(2026, 2, 9), 37, 37},
        {HistoryRangePreset::thisMonth, at(2026, 1, 31), 37, 37},
        {HistoryRangePreset::thisYear, at(2026, 2, 9), 37, 3},
        // `all` resolves to today alone, yet loads the whole history.
        {HistoryRangePreset::all, at(2026, 2, 9), 37, 3},
        {HistoryRangePreset::lastWeek, at(2026, 2, 9), 37, 0},
        {HistoryRangePreset::yesterday, at(2026, 2, 9), 37, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.preset));
        const Rules::Request request =
            Rules::request(HistoryRange(test.preset), true, 4, test.tick, "2026-02-09", test.now, utc);
        EXPECT_EQ(request.refresh, test.refresh);
        EXPECT_EQ(request.revision, 4);
        EXPECT_TRUE(request.ready);
    }
}

TEST(ActivityPageRulesTest, APeriodWithoutTodayIgnoresTicksButNotANewDay) {
    const HistoryRange lastWeek(HistoryRangePreset::lastWeek);
    const Instant now = at(2026, 2, 9);
    const Rules::Request first = Rules::request(lastWeek, true, 0, 5, "2026-02-09", now, utc);
    EXPECT_EQ(first, Rules::request(lastWeek, true, 0, 6, "2026-02-09", now, utc));
    EXPECT_NE(first, Rules::request(lastWeek, true, 0, 6, "2026-02-10", now, utc));
    EXPECT_NE(first, Rules::request(lastWeek, false, 0, 5, "2026-02-09", now, utc));
    EXPECT_NE(first, Rules::request(lastWeek, true, 1, 5, "2026-02-09", now, utc));
}

TEST(ActivityPageRulesTest, TheChartWidthStepsBy24AndNeverGoesBelow280) {
    struct Case {
        double available;
        double width;
    };
    for (const Case& test :
         {Case{900, 552}, Case{600, 280}, Case{500, 280}, Case{0, 280}, Case{912, 576}, Case{911, 552}}) {
        SCOPED_TRACE(test.available);
        EXPECT_EQ(Rules::chartWidth(test.available, 174, 82), test.width);
    }
}

TEST(ActivityPageRulesTest, TheHistoryNoticeNamesTheAvailableAndTheWholeDays) {
    EXPECT_EQ(Rules::historyNotice(30, 0), std::nullopt);
    EXPECT_EQ(Rules::historyNotice(27, 3),
              "Detailed history is available for 27 of 30 days. The totals above and trackers cover those days only; "
              "statistics also include retained daily summaries.");
    EXPECT_NE(Rules::footnoteText().find("Kept awake describe the computer, not your work;"), std::string::npos);
    EXPECT_EQ(Rules::footnoteText().find("Mac"), std::string::npos);
    TimelineScale scale;
    scale.label = "1 hour";
    scale.usesSwimlanes = true;
    EXPECT_EQ(Rules::scaleCaption(scale), "1 hour per segment");
    scale.label = "1 day";
    scale.usesSwimlanes = false;
    EXPECT_EQ(Rules::scaleCaption(scale), "1 day per column");
}

class ActivityPageRowsTest : public ::testing::Test {
protected:
    ActivityPageRowsTest() { testing::qtApplication(); }

    static std::vector<ActivityTimeline::Lane> apps(int count) {
        std::vector<ActivityTimeline::Lane> lanes;
        for (int index = 0; index < count; ++index)
            lanes.push_back(fixtureLane(1, {60}, "app|lane" + std::to_string(index), "Lane " + std::to_string(index)));
        return lanes;
    }
    static std::vector<ActivityTimeline::Lane> trackers(int count) {
        std::vector<ActivityTimeline::Lane> lanes;
        for (int index = 0; index < count; ++index)
            lanes.push_back(fixtureLane(1, {60}, "TRACKER-" + std::to_string(index), "Tracker", std::nullopt));
        return lanes;
    }
    void load(std::vector<ActivityTimeline::Lane> lanes, std::vector<ActivityTimeline::Lane> trackerLanes = {}) {
        auto timeline = testing::fixtureTimeline(std::move(lanes), false, std::move(trackerLanes));
        model.timeline = timeline;
        model.presentation =
            std::make_shared<const ActivityTimelinePresentation>(timeline, testing::fixtureDay(), std::nullopt);
    }
    std::vector<RowKind> kinds() const {
        std::vector<RowKind> kinds;
        for (const Rules::PageRow& row : Rules::pageRows(model, page)) kinds.push_back(row.kind);
        return kinds;
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> ids;
        for (const Rules::PageRow& row : Rules::pageRows(model, page)) ids.push_back(row.id());
        return ids;
    }
    std::string onlyGroup() const { return model.presentation.get()->groups().front().key; }

    ActivityModel model{ActivityModel::Services{}};
    ActivityPageModel page{model};
};

TEST_F(ActivityPageRowsTest, WithoutATimelineThePageIsItsIntroAndThePlaceholderWithOrWithoutAnError) {
    const std::vector<RowKind> placeholder{RowKind::intro, RowKind::placeholder};
    EXPECT_EQ(kinds(), placeholder);
    model.error = std::string("Activity could not be loaded. The disk is full.");
    EXPECT_EQ(kinds(), placeholder);
    EXPECT_EQ(ids(), (std::vector<std::string>{"top", "placeholder"}));
    // A presentation alone is not enough either.
    load({});
    model.timeline.reset();
    EXPECT_EQ(kinds(), placeholder);
}

TEST_F(ActivityPageRowsTest, ATimelineWithoutLanesShowsTheEmptyRowBeforeTheStatistics) {
    load({});
    EXPECT_EQ(kinds(), (std::vector<RowKind>{RowKind::intro, RowKind::summary, RowKind::title, RowKind::empty, RowKind::statistics,
                                          RowKind::footer}));
    model.legacy = std::make_shared<const PlacesRangeLoaded>();
    EXPECT_EQ(ids(),
              (std::vector<std::string>{"top", "summary", "timeline", "empty", "statistics", "retained", "footer"}));
}

TEST_F(ActivityPageRowsTest, GroupsShowEightLanesUntilExpandedAndTheTrackersAlwaysShowAll) {
    struct Case {
        const char* name;
        int apps;
        int trackers;
        bool expand;
        int lanes;
        bool toggle;
    };
    const Case cases[] = {
        {"eight", 8, 0, false, 8, false},
        {"nine", 9, 0, false, 8, true},
        {"nine expanded", 9, 0, true, 9, true},
        {"twelve trackers", 0, 12, false, 12, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        page.expanded.reset();
        load(apps(test.apps), trackers(test.trackers));
        ASSERT_EQ(model.presentation.get()->groups().size(), 1u);
        const std::string key = onlyGroup();
        if (test.trackers > 0) {
            EXPECT_EQ(key, "trackers");
        }
        if (test.expand) page.toggle(key);
        std::vector<RowKind> expected{RowKind::intro, RowKind::summary, RowKind::title, RowKind::header};
        expected.insert(expected.end(), test.lanes, RowKind::lane);
        if (test.toggle) expected.push_back(RowKind::toggle);
        // The tracker lanes are no entry lanes: the timeline's `lanes` stays empty.
        if (test.apps == 0) expected.push_back(RowKind::empty);
        expected.insert(expected.end(), {RowKind::statistics, RowKind::footer});
        EXPECT_EQ(kinds(), expected);
        const std::vector<std::string> rowIDs = ids();
        EXPECT_EQ(rowIDs[3], "header|" + key);
        if (test.toggle) {
            EXPECT_EQ(rowIDs[4 + test.lanes], "toggle|" + key);
        }
    }
}

TEST_F(ActivityPageRowsTest, TheSummaryClosesWithTheDayRhythmThenThePatternsThenNothing) {
    EXPECT_EQ(Rules::summaryDetail(model), Rules::SummaryDetail::none);
    model.statistics = PlacesGlance::empty();
    EXPECT_EQ(Rules::summaryDetail(model), Rules::SummaryDetail::none);
    for (auto set :
         {+[](PlacesGlance& glance) { glance.totalActiveMinutes = 1; },
          +[](PlacesGlance& glance) { glance.changes = 1; }, +[](PlacesGlance& glance) { glance.attentionMinutes = 1; },
          +[](PlacesGlance& glance) { glance.agentMinutes = 1; }, +[](PlacesGlance& glance) { glance.prompts = 1; }}) {
        PlacesGlance glance;
        set(glance);
        model.statistics = glance;
        EXPECT_EQ(Rules::summaryDetail(model), Rules::SummaryDetail::patterns);
    }
    DayLanesLoaded detail;
    detail.stats = DayStats{};
    model.dayDetail = detail;
    // Stats without detail do not count.
    EXPECT_EQ(Rules::summaryDetail(model), Rules::SummaryDetail::patterns);
}

class ActivityRoutedLaneTest : public ActivityPageRowsTest {
protected:
    ActivityRoutedLaneTest() {
        std::vector<ActivityTimeline::Lane> lanes;
        lanes.push_back(fixtureLane(1, {60}, "folder|changes", "Notes"));
        lanes.back().isChanges = true;
        lanes.push_back(fixtureLane(1, {60}, "app|first", "Notes"));
        lanes.push_back(fixtureLane(1, {60}, "app|second", "Notes"));
        lanes.push_back(fixtureLane(1, {60}, "app|editor", "Editor"));
        load(std::move(lanes));
        model.range = testing::fixtureDay();
        DayLanes day;
        day.dayKey = "2026-01-01";
        day.attention.push_back(lane("attention|notes", "Notes", std::nullopt));
        day.attention.push_back(lane("attention|editor", "Editor \u00b7 main", "main"));
        DayLanes::HeatRow heat;
        heat.id = "changes|notes";
        heat.header.label = "Notes";
        day.changes.push_back(heat);
        DayLanesLoaded detail;
        detail.lanes = day;
        model.dayDetail = detail;
    }
    static DayLanes::Lane lane(std::string id, std::string label, std::optional<std::string> suffix) {
        DayLanes::Lane made;
        made.id = std::move(id);
        made.header.label = std::move(label);
        made.header.suffix = std::move(suffix);
        return made;
    }
    std::optional<std::string> routed(const std::string& row, const std::string& day = "2026-01-01") {
        navigator.showDay(day, row, at(2026, 1, 1), utc);
        return Rules::routedLane(navigator, model, utc);
    }

    Navigator navigator{MainWindowSection::activity};
};

TEST_F(ActivityRoutedLaneTest, ARowMatchesTheFirstLaneOfItsNameAndKindOnItsOwnDay) {
    EXPECT_EQ(routed("attention|notes"), "app|first");
    EXPECT_EQ(routed("changes|notes"), "folder|changes");
    // The header's suffix is no part of the lane's label.
    EXPECT_EQ(routed("attention|editor"), "app|editor");
    EXPECT_EQ(routed("attention|unknown"), std::nullopt);
    EXPECT_EQ(routed("attention|notes", "2026-01-02"), std::nullopt);
    navigator.showDay("2026-01-01", std::nullopt, at(2026, 1, 1), utc);
    EXPECT_EQ(Rules::routedLane(navigator, model, utc), std::nullopt);
}

TEST_F(ActivityRoutedLaneTest, TheFocusedTrackerIsFoundOnlyAmongTheTrackerLanes) {
    EXPECT_EQ(Rules::focusedLane(model), std::nullopt);
    model.focusedTracker = std::string("TRACKER-1");
    EXPECT_EQ(Rules::focusedLane(model), std::nullopt);
    load({}, trackers(2));
    EXPECT_EQ(Rules::focusedLane(model), "TRACKER-1");
    EXPECT_EQ(Rules::focusRequest(model).lanes, (std::vector<std::string>{"TRACKER-0", "TRACKER-1"}));
    model.focusedTracker = std::string("app|lane0");
    EXPECT_EQ(Rules::focusedLane(model), std::nullopt);
}

}  // namespace
}  // namespace morrowlake
