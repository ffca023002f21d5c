#include "App/UI/Activity/TimelineRows.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/UI/Activity/LaneDetailsCard.hpp"
#include "App/UI/Kit/AdaptiveGridLayout.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/TimelineLaneFixtures.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using testing::fixtureLane;
using testing::laneBinAt;
using RowKind = ActivityPageModel::PageRow::Kind;

std::vector<ActivityTimeline::Lane> appLanes(int count) {
    std::vector<ActivityTimeline::Lane> lanes;
    for (int index = 0; index < count; ++index)
        lanes.push_back(fixtureLane(24, {600 + index}, "app|app" + std::to_string(index), "App " + std::to_string(index)));
    return lanes;
}

class TimelineRowsTest : public testing::WidgetTest {
protected:
    // The model holds a rendered timeline of the lanes; the rows read it.
    void load(std::vector<ActivityTimeline::Lane> lanes, bool swimlanes) {
        timeline = testing::fixtureTimeline(std::move(lanes), swimlanes);
        model.timeline = timeline;
        model.presentation = std::make_shared<const ActivityTimelinePresentation>(timeline, testing::fixtureDay(), std::nullopt);
    }
    const ActivityTimelinePresentation& presentation() const { return *model.presentation.get(); }
    const ActivityTimelinePresentation::Group& group(const std::string& key) const {
        for (const auto& group : presentation().groups())
            if (group.key == key) return group;
        throw std::runtime_error("no group " + key);
    }
    // The page's rows of the timeline, in one window.
    std::vector<QWidget*> show() {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        std::vector<QWidget*> rows;
        for (const ActivityPageModel::PageRow& row : page.timelineRows(presentation())) {
            rows.push_back(ActivityTimelineRows::timelineRow(row, *timeline, presentation(), page, window.get()));
            layout->addWidget(rows.back());
        }
        window->resize(900, 600);
        window->show();
        testing::processWidgetEvents();
        return rows;
    }

    ActivityModel model{ActivityModel::Services{}};
    ActivityPageModel page{model};
    std::shared_ptr<ActivityTimeline> timeline;
    std::unique_ptr<QWidget> window;
};

TEST_F(TimelineRowsTest, EightLanesShowNoToggleNineToggleBetweenAllAndFewer) {
    load(appLanes(8), false);
    show();
    EXPECT_TRUE(window->findChildren<TimelineToggleRow*>().isEmpty());
    EXPECT_EQ(window->findChildren<TimelineLaneRow*>().size(), 8);

    load(appLanes(9), false);
    show();
    const auto toggles = window->findChildren<TimelineToggleRow*>();
    ASSERT_EQ(toggles.size(), 1);
    QAbstractButton* button = toggles.front()->button();
    EXPECT_EQ(button->text(), "Show all 9 lanes");
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(button);
    EXPECT_EQ(spoken->text(QAccessible::Name), "Show all 9 apps lanes");
    EXPECT_EQ(spoken->text(QAccessible::Value), "Collapsed");
    EXPECT_EQ(window->findChildren<TimelineLaneRow*>().size(), 8);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(page.isExpanded("app"));
    EXPECT_EQ(button->text(), "Show fewer");
    EXPECT_EQ(spoken->text(QAccessible::Name), "Show fewer apps lanes");
    EXPECT_EQ(spoken->text(QAccessible::Value), "Expanded");
    show();  // the page lists the rows again
    EXPECT_EQ(window->findChildren<TimelineLaneRow*>().size(), 9);
    EXPECT_EQ(window->findChildren<TimelineToggleRow*>().size(), 1);

    EXPECT_EQ(TimelineToggleRow::texts(group("app"), false),
              (TimelineToggleRow::Texts{"Show all 9 lanes", "Show all 9 apps lanes", "Collapsed"}));
}

