#include "App/UI/Activity/ActivityMetricsView.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "App/UI/Support/HoverDetails.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class ActivityMetricsViewTest : public testing::WidgetTest {
protected:
    ActivityTimeline::Totals totals() const {
        ActivityTimeline::Totals totals;
        totals.presence = 6 * 3600 + 42 * 60;
        totals.passive = 720;
        totals.focus = 3 * 3600 + 5 * 60;
        totals.agent = 95 * 60;
        totals.changes = 12345;
        return totals;
    }
    // Where a person looks at the view: MORROWLAKE_LOOK names a folder for the pictures.
    static void look(QWidget& view, const char* name) {
        if (const char* folder = std::getenv("MORROWLAKE_LOOK")) {
            testing::renderWidget(view).save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
    }

    testing::ScopedLocale locale{"en_US"};
};

TEST_F(ActivityMetricsViewTest, FourTilesEachOneElementWithItsHoverTextAndTheDefinitionsStartClosed) {
    QWidget page;
    auto* stack = new QVBoxLayout(&page);
    auto* shown = new ActivityMetricsView(totals(), "Last 7 days");
    ActivityMetricsView& view = *shown;
    stack->addWidget(shown);
    stack->addStretch(1);
    page.resize(740, 1200);
    page.show();
    testing::processWidgetEvents();
    EXPECT_EQ(view.height(), view.heightForWidth(view.width()));

    ASSERT_EQ(view.tileViews().size(), 4u);
    const std::vector<ActivityMetrics::Tile> tiles = view.metrics().tiles();
    for (size_t index = 0; index < 4; ++index) {
        QWidget* tile = view.tileViews()[index];
        SCOPED_TRACE(tiles[index].title);
        EXPECT_EQ(tile->accessibleName().toStdString(),
                  tiles[index].title + ", " + tiles[index].value + ", " + tiles[index].detail);
        ASSERT_TRUE(HoverDetailsTarget::of(tile));
        EXPECT_EQ(HoverDetailsTarget::of(tile)->text().toStdString(), tiles[index].hoverText);
        // The row is shared equally.
        EXPECT_LE(std::abs(tile->width() - view.tileViews()[0]->width()), 1);
    }
    EXPECT_EQ(view.findChildren<MetricValueLabel*>()[3]->text(), "12,345");

    QToolButton* toggle = view.definitionsToggle();
    EXPECT_EQ(toggle->objectName(), "time-definitions");
    EXPECT_EQ(toggle->text(), "How time is counted");
    EXPECT_FALSE(view.definitionsView()->isVisible());
    look(view, "metrics-closed");
    QTest::mouseClick(toggle, Qt::LeftButton);
    testing::processWidgetEvents();
    EXPECT_TRUE(view.definitionsView()->isVisible());
    EXPECT_EQ(view.definitionsView()->findChildren<QLabel*>().size(), 9);
    // The definitions wrap and are never cut: the block grows to hold them.
    for (QLabel* line : view.definitionsView()->findChildren<QLabel*>()) {
        EXPECT_GE(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
    }
    look(view, "metrics-open");
    Appearance::set(Appearance::Choice::dark);
    testing::processWidgetEvents();
    look(view, "metrics-open-dark");
}

TEST_F(ActivityMetricsViewTest, ALongValueShrinksToSeventyPercentThenIsCut) {
    const QString value = QStringLiteral("1234 h 59 m");
    const qreal natural = QFontMetricsF(MetricValueLabel::valueFont()).horizontalAdvance(value);
    EXPECT_EQ(MetricValueLabel::scale(value, natural + 10), 1.0);
    EXPECT_EQ(MetricValueLabel::shown(value, natural + 10), value);
    EXPECT_NEAR(MetricValueLabel::scale(value, natural * 0.8), 0.8, 1e-9);
    EXPECT_EQ(MetricValueLabel::shown(value, natural * 0.8), value);
    EXPECT_EQ(MetricValueLabel::scale(value, natural * 0.5), MetricValueLabel::minimumScale);
    const QString cut = MetricValueLabel::shown(value, natural * 0.5);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_LT(cut.size(), value.size());
    EXPECT_EQ(MetricValueLabel::valueFont().pixelSize(), 25);
    EXPECT_EQ(MetricValueLabel::valueFont().weight(), QFont::DemiBold);
}

}  // namespace
}  // namespace morrowlake
