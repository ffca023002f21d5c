#include "App/UI/MenuBar/WeekHeatmap.hpp"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "App/UI/MenuBar/MonthCalendar.hpp"
#include "App/UI/MenuBar/PeriodGlances.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using Cell = PopoverGlance::Cell;

class WeekHeatmapTest : public testing::WidgetTest {};

TEST(WeekHeatmapPointerTest, ThePointerIndexSharesTheWidthEquallyAndClampsAtBothEnds) {
    struct Case {
        double x;
        double width;
        size_t count;
        int index;
    };
    const Case cases[] = {
        {-5, 150, 15, 0},     // left of the first cell
        {0, 150, 15, 0},      {9.99, 150, 15, 0}, {10, 150, 15, 1}, {75, 150, 15, 7},
        {149.9, 150, 15, 14}, {150, 150, 15, 14},  // right of the last cell
        {400, 150, 15, 14},   {5, 0, 15, 14},      // a zero width counts as 1
        {5, 150, 0, 0},       // no cells counts as one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(WeekHeatmap::pointerIndex(c.x, c.width, c.count), c.index);
    }
    const PopoverGlance::Week week = testing::fixedWeek();
    const PopoverGlance::WeekRow& monday = week.rows[0];
    EXPECT_EQ(WeekHeatmap::pointerText(monday, week.hours, -3, 150).toStdString(),
              PopoverGlance::detail(monday, 0, week.hours));
    EXPECT_EQ(WeekHeatmap::pointerText(monday, week.hours, 999, 150).toStdString(),
              "Monday, 13 April 2026 · 21:00 to 22:00 · " + std::to_string(monday.hourMinutes.back()) + " min");
}

TEST(WeekHeatmapAxisTest, EveryThirdHourFromOneIsLabelled) {
    std::vector<int> hours;
    for (int hour = 7; hour <= 22; ++hour) hours.push_back(hour);
    const std::vector<QString> labels = WeekHeatmap::axisLabels(hours);
    QStringList shown;
    for (const QString& label : labels)
        if (!label.isEmpty()) shown << label;
    EXPECT_EQ(shown, (QStringList{"07", "10", "13", "16", "19", "22"}));
    EXPECT_EQ(labels[0], "07");
    EXPECT_EQ(labels[1], "");
}

