#include "App/Features/Activity/ActivityPageModel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Features/Activity/ActivityModel.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TimelineLaneFixtures.hpp"

namespace morrowlake {
namespace {

using testing::fixtureLane;
using RowKind = ActivityPageModel::PageRow::Kind;

class ActivityPageModelTest : public ::testing::Test {
protected:
    ActivityPageModelTest() {
        testing::qtApplication();
        QObject::connect(&page, &ActivityPageModel::changed,
                         [this](ActivityPageModel::Field field) { changes.push_back(field); });
    }

    ActivityModel model{ActivityModel::Services{}};
    ActivityPageModel page{model};
    std::vector<ActivityPageModel::Field> changes;
};

TEST_F(ActivityPageModelTest, SelectingKeepsTheFocusOfTheTrackersOwnLaneAndEndsAnyOther) {
    const ActivityTimeline::Lane tracker = fixtureLane(2, {}, "2B4C0D6E-1F20-4A5B-8C9D-0E1F2A3B4C5D", "Writing", std::nullopt);
    const ActivityTimeline::Lane other = fixtureLane(2);
    model.focusedTracker = tracker.id;
    const int revision = model.focusRevision;

    page.select(tracker, std::nullopt);
    EXPECT_EQ(page.selection.get(), (ActivityPageModel::Selection{tracker.id, std::nullopt}));
    EXPECT_EQ(model.focusedTracker.get(), tracker.id);
    EXPECT_EQ(model.focusRevision, revision);

    page.select(other, 42);
    EXPECT_EQ(page.selection.get(), (ActivityPageModel::Selection{other.id, 42}));
    EXPECT_FALSE(model.focusedTracker.get());
    EXPECT_EQ(model.focusRevision, revision + 1);
    // With nothing focused the revision still moves; the page's focus handling finds nothing.
    page.select(other, 42);
    EXPECT_EQ(model.focusRevision, revision + 2);
    // Never a toggle: the same bin again stays selected, the label turns a bin into the lane.
    EXPECT_EQ(page.selectedBin(other), 42);
    page.select(other, std::nullopt);
    EXPECT_TRUE(page.isSelected(other));
    EXPECT_EQ(page.selectedBin(other), std::nullopt);
    EXPECT_EQ(page.selectedBin(tracker), std::nullopt);
    EXPECT_FALSE(page.isSelected(tracker));
}

TEST_F(ActivityPageModelTest, CloseAndEscapeClearTheSelectionAndTheFocusAndEscapeAloneIsNotHandled) {
    const ActivityTimeline::Lane lane = fixtureLane(2);
    page.select(lane, 7);
    model.focusedTracker = std::string("A");
    const int revision = model.focusRevision;
    page.clearSelection();
    EXPECT_FALSE(page.selection.get());
    EXPECT_FALSE(model.focusedTracker.get());
    EXPECT_EQ(model.focusRevision, revision + 1);

    EXPECT_FALSE(page.handleEscape());
    EXPECT_EQ(model.focusRevision, revision + 1);
    page.select(lane, 7);
    EXPECT_TRUE(page.handleEscape());
    EXPECT_FALSE(page.selection.get());
}

TEST_F(ActivityPageModelTest, GroupsOfMoreThanEightLanesCollapseWithAToggleExceptTheTrackers) {
    std::vector<ActivityTimeline::Lane> lanes;
    for (int index = 0; index < 20; ++index)
        lanes.push_back(fixtureLane(1, {60}, "app|lane" + std::to_string(index), "Lane " + std::to_string(index)));
    std::vector<ActivityTimeline::Lane> trackers;
    for (int index = 0; index < 9; ++index)
        trackers.push_back(fixtureLane(1, {60}, "TRACKER-" + std::to_string(index), "Tracker", std::nullopt));
    auto timeline = testing::fixtureTimeline(lanes, false, trackers);
    const ActivityTimelinePresentation presentation(timeline, testing::fixtureDay(), std::nullopt);

    struct Shape {
        std::string key;
        std::size_t lanes;
    };
    std::vector<Shape> groups;
    for (const auto& group : presentation.groups()) groups.push_back({group.key, group.lanes.size()});
    ASSERT_FALSE(groups.empty());

    const auto rowsOf = [&](const std::string& key) {
        std::vector<RowKind> kinds;
        bool inside = false;
        for (const ActivityPageModel::PageRow& row : page.timelineRows(presentation)) {
            if (row.kind == RowKind::header) inside = row.group->key == key;
            if (inside) kinds.push_back(row.kind);
        }
        return kinds;
    };
    const auto count = [](const std::vector<RowKind>& kinds, RowKind kind) { return std::count(kinds.begin(), kinds.end(), kind); };
    for (const Shape& group : groups) {
        SCOPED_TRACE(group.key);
        const std::vector<RowKind> rows = rowsOf(group.key);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), RowKind::header);
        const bool isTrackers = group.key == ActivityPageModel::trackersGroupKey;
        const bool collapses = !isTrackers && group.lanes > 8;
        EXPECT_EQ(count(rows, RowKind::lane), collapses ? 8 : static_cast<long>(group.lanes));
        EXPECT_EQ(count(rows, RowKind::toggle), collapses ? 1 : 0);
        if (collapses) {
            EXPECT_EQ(rows.back(), RowKind::toggle);
            page.toggle(group.key);
            EXPECT_EQ(count(rowsOf(group.key), RowKind::lane), static_cast<long>(group.lanes));
            EXPECT_EQ(count(rowsOf(group.key), RowKind::toggle), 1);  // to collapse again
            page.toggle(group.key);
            EXPECT_EQ(count(rowsOf(group.key), RowKind::lane), 8);
        }
    }
    EXPECT_EQ(changes, std::vector<ActivityPageModel::Field>(changes.size(), ActivityPageModel::Field::expanded));

    // Row identities.
    const std::vector<ActivityPageModel::PageRow> rows = page.timelineRows(presentation);
    EXPECT_EQ(rows.front().id(), "header|" + rows.front().group->key);
    EXPECT_EQ(rows[1].id(), rows[1].lane->id);
    EXPECT_EQ(rows[1].peak, rows.front().group->peak);
    EXPECT_EQ((ActivityPageModel::PageRow{RowKind::title}).id(), "timeline");
    EXPECT_EQ((ActivityPageModel::PageRow{RowKind::intro}).id(), "top");
}

TEST_F(ActivityPageModelTest, TheIntervalLabelIsThePresentationsTextOfTheBin) {
    const ActivityTimeline::Lane lane = fixtureLane(24, {600});
    TimelineScale::Bin bin = testing::laneBinAt(3);
    EXPECT_EQ(page.intervalLabel(bin), "");  // no presentation yet
    auto timeline = testing::fixtureTimeline({lane}, true);
    model.presentation = std::make_shared<const ActivityTimelinePresentation>(timeline, testing::fixtureDay(), std::nullopt);
    EXPECT_EQ(page.intervalLabel(bin), model.presentation.get()->intervals().at(bin.start));
    EXPECT_FALSE(page.intervalLabel(bin).empty());
    bin.start += 1;
    EXPECT_EQ(page.intervalLabel(bin), "");
}

}  // namespace
}  // namespace morrowlake