TEST_F(TimelineRowsTest, TheHeaderCountsEveryLaneAndOnlyAHeatMapHasALegend) {
    load(appLanes(20), false);
    show();
    const auto headers = window->findChildren<TimelineGroupHeader*>();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers.front()->countLabel()->text(), "20");
    ASSERT_TRUE(headers.front()->legend());
    const auto legendTexts = headers.front()->legend()->findChildren<QLabel*>();
    ASSERT_EQ(legendTexts.size(), 2);
    EXPECT_EQ(legendTexts.front()->text(), "Less");
    EXPECT_EQ(legendTexts.back()->text(), "More");
    EXPECT_TRUE(headers.front()->findChild<TimelineAxisStrip*>());

    load(appLanes(2), true);
    show();
    EXPECT_FALSE(window->findChildren<TimelineGroupHeader*>().front()->legend());
}

TEST_F(TimelineRowsTest, AChangesLaneIsNeverDrawnAsSwimlanes) {
    ActivityTimeline::Lane changes = fixtureLane(24, {}, "changes|folder|/home/ada/src", "src", TrackerEntry::Kind::folder);
    changes.isChanges = true;
    changes.cells[3].totals.changes = 12;
    changes.totals.changes = 12;
    load({fixtureLane(24, {600}), changes}, true);
    show();
    int checked = 0;
    for (TimelineLaneRow* row : window->findChildren<TimelineLaneRow*>()) {
        SCOPED_TRACE(row->laneID());
        EXPECT_EQ(row->chart()->inputs().swimlane, row->laneID() != changes.id);
        ++checked;
    }
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(TimelineLaneLine::symbol(changes), "doc.badge.gearshape");
}

TEST_F(TimelineRowsTest, SelectingTintsTheLaneAndOpensItsCardAndAnotherLaneTakesBoth) {
    load(appLanes(3), true);
    show();
    const QList<TimelineLaneRow*> found = window->findChildren<TimelineLaneRow*>();
    const std::vector<TimelineLaneRow*> rows(found.begin(), found.end());
    ASSERT_EQ(rows.size(), 3u);
    for (TimelineLaneRow* row : rows) EXPECT_FALSE(row->card());

    // A click on the second cell of the first lane's chart.
    TimelineLaneChart* chart = rows[0]->chart();
    const QRectF cell = chart->geometry().cell(1);
    QTest::mouseClick(chart, Qt::LeftButton, {}, cell.center().toPoint());
    ASSERT_TRUE(page.selection.get());
    EXPECT_EQ(page.selection.get()->bin, laneBinAt(1).start);
    EXPECT_TRUE(rows[0]->isTinted());
    ASSERT_TRUE(rows[0]->card());
    EXPECT_EQ(rows[0]->card()->objectName(), "activity-details");
    EXPECT_EQ(rows[0]->card()->content().span, presentation().intervals().at(laneBinAt(1).start));
    EXPECT_EQ(chart->inputs().selectedBin, laneBinAt(1).start);

    // The second lane's label selects it whole.
    QTest::mouseClick(rows[1]->labelButton(), Qt::LeftButton);
    testing::processWidgetEvents();
    EXPECT_FALSE(rows[0]->isTinted());
    EXPECT_FALSE(rows[0]->card());
    EXPECT_EQ(chart->inputs().selectedBin, std::nullopt);
    EXPECT_TRUE(rows[1]->isTinted());
    ASSERT_TRUE(rows[1]->card());
    EXPECT_EQ(rows[1]->card()->content().span, presentation().period());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rows[1]->labelButton())->text(QAccessible::Name), "Details for App 1");

    // Its close button ends the selection.
    QTest::mouseClick(rows[1]->card()->closeButton(), Qt::LeftButton);
    testing::processWidgetEvents();
    EXPECT_FALSE(page.selection.get());
    EXPECT_FALSE(rows[1]->card());
}

