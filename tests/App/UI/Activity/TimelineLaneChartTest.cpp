#include "App/UI/Activity/TimelineLaneChart.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <vector>

#include "App/UI/Design/Theme.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/TimelineLaneFixtures.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using testing::fixtureLane;
using testing::laneBinAt;
using Inputs = TimelineLaneChart::Inputs;
using KeyResult = TimelineLaneChart::KeyResult;

TEST(TimelineLaneGeometryTest, HitsFallOnCellsOnlyAndBarsStayInsideTheirCell) {
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    // W and n give cells of w = (W − 3(n − 1)) / n, 3 points apart.
    struct Hit {
        qreal width;
        std::size_t count;
        qreal x;
        std::optional<std::size_t> index;
    };
    const Hit hits[] = {
        {147, 4, 0, 0},        {147, 4, 34.4, 0},     // w = 34.5
        {147, 4, 34.5, std::nullopt},                  // in the gap after the first cell
        {147, 4, 37.4, std::nullopt},
        {147, 4, 37.5, 1},     {147, 4, 146.9, 3},
        {147, 4, -1, std::nullopt},                    // left of the row
        {147, 4, nan, std::nullopt},                   // no position
        {147, 4, 147, std::nullopt},                   // at W
        {147, 4, 500, std::nullopt},                   // past it
        {5, 4, 1, std::nullopt},                       // no room for cells: w < 0
        {100, 1, 99.5, 0},     {100, 0, 10, std::nullopt},
    };
    for (const Hit& hit : hits) {
        SCOPED_TRACE(::testing::Message() << "W " << hit.width << " n " << hit.count << " x " << hit.x);
        EXPECT_EQ((TimelineLaneGeometry{hit.count, hit.width}.index(hit.x)), hit.index);
    }

    // Bars in an hour's bin of cells 34.5 wide (W 147, n 4), in the second cell (x 37.5).
    const TimelineLaneGeometry geometry{4, 147};
    const TimelineScale::Bin bin = laneBinAt(1);
    const qreal cellX = 37.5;
    const qreal w = 34.5;
    struct Bar {
        const char* name;
        int64_t from;  // seconds into the bin
        int64_t to;
        std::optional<QRectF> rect;
    };
    const Bar bars[] = {
        {"the first half", 0, 1800, QRectF(cellX, 6, w / 2, 16)},
        {"one second still draws 2 points", 1200, 1201, QRectF(cellX + w / 3, 6, 2, 16)},
        // Starts about 1 point before the edge: drawn from 2 points before it, as wide as the room.
        {"in the cell's last 2 points", 3600 - 106, 3600, QRectF(cellX + w - 2, 6, w - w * 3494 / 3600, 16)},
        {"starting at the bin's end", 3600, 3600, std::nullopt},
    };
    for (const Bar& bar : bars) {
        SCOPED_TRACE(bar.name);
        const std::optional<QRectF> drawn = geometry.bar(1, bin, {bin.start + bar.from, bin.start + bar.to});
        ASSERT_EQ(drawn.has_value(), bar.rect.has_value());
        if (!drawn) continue;
        EXPECT_NEAR(drawn->left(), bar.rect->left(), 1e-9);
        EXPECT_NEAR(drawn->width(), bar.rect->width(), 1e-9);
        EXPECT_EQ(drawn->top(), 6);
        EXPECT_EQ(drawn->height(), 16);
        EXPECT_LE(drawn->right(), cellX + w + 1e-9);
    }
    // A bin that ends where it starts has no scale: no bar rather than one at NaN.
    EXPECT_FALSE(geometry.bar(1, {bin.start, bin.start}, {bin.start, bin.start + 60}));
    EXPECT_FALSE(geometry.bar(1, {bin.end, bin.start}, {bin.start, bin.start + 60}));
    // With no room for cells a bar is still at most 0 wide: nothing.
    EXPECT_FALSE((TimelineLaneGeometry{4, 5}.bar(0, bin, {bin.start, bin.end})));
}

