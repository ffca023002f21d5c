#include "App/Features/Activity/LaneDetailsContent.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/Activity/ActivityPageModel.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TimelineLaneFixtures.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

using testing::fixtureLane;
using testing::laneBinAt;
using Figure = LaneDetailsContent::Figure;

const Locale english{"en_US"};

// A lane of 24 cells; the third (02:00 to 03:00) has 25 minutes of focus in two
// intervals, one agent minute and 3 file changes.
ActivityTimeline::Lane lane() {
    ActivityTimeline::Lane made = fixtureLane(24, {0, 0, 1500});
    ActivityTimeline::Cell& cell = made.cells[2];
    const TimelineScale::Bin bin = laneBinAt(2);
    cell.intervals = {{bin.start + 60, bin.start + 960}, {bin.start + 1200, bin.start + 1800}};
    cell.totals.agent = 60;
    cell.totals.changes = 3;
    made.totals.agent = 60;
    made.totals.changes = 3;
    made.totals.passive = 120;
    return made;
}

TEST(LaneDetailsContentTest, TheCardOfALaneOrOneOfItsBins) {
    struct Case {
        const char* name;
        std::function<void(ActivityTimeline::Lane&)> change;
        std::optional<int64_t> bin;
        bool swimlanes;
        std::function<void(const LaneDetailsContent&)> check;
    };
    const Case cases[] = {
        {"the whole lane", nullptr, std::nullopt, true,
         [](const LaneDetailsContent& content) {
             EXPECT_EQ(content.title, "Emacs");
             EXPECT_EQ(content.span, "Thursday, 1 January 2026");
             EXPECT_FALSE(content.historyNote);
             EXPECT_EQ(content.figures, (std::vector<Figure>{{"Total 25 m", true}, {"Focus 25 m", false},
                                                             {"Agents 1 m", false}, {"Screen kept on 2 m", false}}));
             EXPECT_EQ(content.fileChanges, "3 file changes");
             EXPECT_FALSE(content.intervals);
             EXPECT_FALSE(content.includesTitle);
             // An entry whose label differs from its value shows both.
             EXPECT_EQ(content.entries, (std::vector<LaneDetailsContent::Entry>{{"Emacs · org.gnu.emacs", "app"}}));
         }},
        {"a bin of a swimlane period", nullptr, laneBinAt(2).start, true,
         [](const LaneDetailsContent& content) {
             EXPECT_EQ(content.span, "02:00–03:00");
             EXPECT_FALSE(content.historyNote);
             EXPECT_EQ(content.figures,
                       (std::vector<Figure>{{"Total 25 m", true}, {"Focus 25 m", false}, {"Agents 1 m", false}}));
             EXPECT_EQ(content.intervals, "02:01–02:16  ·  02:20–02:30");
         }},
        {"a bin that matches no cell", nullptr, laneBinAt(2).start + 1, true,
         [](const LaneDetailsContent& content) {
             EXPECT_EQ(content.span, "Thursday, 1 January 2026");
             EXPECT_EQ(content.figures.front(), (Figure{"Total 25 m", true}));
             EXPECT_FALSE(content.intervals);
         }},
        {"a bin of a heat map lists no intervals", nullptr, laneBinAt(2).start, false,
         [](const LaneDetailsContent& content) { EXPECT_FALSE(content.intervals); }},
        {"a lane of zero seconds", [](ActivityTimeline::Lane& lane) { lane.totals = {}; }, std::nullopt, true,
         [](const LaneDetailsContent& content) {
             EXPECT_EQ(content.figures, (std::vector<Figure>{{"Total —", true}}));
             EXPECT_FALSE(content.fileChanges);
         }},
        {"a changes lane counts changes and has no changes line",
         [](ActivityTimeline::Lane& lane) {
             lane.isChanges = true;
             lane.totals = {};
             lane.totals.changes = 1204;
         },
         std::nullopt, true,
         [](const LaneDetailsContent& content) {
             EXPECT_EQ(content.figures, (std::vector<Figure>{{"Total 1,204", true}}));
             EXPECT_FALSE(content.fileChanges);
         }},
        {"one change", [](ActivityTimeline::Lane& lane) { lane.totals.changes = 1; }, std::nullopt, true,
         [](const LaneDetailsContent& content) { EXPECT_EQ(content.fileChanges, "1 file change"); }},
        {"a tracker's lane of one entry",
         [](ActivityTimeline::Lane& lane) {
             lane.kind.reset();
             lane.entries = {TrackerEntry(TrackerEntry::Kind::folder, "/home/ada/notes", "/home/ada/notes")};
         },
         std::nullopt, true,
         [](const LaneDetailsContent& content) {
             EXPECT_EQ(content.includesTitle, "Includes 1 lane");
             // Label and value alike: listed once.
             EXPECT_EQ(content.entries, (std::vector<LaneDetailsContent::Entry>{{"/home/ada/notes", "folder"}}));
         }},
        {"history for 3 of 7 days",
         [](ActivityTimeline::Lane& lane) {
             lane.cells[2].historyDays = 3;
             lane.cells[2].days = 7;
         },
         laneBinAt(2).start, true,
         [](const LaneDetailsContent& content) {
             EXPECT_EQ(content.historyNote, "Detailed history for 3 of 7 days; the rest is not counted.");
         }},
        {"history for 7 of 7 days",
         [](ActivityTimeline::Lane& lane) {
             lane.cells[2].historyDays = 7;
             lane.cells[2].days = 7;
         },
         laneBinAt(2).start, true, [](const LaneDetailsContent& content) { EXPECT_FALSE(content.historyNote); }},
        {"no history",
         [](ActivityTimeline::Lane& lane) {
             lane.cells[2].hasHistory = false;
             lane.cells[2].historyDays = 0;
         },
         laneBinAt(2).start, true,
         [](const LaneDetailsContent& content) {
             EXPECT_EQ(content.historyNote,
                       "No detailed history for this time period. Missing history is not zero activity.");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityTimeline::Lane made = lane();
        if (c.change) c.change(made);
        const ActivityTimeline::Cell* cell = LaneDetailsContent::cell(made, c.bin);
        const std::string label = cell ? "02:00–03:00" : "";
        c.check(LaneDetailsContent::make(made, cell, "Thursday, 1 January 2026", label, c.swimlanes, utc, english));
    }
}

TEST(LaneDetailsContentTest, ThePageGivesTheSelectedCellThePeriodAndTheBinsLabel) {
    testing::qtApplication();
    ActivityModel model{ActivityModel::Services{}};
    ActivityPageModel page(model);
    const ActivityTimeline::Lane made = lane();
    auto timeline = testing::fixtureTimeline({made}, true);
    model.presentation = std::make_shared<const ActivityTimelinePresentation>(timeline, testing::fixtureDay(), std::nullopt);
    const ActivityTimelinePresentation& presentation = *model.presentation.get();

    page.select(made, std::nullopt);
    LaneDetailsContent whole = LaneDetailsContent::make(made, *timeline, page, utc, english);
    EXPECT_EQ(whole.span, presentation.period());
    EXPECT_FALSE(whole.intervals);

    page.select(made, laneBinAt(2).start);
    LaneDetailsContent bin = LaneDetailsContent::make(made, *timeline, page, utc, english);
    EXPECT_EQ(bin.span, presentation.intervals().at(laneBinAt(2).start));
    EXPECT_TRUE(bin.intervals);

    // Another lane's selection: the card of this lane is the whole lane.
    page.select(fixtureLane(1, {}, "app|other"), laneBinAt(2).start);
    EXPECT_EQ(LaneDetailsContent::make(made, *timeline, page, utc, english), whole);
}

}  // namespace
}  // namespace morrowlake