TEST_F(TimelineRowsTest, ATrackersCardOpensItsEntriesOnRequestAndAnotherLanesCardListsThemAtOnce) {
    ActivityTimeline::Lane tracker = fixtureLane(24, {600}, "2B4C0D6E-1F20-4A5B-8C9D-0E1F2A3B4C5D", "Writing", std::nullopt);
    tracker.entries = {TrackerEntry(TrackerEntry::Kind::app, "org.gnu.emacs", "Emacs"),
                       TrackerEntry(TrackerEntry::Kind::folder, "/home/ada/notes", "/home/ada/notes")};
    load({fixtureLane(24, {600})}, true);
    page.select(tracker, std::nullopt);
    std::unique_ptr<LaneDetailsCard> card(ActivityTimelineRows::details(tracker, *timeline, page));
    card->resize(600, card->sizeHint().height());
    card->show();
    testing::processWidgetEvents();
    EXPECT_EQ(card->objectName(), "activity-details");
    EXPECT_EQ(card->closeButton()->accessibleName(), "Close activity details");
    ASSERT_TRUE(card->disclosure());
    EXPECT_EQ(card->disclosure()->text(), "Includes 2 lanes");
    EXPECT_FALSE(card->entryList()->isVisible());  // closed at first
    QTest::mouseClick(card->disclosure(), Qt::LeftButton);
    EXPECT_TRUE(card->entryList()->isVisible());
    QStringList shown;
    for (QLabel* label : card->findChildren<QLabel*>()) shown << label->text();
    EXPECT_TRUE(shown.contains("Emacs · org.gnu.emacs"));
    EXPECT_TRUE(shown.contains("/home/ada/notes"));
    EXPECT_TRUE(shown.contains(LaneDetailsContent::trackerNote));
    QTest::mouseClick(card->disclosure(), Qt::LeftButton);  // closed again
    EXPECT_FALSE(card->entryList()->isVisible());

    const ActivityTimeline::Lane& app = timeline->lanes.front();
    page.select(app, std::nullopt);
    std::unique_ptr<LaneDetailsCard> plain(ActivityTimelineRows::details(app, *timeline, page));
    plain->show();
    testing::processWidgetEvents();
    EXPECT_FALSE(plain->disclosure());
    EXPECT_TRUE(plain->entryList()->isVisible());
}