class TimelineLaneChartTest : public testing::WidgetTest {
protected:
    Inputs inputs(std::size_t count, bool swimlane = false) {
        Inputs made;
        made.lane = fixtureLane(count, {1800, 900, 300});
        made.swimlane = swimlane;
        made.peak = 1800;
        made.select = [this](int64_t bin) { picks.push_back(bin); };
        return made;
    }
    static TimelineLaneChart::Formatted formatted(const ActivityTimeline::Lane& lane) {
        TimelineLaneChart::Formatted texts{{"30 m", "Emacs\nLane details"}, {}};
        for (const ActivityTimeline::Cell& cell : lane.cells)
            texts.cells[cell.bin.start] = {"Emacs, bin " + std::to_string(cell.bin.start), "Cell " + std::to_string(cell.bin.start)};
        return texts;
    }
    // A chart in a parent that records every key it is passed.
    TimelineLaneChart& shown(Inputs made) {
        parent = std::make_unique<KeyRecorder>();
        auto* layout = new QVBoxLayout(parent.get());
        chart = new TimelineLaneChart(std::move(made), parent.get());
        layout->addWidget(chart);
        parent->resize(300, 40);
        parent->show();
        testing::processWidgetEvents();
        return *chart;
    }

    struct KeyRecorder : QWidget {
        std::vector<int> keys;
        void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
    };

    std::vector<int64_t> picks;
    std::unique_ptr<KeyRecorder> parent;
    TimelineLaneChart* chart = nullptr;
};

TEST_F(TimelineLaneChartTest, WithoutCellsTheFourKeysAreIgnoredAndEscapeReachesTheParent) {
    TimelineLaneChart& lane = shown(inputs(0));
    lane.setFocus();
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape})
        QTest::keyClick(&lane, key);
    EXPECT_EQ(parent->keys, (std::vector<int>{Qt::Key_Left, Qt::Key_Right, Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}));
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(lane.moveKeyboardBin(1), KeyResult::ignored);
    EXPECT_EQ(lane.activateKeyboardBin(), KeyResult::ignored);
    // A click selects nothing and takes no focus.
    QTest::mouseClick(&lane, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&lane)->childCount(), 0);
}

TEST_F(TimelineLaneChartTest, ArrowsStepAndClampSelectingAgainAtEitherEndAndEscapeStillPasses) {
    TimelineLaneChart& lane = shown(inputs(3));
    lane.setFocus();
    QTest::keyClick(&lane, Qt::Key_Left);  // at the first cell: the same bin again
    QTest::keyClick(&lane, Qt::Key_Right);
    QTest::keyClick(&lane, Qt::Key_Right);
    QTest::keyClick(&lane, Qt::Key_Right);  // at the last cell: the same bin again
    QTest::keyClick(&lane, Qt::Key_Return);
    QTest::keyClick(&lane, Qt::Key_Space);
    QTest::keyClick(&lane, Qt::Key_Escape);
    const int64_t a = laneBinAt(0).start, b = laneBinAt(1).start, c = laneBinAt(2).start;
    EXPECT_EQ(picks, (std::vector<int64_t>{a, b, c, c, c, c}));
    EXPECT_EQ(parent->keys, std::vector<int>{Qt::Key_Escape});
    EXPECT_EQ(lane.keyboardIndex(), 2u);
}

TEST_F(TimelineLaneChartTest, KeyboardIndexFollowsTheSelectedBinAndFallsBackToTheFirstCell) {
    Inputs made = inputs(4);
    made.selectedBin = laneBinAt(2).start;
    TimelineLaneChart& lane = shown(made);
    EXPECT_EQ(lane.keyboardIndex(), 2u);  // on first show
    lane.setSelectedBin(laneBinAt(3).start);
    EXPECT_EQ(lane.keyboardIndex(), 3u);
    lane.setSelectedBin(laneBinAt(40).start);  // not in the lane
    EXPECT_EQ(lane.keyboardIndex(), 0u);
    lane.setSelectedBin(laneBinAt(1).start);
    lane.setSelectedBin(std::nullopt);
    EXPECT_EQ(lane.keyboardIndex(), 0u);
    EXPECT_EQ(TimelineLaneChart::followingIndex(made.lane, laneBinAt(3).start), 3u);
    EXPECT_EQ(TimelineLaneChart::followingIndex(made.lane, laneBinAt(3).start + 1), 0u);
}