TEST(HeatCellTest, EachCaseDrawsItsOwnFill) {
    using Colour = GlanceFill::Colour;
    struct Case {
        const char* name;
        Cell cell;
        HeatCell::Style style;
    };
    const Case cases[] = {
        {"future", Cell::future(), {{Colour::primary, 0.08}, true}},
        {"unknown", Cell::unknown(), {{Colour::primary, 0.03}, false}},
        {"quiet", Cell::quiet(), {{Colour::primary, 0.06}, false}},
        {"step 0", Cell::step(0), {{Colour::accent, 0.18}, false}},
        {"step 1", Cell::step(1), {{Colour::accent, 0.42}, false}},
        {"step 2", Cell::step(2), {{Colour::accent, 0.7}, false}},
        {"step 3", Cell::step(3), {{Colour::accent, 1.0}, false}},
        {"step 7 clamps", Cell::step(7), {{Colour::accent, 1.0}, false}},
        {"step -1 clamps", Cell::step(-1), {{Colour::accent, 0.18}, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HeatCell::style(c.cell), c.style);
    }
}

TEST(MonthCalendarNumberTest, TheNumberColourFollowsTheCellAndTheAppearance) {
    using Number = MonthCalendar::NumberColour;
    struct Case {
        const char* name;
        Cell cell;
        Number light;
        Number dark;
    };
    const Case cases[] = {
        {"future", Cell::future(), Number::tertiary, Number::tertiary},
        {"unknown", Cell::unknown(), Number::primary, Number::primary},
        {"quiet", Cell::quiet(), Number::primary, Number::primary},
        {"step 0", Cell::step(0), Number::primary, Number::primary},
        {"step 1", Cell::step(1), Number::primary, Number::primary},
        {"step 2", Cell::step(2), Number::dark, Number::primary},
        {"step 3", Cell::step(3), Number::dark, Number::dark},
        {"step 5", Cell::step(5), Number::dark, Number::dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MonthCalendar::numberStyle(c.cell, ColorScheme::light), c.light);
        EXPECT_EQ(MonthCalendar::numberStyle(c.cell, ColorScheme::dark), c.dark);
    }
    EXPECT_EQ(MonthCalendar::colour(Number::dark), QColor::fromRgbF(0, 0, 0, 0.75f));
}

TEST_F(WeekHeatmapTest, RowsAreSpokenFutureRowsAreDisabledWithoutTotalAndTodayIsBold) {
    const PopoverGlance::Week week = testing::fixedWeek();
    WeekHeatmap map(week, {});
    ASSERT_EQ(map.rowButtons().size(), 7u);
    const PopoverGlance::WeekRow& friday = week.rows[4];
    EXPECT_FALSE(map.rowButtons()[4]->isEnabled());
    EXPECT_TRUE(map.rowButtons()[2]->isEnabled());
    EXPECT_EQ(WeekHeatmap::total(friday), "");
    for (const Cell& cell : friday.cells) EXPECT_TRUE(HeatCell::style(cell).isOutline);
    PopoverGlance::WeekRow zero = week.rows[1];
    EXPECT_EQ(WeekHeatmap::total(zero), "—");
    EXPECT_EQ(map.rowButtons()[1]->accessibleName(), "Tuesday, 14 April 2026, no active time");
    EXPECT_EQ(map.rowButtons()[1]->accessibleDescription(), "Opens this day");
    EXPECT_TRUE(WeekHeatmap::labelFont(true).bold());
    EXPECT_FALSE(WeekHeatmap::labelFont(false).bold());
    EXPECT_EQ(WeekHeatmap::labelColour(true), Appearance::Label::primary);
    EXPECT_EQ(WeekHeatmap::labelColour(false), Appearance::Label::secondary);
}

TEST_F(WeekHeatmapTest, AClickOnADayRowOpensItsDayAndAFutureRowNothing) {
    std::vector<std::string> opened;
    QWidget window;
    auto* map = new WeekHeatmap(testing::fixedWeek(), [&](const std::string& key) { opened.push_back(key); }, &window);
    window.resize(280, 140);
    map->setGeometry(0, 0, 280, map->sizeHint().height());
    window.show();
    QTest::mouseClick(map->rowButtons()[2], Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(map->rowButtons()[0], Qt::LeftButton, {}, QPoint(100, 4));
    QTest::mouseClick(map->rowButtons()[5], Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(opened, (std::vector<std::string>{"2026-04-15", "2026-04-13"}));

    // Only the cells explain: the pointer's hour, then the day.
    HoverDetailsSurface* surface = hoverDetailsSurface(&window, 280);
    QWidget* cells = map->cellStacks()[0];
    EXPECT_EQ(HoverDetailsTarget::of(map->rowButtons()[0]), nullptr);
    HoverDetailsTarget::of(cells)->show(QPointF(-1, 3));
    ASSERT_TRUE(surface->model().request());
    EXPECT_EQ(surface->model().request()->text.toStdString(),
              PopoverGlance::detail(testing::fixedWeek().rows[0], 0, testing::fixedWeek().hours) +
                  "\nMonday, 13 April 2026");
    // A future row is disabled for clicks only: the pointer over its cells still explains them.
    QTest::mouseMove(map->cellStacks()[4], QPoint(2, 3));
    testing::processWidgetEvents();
    ASSERT_TRUE(surface->model().request());
    EXPECT_TRUE(surface->model().request()->text.startsWith("Friday, 17 April 2026 · 07:00 to 08:00 · 0 min"));
}

TEST_F(WeekHeatmapTest, MatchesItsGoldenImagesInLightAndDark) {
    auto draw = [] {
        QWidget window;
        window.setAutoFillBackground(true);
        auto* map = new WeekHeatmap(testing::fixedWeek(), {}, &window);
        window.resize(296, map->sizeHint().height() + 16);
        map->setGeometry(8, 8, 280, map->sizeHint().height());
        return testing::renderWidget(window);
    };
    testing::expectMatchesGoldenImage(draw(), __FILE__, "WeekHeatmap-light");
    Appearance::set(Appearance::Choice::dark);
    testing::expectMatchesGoldenImage(draw(), __FILE__, "WeekHeatmap-dark");
}

}  // namespace
}  // namespace morrowlake