TEST(LaneDetailsCardTest, TheFiguresTakeAsManyColumnsOfAtLeast130PointsAsTheWidthHolds) {
    struct Case {
        int width;
        int columns;
        int columnWidth;
    };
    for (const Case& c : {Case{100, 1, 100}, Case{130, 1, 130}, Case{267, 1, 267}, Case{268, 2, 130},
                          Case{568, 4, 136}, Case{0, 1, 0}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(AdaptiveGridLayout::columns(c.width, LaneDetailsCard::figureColumn, LaneDetailsCard::figureSpacing),
                  c.columns);
        EXPECT_EQ(AdaptiveGridLayout::columnWidth(c.width, LaneDetailsCard::figureColumn, LaneDetailsCard::figureSpacing),
                  c.columnWidth);
    }
}

TEST_F(TimelineRowsTest, ALaneWithoutWordingShowsAnEmptyTotalAndNoHoverTexts) {
    load(appLanes(1), false);
    // A lane the presentation does not know, drawn in the same page.
    const ActivityTimeline::Lane stranger = fixtureLane(24, {60}, "app|unknown", "Unknown");
    TimelineLaneRow row(stranger, *timeline, presentation(), 1, page);
    EXPECT_EQ(row.totalLabel()->text(), "");
    EXPECT_EQ(HoverDetailsTarget::of(row.labelButton())->text(), "");
    EXPECT_EQ(HoverDetailsTarget::of(row.totalLabel())->text(), "");
    EXPECT_FALSE(row.chart()->inputs().formatted);

    const ActivityTimeline::Lane& known = timeline->lanes.front();
    TimelineLaneRow shown(known, *timeline, presentation(), 1, page);
    const ActivityTimelinePresentation::Lane& texts = presentation().lanes().at(known.id);
    EXPECT_EQ(shown.totalLabel()->text().toStdString(), texts.total);
    ASSERT_TRUE(shown.chart()->inputs().formatted);
    EXPECT_EQ(shown.chart()->inputs().formatted->cells, presentation().cells(known.id));
}

TEST_F(TimelineRowsTest, TheLaneIconFollowsTheLanesKindAndEntries) {
    ActivityTimeline::Lane tracker = fixtureLane(1, {}, "TRACKER", "Writing", std::nullopt);
    EXPECT_EQ(TimelineLaneLine::symbol(tracker), "square.stack");
    ActivityTimeline::Lane screen = fixtureLane(1, {}, "presence|passive", "Screen kept on", TrackerEntry::Kind::presence);
    screen.entries = {TrackerEntry(TrackerEntry::Kind::presence, "passive", "Screen kept on")};
    EXPECT_EQ(TimelineLaneLine::symbol(screen), "play.rectangle");
    screen.entries.push_back(TrackerEntry(TrackerEntry::Kind::presence, "active", "At your computer"));
    EXPECT_EQ(TimelineLaneLine::symbol(screen), "person");
}

TEST_F(TimelineRowsTest, AxisTicksStartAtTheirColumnAndRunToTheStripsEnd) {
    TimelineAxis none;
    EXPECT_TRUE(TimelineAxisStrip::labels(none, 400).empty());
    EXPECT_EQ(TimelineAxisStrip::columnWidth(none, 400), 400);
    TimelineAxis one;
    one.marks = {{"Jan", true, 0}};
    EXPECT_EQ(TimelineAxisStrip::labels(one, 400),
              (std::vector<TimelineAxisStrip::Label>{{QRectF(0, 0, 400, 16), "Jan", true}}));
    load(appLanes(1), false);
    const TimelineAxis& day = presentation().axis();
    ASSERT_GE(day.marks.size(), 2u);
    const qreal column = 480.0 / static_cast<qreal>(day.marks.size());
    for (const TimelineAxisStrip::Label& label : TimelineAxisStrip::labels(day, 480)) {
        SCOPED_TRACE(label.text.toStdString());
        EXPECT_NEAR(std::fmod(label.frame.left(), column), 0, 1e-9);
        EXPECT_DOUBLE_EQ(label.frame.right(), 480);
    }
}

TEST_F(TimelineRowsTest, TheAxisLineMatchesItsGoldenImage) {
    load(appLanes(1), false);
    for (bool dark : {false, true}) {
        Appearance::set(dark ? Appearance::Choice::dark : Appearance::Choice::light);
        std::unique_ptr<QWidget> line(ActivityTimelineRows::axis(presentation().axis(), page));
        line->resize(760, 16);
        line->show();
        testing::processWidgetEvents();
        testing::expectMatchesGoldenImage(testing::renderWidget(*line), __FILE__,
                                          std::string("TimelineAxis-") + (dark ? "dark" : "light"));
    }
}

TEST_F(TimelineRowsTest, ThePageHeaderNamesThePeriodItsDatesTheLoadingAndTheMode) {
    Navigator navigator(MainWindowSection::activity);
    const Calendar utc = Calendar::inTimeZone("UTC");
    const Instant now = std::chrono::system_clock::from_time_t(testing::laneOrigin + 12 * 3600);
    navigator.period = HistoryRange(HistoryRangePreset::last7Days);
    ActivityPageHeader::Texts texts = ActivityPageHeader::texts(navigator, model, now, utc);
    EXPECT_EQ(texts.title, "Last 7 days");
    EXPECT_EQ(texts.date.toStdString(),
              HistoryRange(HistoryRangePreset::last7Days).resolve(now, std::nullopt, utc).dateRangeTitle(utc));
    EXPECT_FALSE(texts.mode);

    navigator.period = HistoryRange(HistoryRangePreset::custom, "2026-01-01", "2026-01-01");
    load(appLanes(1), true);
    model.isLoading = true;
    texts = ActivityPageHeader::texts(navigator, model, now, utc);
    EXPECT_EQ(texts.title, "Your activity");
    EXPECT_EQ(texts.date.toStdString(), presentation().period());
    EXPECT_TRUE(texts.isLoading);
    EXPECT_EQ(texts.mode, "Timeline");
    EXPECT_EQ(texts.modeSymbol, "chart.bar.xaxis");
    load(appLanes(1), false);
    EXPECT_EQ(ActivityPageHeader::texts(navigator, model, now, utc).mode, "Heatmap");

    // The widget follows the model.
    ActivityPageHeader header(navigator, model);
    EXPECT_EQ(header.shown().mode, "Heatmap");
    model.isLoading = false;
    EXPECT_FALSE(header.shown().isLoading);
}

}  // namespace
}  // namespace morrowlake