TEST_F(TimelineLaneChartTest, AStaleIndexBeyondTheEndClampsForReturnAndArrows) {
    TimelineLaneChart& lane = shown(inputs(6));
    lane.setSelectedBin(laneBinAt(5).start);
    ASSERT_EQ(lane.keyboardIndex(), 5u);
    // A new render gives the lane two cells under the same selection: the index stays.
    Inputs two = inputs(2);
    two.selectedBin = laneBinAt(5).start;
    lane.setInputs(two);
    EXPECT_EQ(lane.keyboardIndex(), 5u);
    EXPECT_EQ(lane.activateKeyboardBin(), KeyResult::handled);
    EXPECT_EQ(picks.back(), laneBinAt(1).start);  // Return picks the last cell
    EXPECT_EQ(lane.moveKeyboardBin(-1), KeyResult::handled);  // 5 − 1 clamps to the last cell
    EXPECT_EQ(picks.back(), laneBinAt(1).start);
    EXPECT_EQ(lane.keyboardIndex(), 1u);
}

TEST_F(TimelineLaneChartTest, AClickOnACellFocusesAndSelectsItAndAGapClickDoesNothing) {
    TimelineLaneChart& lane = shown(inputs(4));
    const TimelineLaneGeometry geometry = lane.geometry();
    const QRectF second = geometry.cell(1);
    QTest::mouseClick(&lane, Qt::LeftButton, {}, QPoint(static_cast<int>(second.left()) + 2, 10));
    EXPECT_EQ(picks, std::vector<int64_t>{laneBinAt(1).start});
    EXPECT_TRUE(lane.hasKeyboardFocus());
    EXPECT_EQ(lane.keyboardIndex(), 1u);

    lane.clearFocus();
    const int gap = static_cast<int>(std::ceil(second.right())) + 1;
    ASSERT_FALSE(geometry.index(gap));
    QTest::mouseClick(&lane, Qt::LeftButton, {}, QPoint(gap, 10));
    EXPECT_EQ(picks.size(), 1u);
    EXPECT_FALSE(lane.hasKeyboardFocus());
}

TEST_F(TimelineLaneChartTest, HoverTextIsTheDetailsAloneForAHeatMapAndStartsWithThePointerTimeForSwimlanes) {
    Inputs heat = inputs(4);
    heat.formatted = formatted(heat.lane);
    const QSizeF size(147, 28);  // cells 34.5 wide
    const std::optional<HoverDetailsHit> cell = TimelineLaneChart::hoverHit(heat, {40, 5}, size);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text, "Cell " + QString::number(laneBinAt(1).start));
    EXPECT_EQ(cell->source, QRectF(37.5, 0, 34.5, 28));
    EXPECT_FALSE(TimelineLaneChart::hoverHit(heat, {35, 5}, size));  // in a gap: the card hides

    Inputs swim = heat;
    swim.swimlane = true;
    // Half-way into the second cell: 01:00 and 30 minutes.
    const std::optional<HoverDetailsHit> timed =
        TimelineLaneChart::hoverHit(swim, {37.5 + 34.5 / 2, 5}, size, Calendar::inTimeZone("UTC"));
    ASSERT_TRUE(timed);
    EXPECT_EQ(timed->text, "At pointer: 01:30 · UTC\nCell " + QString::number(laneBinAt(1).start));

    // Without the lane's wording, the lane's label.
    Inputs bare = inputs(4);
    EXPECT_EQ(TimelineLaneChart::hoverHit(bare, {1, 1}, size)->text, "Emacs");
    EXPECT_EQ(TimelineLaneChart::laneText(bare), "Emacs");
    EXPECT_EQ(TimelineLaneChart::laneText(heat), "Emacs\nLane details");
    TimelineLaneChart& lane = shown(heat);
    ASSERT_TRUE(HoverDetailsTarget::of(&lane));
    EXPECT_EQ(HoverDetailsTarget::of(&lane)->text(), "Emacs\nLane details");
}

