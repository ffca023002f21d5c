#include "App/UI/Glance/GlanceBars.hpp"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "App/UI/Support/HoverDetails.hpp"
#include "Core/Presentation/ActivityDetails.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using Bar = RangeGlance::Bar;

// A week with an empty day, today (Thursday) and a day past the tallest.
std::vector<Bar> week() {
    const char* labels[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const int64_t minutes[] = {120, 60, 0, 30, 240, 12, 0};
    std::vector<Bar> bars;
    for (int day = 0; day < 7; ++day) {
        Bar bar;
        bar.key = "2026-03-0" + std::to_string(day + 2);
        bar.label = labels[day];
        bar.minutes = minutes[day];
        bar.fraction = static_cast<double>(minutes[day]) / 240;
        bar.isCurrent = day == 3;
        bar.isMajor = true;
        bars.push_back(bar);
    }
    return bars;
}

std::vector<Bar> bars(size_t count, bool everyMajor) {
    std::vector<Bar> result(count);
    for (size_t index = 0; index < count; ++index) {
        result[index].key = "column-" + std::to_string(index);
        result[index].label = std::to_string(index + 1);
        result[index].minutes = 10;
        result[index].fraction = 0.5;
        result[index].isMajor = everyMajor || index % 5 == 0;
    }
    return result;
}

class GlanceBarsTest : public testing::WidgetTest {};

TEST(GlanceBarsGeometryTest, ThreePointGapsBelowFifteenBarsAndOneAndAHalfFromFifteenForBarsAndLabels) {
    struct Case {
        size_t count;
        qreal gap;
    };
    for (Case c : {Case{14, 3}, Case{15, 1.5}, Case{31, 1.5}, Case{1, 3}}) {
        SCOPED_TRACE(c.count);
        const std::vector<QRectF> columns = GlanceBars::columns(c.count, 300, 40);
        ASSERT_EQ(columns.size(), c.count);
        const qreal width = (300 - c.gap * static_cast<qreal>(c.count - 1)) / static_cast<qreal>(c.count);
        for (size_t index = 0; index < c.count; ++index) {
            EXPECT_NEAR(columns[index].width(), width, 1e-9);
            EXPECT_EQ(columns[index].top(), 0);
            EXPECT_EQ(columns[index].height(), 40);
            if (index > 0) {
                EXPECT_NEAR(columns[index].left() - columns[index - 1].right(), c.gap, 1e-9);
            }
        }
        EXPECT_NEAR(columns.back().right(), 300, 1e-9);
        const std::vector<GlanceBars::Label> labels = GlanceBars::labels(bars(c.count, true), 300, 40);
        ASSERT_EQ(labels.size(), c.count);
        for (size_t index = 0; index < c.count; ++index) {
            EXPECT_EQ(labels[index].column.left(), columns[index].left());
            EXPECT_EQ(labels[index].column.top(), 44);
            EXPECT_EQ(labels[index].column.height(), 11);
        }
    }
}

TEST(GlanceBarsGeometryTest, BarFillsAndHeights) {
    auto bar = [](int64_t minutes, double fraction, bool isCurrent) {
        Bar made;
        made.minutes = minutes;
        made.fraction = fraction;
        made.isCurrent = isCurrent;
        return made;
    };
    using Colour = GlanceFill::Colour;
    struct Case {
        const char* name;
        Bar bar;
        GlanceFill fill;
        qreal height;  // in a column 40 high
    };
    const Case cases[] = {
        {"an empty column is a 2-point stub", bar(0, 0, false), {Colour::primary, 0.08}, 2},
        {"even when it is the current one", bar(0, 0, true), {Colour::primary, 0.08}, 2},
        {"the current bar is full accent whatever its fraction", bar(30, 0.2, true), {Colour::accent, 1.0}, 8},
        {"fraction 0.5 is accent at 0.65", bar(30, 0.5, false), {Colour::accent, 0.65}, 20},
        {"a fraction of 0 with minutes is accent at 0.45", bar(1, 0, false), {Colour::accent, 0.45}, 2},
        {"the tallest is accent at 0.85", bar(240, 1, false), {Colour::accent, 0.85}, 40},
        {"a fraction above 1 stays inside the column", bar(300, 1.3, false), {Colour::accent, 0.85}, 40},
    };
    const QRectF column(30, 0, 10, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlanceFill fill = GlanceBars::fill(c.bar);
        EXPECT_EQ(fill.colour, c.fill.colour);
        EXPECT_NEAR(fill.opacity, c.fill.opacity, 1e-9);
        const QRectF drawn = GlanceBars::bar(column, c.bar.fraction);
        EXPECT_EQ(drawn.height(), c.height);
        EXPECT_EQ(drawn.bottom(), column.bottom());
        EXPECT_EQ(drawn.left(), column.left());
        EXPECT_EQ(drawn.width(), column.width());
    }
}

TEST_F(GlanceBarsTest, LabelsAreCentredWhenEveryBarIsMajorElseLeadingAndOnlyMajorBarsHaveOne) {
    const std::vector<GlanceBars::Label> all = GlanceBars::labels(bars(7, true), 140, 40);
    ASSERT_EQ(all.size(), 7u);
    for (const GlanceBars::Label& label : all) {
        EXPECT_TRUE(label.centred);
        EXPECT_DOUBLE_EQ(GlanceBars::labelRect(label, 16).center().x(), label.column.center().x());
    }
    const std::vector<GlanceBars::Label> some = GlanceBars::labels(bars(20, false), 300, 40);
    ASSERT_EQ(some.size(), 4u);
    for (size_t index = 0; index < some.size(); ++index) {
        EXPECT_EQ(some[index].index, index * 5);
        EXPECT_FALSE(some[index].centred);
        // From the bar's leading edge, at its natural width (reaching over its neighbours).
        const QRectF place = GlanceBars::labelRect(some[index], 30);
        EXPECT_EQ(place.left(), some[index].column.left());
        EXPECT_EQ(place.width(), 30);
    }
    // Today's label is bold.
    std::vector<Bar> days = week();
    const std::vector<GlanceBars::Label> labels = GlanceBars::labels(days, 140, 40);
    for (const GlanceBars::Label& label : labels) EXPECT_EQ(label.bold, label.index == 3);
    EXPECT_TRUE(GlanceBars::labels({}, 100, 40).empty());
}

TEST_F(GlanceBarsTest, EachBarIsItsOwnViewSpokenAndHoveredWithItsText) {
    GlanceBars chart(week(), 40);
    chart.resize(140, 55);
    chart.show();
    testing::processWidgetEvents();
    ASSERT_EQ(chart.cellViews().size(), 7u);
    const std::vector<QRectF> columns = GlanceBars::columns(7, 140, 40);
    for (size_t index = 0; index < 7; ++index) {
        SCOPED_TRACE(index);
        QWidget* view = chart.cellViews()[index];
        const QString text = QString::fromStdString(ActivityDetails::activeBar(week()[index]));
        EXPECT_EQ(view->accessibleName(), text);
        EXPECT_EQ(HoverDetailsTarget::of(view)->text(), text);
        EXPECT_NEAR(view->geometry().left(), columns[index].left(), 0.5);
        EXPECT_NEAR(view->geometry().right() + 1, columns[index].right(), 0.5);
        EXPECT_EQ(view->height(), 40);
        if (index > 0) {
            EXPECT_GT(view->geometry().left(), chart.cellViews()[index - 1]->geometry().right());
        }
    }
    EXPECT_EQ(chart.sizeHint().height(), 55);
    // A detail function gives the text instead.
    GlanceBars detailed(week(), 40, [](const Bar& bar) { return "Details of " + bar.label; });
    EXPECT_EQ(detailed.cellViews()[1]->accessibleName(), "Details of Tue");
}

TEST_F(GlanceBarsTest, ABarShowsItsCardAfterTheDelayAnotherBarWaitsAgainAndEscapeHidesIt) {
    QWidget window;
    window.resize(320, 200);
    auto* layout = new QVBoxLayout(&window);
    auto* chart = new GlanceBars(week(), 40);
    layout->addWidget(chart);
    layout->addStretch();
    HoverDetailsSurface* surface = hoverDetailsSurface(&window, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    HoverDetailsCard* card = surface->overlay()->card();

    QWidget* thursday = chart->cellViews()[3];
    QTest::mouseMove(thursday, thursday->rect().center());
    QApplication::processEvents();
    EXPECT_FALSE(card->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isVisible(); }, 5000));
    EXPECT_EQ(card->text(), QString::fromStdString(ActivityDetails::activeBar(week()[3])));

    // The next bar is another target: its card waits its own 0.15 s.
    QWidget* friday = chart->cellViews()[4];
    QTest::mouseMove(friday, friday->rect().center());
    QApplication::processEvents();
    EXPECT_FALSE(card->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isVisible(); }, 5000));
    EXPECT_EQ(card->text(), QString::fromStdString(ActivityDetails::activeBar(week()[4])));

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(card->isVisible());
}

TEST_F(GlanceBarsTest, MatchesItsGoldenImagesInLightAndDark) {
    auto draw = [] {
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(236, 71);
        auto* chart = new GlanceBars(week(), 40, {}, &window);
        chart->setGeometry(8, 8, 220, 55);
        return testing::renderWidget(window);
    };
    testing::expectMatchesGoldenImage(draw(), __FILE__, "GlanceBars-light");
    Appearance::set(Appearance::Choice::dark);
    testing::expectMatchesGoldenImage(draw(), __FILE__, "GlanceBars-dark");
}

}  // namespace
}  // namespace morrowlake