TEST_F(TimelineLaneChartTest, ThePointerOverACellShowsItsCardAgainstTheCellAndAGapHidesIt) {
    Inputs made = inputs(4);
    made.formatted = formatted(made.lane);
    QWidget window;
    window.resize(300, 60);
    auto* chartView = new TimelineLaneChart(made, &window);
    chartView->setGeometry(10, 10, 147, 28);  // cells 34.5 wide, 3 apart
    HoverDetailsSurface* surface = hoverDetailsSurface(&window, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    testing::processWidgetEvents();

    QTest::mouseMove(chartView, QPoint(40, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return surface->model().entry.get().has_value(); }, 5000));
    const HoverDetailsModel::Entry shown = *surface->model().entry.get();
    EXPECT_EQ(shown.text, "Cell " + QString::number(laneBinAt(1).start));
    EXPECT_EQ(shown.source, QRectF(10 + 37.5, 10, 34.5, 28));  // in the surface's coordinates

    QTest::mouseMove(chartView, QPoint(35, 10));  // the gap after the first cell
    ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->model().entry.get().has_value(); }, 5000));
}

TEST_F(TimelineLaneChartTest, AccessibilityGivesTheLaneItsValueAndOneButtonPerCell) {
    Inputs made = inputs(3);
    made.formatted = formatted(made.lane);
    TimelineLaneChart& lane = shown(made);
    QAccessibleInterface* chartInterface = QAccessible::queryAccessibleInterface(&lane);
    ASSERT_TRUE(chartInterface);
    EXPECT_EQ(chartInterface->text(QAccessible::Name), "Emacs timeline");
    EXPECT_EQ(TimelineLaneChart::accessibilityIdentifier(chartInterface), "timeline-app|org.gnu.emacs");
    EXPECT_EQ(chartInterface->text(QAccessible::Description), TimelineLaneChart::hint);
    EXPECT_EQ(chartInterface->text(QAccessible::Value), "No segment selected");
    ASSERT_EQ(chartInterface->childCount(), 3);

    lane.setSelectedBin(laneBinAt(1).start);
    EXPECT_EQ(chartInterface->text(QAccessible::Value), "Emacs, bin " + QString::number(laneBinAt(1).start));
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        QAccessibleInterface* cell = chartInterface->child(index);
        ASSERT_TRUE(cell);
        const QString start = QString::number(laneBinAt(index).start);
        EXPECT_EQ(TimelineLaneChart::accessibilityIdentifier(cell), "timeline-bin-app|org.gnu.emacs-" + start);
        EXPECT_EQ(cell->text(QAccessible::Name), "Emacs, bin " + start);
        EXPECT_EQ(cell->text(QAccessible::Description), "Cell " + start);
        EXPECT_EQ(cell->role(), QAccessible::Button);
        EXPECT_EQ(cell->state().selected, index == 1);
        EXPECT_EQ(chartInterface->indexOfChild(cell), index);
        EXPECT_EQ(cell->parent(), chartInterface);
    }

    // Pressing a cell's button selects its bin and leaves the keyboard where it was.
    QAccessibleActionInterface* press = chartInterface->child(2)->actionInterface();
    ASSERT_TRUE(press);
    lane.clearFocus();
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picks, std::vector<int64_t>{laneBinAt(2).start});
    EXPECT_EQ(lane.keyboardIndex(), 1u);
    EXPECT_FALSE(lane.hasKeyboardFocus());

    // A selected bin that is not in the lane: no value unless the wording has the bin.
    lane.setSelectedBin(laneBinAt(30).start);
    EXPECT_EQ(chartInterface->text(QAccessible::Value), "No segment selected");
    for (int index = 0; index < 3; ++index) EXPECT_FALSE(chartInterface->child(index)->state().selected);

    // Without wording a cell is named by the lane's label and has no hint.
    Inputs bare = inputs(1);
    lane.setInputs(bare);
    ASSERT_EQ(chartInterface->childCount(), 1);
    EXPECT_EQ(chartInterface->child(0)->text(QAccessible::Name), "Emacs");
    EXPECT_EQ(chartInterface->child(0)->text(QAccessible::Description), "");
}

// What a screen reader walking the window meets: every cell button that does not report itself
// invisible.
int showingCells(QAccessibleInterface* node) {
    int count = 0;
    for (int index = 0; index < node->childCount(); ++index) {
        QAccessibleInterface* child = node->child(index);
        if (!child) continue;
        if (child->role() == QAccessible::Button && !child->object() && !child->state().invisible) ++count;
        count += showingCells(child);
    }
    return count;
}

TEST_F(TimelineLaneChartTest, CellsOfAPageBehindAnotherReportInvisible) {
    // The window's two sections in one stack, as the main window holds Activity and Settings.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* stack = new QStackedWidget(&window);
    layout->addWidget(stack);
    auto* activity = new QWidget(stack);
    auto* activityLayout = new QVBoxLayout(activity);
    Inputs made = inputs(3);
    made.formatted = formatted(made.lane);
    auto* lane = new TimelineLaneChart(std::move(made), activity);
    activityLayout->addWidget(lane);
    auto* settings = new QWidget(stack);
    stack->addWidget(activity);
    stack->addWidget(settings);
    window.resize(300, 80);
    window.show();
    testing::processWidgetEvents();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    ASSERT_TRUE(root);
    EXPECT_EQ(showingCells(root), 3);

    stack->setCurrentWidget(settings);
    testing::processWidgetEvents();
    EXPECT_EQ(showingCells(root), 0) << "the hidden page's cells are not read out";
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(lane);
    ASSERT_EQ(chart->childCount(), 3);
    for (int index = 0; index < 3; ++index) EXPECT_TRUE(chart->child(index)->state().invisible) << index;

    stack->setCurrentWidget(activity);
    testing::processWidgetEvents();
    EXPECT_EQ(showingCells(root), 3);
}

// Golden images: 48 cells over 480 points at 2×.
class TimelineLaneChartGoldenTest : public TimelineLaneChartTest, public ::testing::WithParamInterface<bool> {
protected:
    QImage draw(const Inputs& made) {
        Appearance::set(GetParam() ? Appearance::Choice::dark : Appearance::Choice::light);
        QImage image(QSize(480, 28) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Appearance::windowBackground());
        QPainter painter(&image);
        TimelineLaneChart::paint(painter, made, Theme::defaultTheme(), 480);
        return image;
    }
    std::string suffix() const { return GetParam() ? "dark" : "light"; }
};

TEST_P(TimelineLaneChartGoldenTest, AHeatMapLaneShowsEveryStep) {
    Inputs made = inputs(48);
    // Peak 1000: nothing, then one cell of each step, then a cell at 80 % (the fullest).
    const int64_t values[] = {0, 100, 300, 600, 900, 800, 1000, 0, 250, 500};
    for (std::size_t index = 0; index < std::size(values); ++index) made.lane.cells[index * 4].totals.seconds = values[index];
    made.peak = 1000;
    made.lane.cells[12].hasHistory = false;
    made.selectedBin = laneBinAt(16).start;
    testing::expectMatchesGoldenImage(draw(made), __FILE__, "TimelineLaneChart-heatmap-" + suffix());
}

TEST_P(TimelineLaneChartGoldenTest, ASwimlaneLaneShowsBarsAndAStruckThroughSelectedCell) {
    Inputs made = inputs(48, true);
    for (std::size_t index = 0; index < 48; index += 3) {
        const TimelineScale::Bin bin = laneBinAt(index);
        // Half the bin, a one-second bar and one in the cell's last 2 points.
        made.lane.cells[index].intervals = {{bin.start, bin.start + 1800}, {bin.start + 2400, bin.start + 2401},
                                            {bin.end - 10, bin.end}};
    }
    made.lane.cells[6].hasHistory = false;
    made.lane.cells[6].intervals.clear();
    made.selectedBin = laneBinAt(6).start;
    testing::expectMatchesGoldenImage(draw(made), __FILE__, "TimelineLaneChart-swimlane-" + suffix());
}

INSTANTIATE_TEST_SUITE_P(Appearances, TimelineLaneChartGoldenTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace morrowlake
