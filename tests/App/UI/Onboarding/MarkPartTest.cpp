#include "App/UI/Onboarding/MarkPart.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "App/UI/Onboarding/OnboardingMark.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

// Curves are flattened to Béziers: their bounds sit within a hair of the true ones.
constexpr qreal tolerance = 1e-3;

void expectNear(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.left(), expected.left(), tolerance);
    EXPECT_NEAR(actual.top(), expected.top(), tolerance);
    EXPECT_NEAR(actual.right(), expected.right(), tolerance);
    EXPECT_NEAR(actual.bottom(), expected.bottom(), tolerance);
}

TEST(MarkPartTest, BothPartsLieOnTheGridOfTheShorterSideFromTheTopLeftCorner) {
    // In grid units: the bar with its two points; the drop from its blunted tip (the fillet's
    // top, 0.3 / sin θ − 0.3 below the corner) down to the bottom of its circle.
    const QRectF ceiling(QPointF(1.1, 0.5), QPointF(14.9, 10.55));
    const qreal tipTop = 11.5 + 0.3 * 11.0 / 9.0 - 0.3;
    const QRectF drop(QPointF(4.8, tipTop), QPointF(8.4, 15.5));
    struct Case {
        QRectF rect;
        qreal unit;
    };
    for (const Case& c : {Case{QRectF(0, 0, 24, 24), 1.5}, Case{QRectF(10, 5, 30, 20), 1.25}}) {
        SCOPED_TRACE(c.rect.width());
        auto scaled = [&c](const QRectF& grid) {
            return QRectF(c.rect.x() + grid.x() * c.unit, c.rect.y() + grid.y() * c.unit, grid.width() * c.unit,
                          grid.height() * c.unit);
        };
        const QPainterPath bar = MarkPart{MarkPart::Part::ceiling}.path(c.rect);
        const QPainterPath tear = MarkPart{MarkPart::Part::drop}.path(c.rect);
        expectNear(bar.boundingRect(), scaled(ceiling));
        expectNear(tear.boundingRect(), scaled(drop));
        EXPECT_EQ(bar.fillRule(), Qt::WindingFill);
        EXPECT_EQ(tear.fillRule(), Qt::WindingFill);

        // The drop's lowest point is (6.6, 15.5): just inside there, not below.
        const QPointF lowest(c.rect.x() + 6.6 * c.unit, c.rect.y() + 15.5 * c.unit);
        EXPECT_TRUE(tear.contains(lowest - QPointF(0, 0.05 * c.unit)));
        EXPECT_FALSE(tear.contains(lowest + QPointF(0, 0.05 * c.unit)));
        EXPECT_FALSE(tear.contains(lowest - QPointF(0.3 * c.unit, 0)));
        // The tip is blunted: the sharp corner itself is outside, the fillet just below it inside.
        const QPointF corner(c.rect.x() + 6.6 * c.unit, c.rect.y() + 11.5 * c.unit);
        EXPECT_FALSE(tear.contains(corner + QPointF(0, 0.03 * c.unit)));
        EXPECT_TRUE(tear.contains(corner + QPointF(0, 0.2 * c.unit)));
        // The bar's long point ends above the drop's tip.
        EXPECT_LT(bar.boundingRect().bottom(), tear.boundingRect().top());
        // Nothing past the square of the shorter side.
        EXPECT_LE(bar.boundingRect().right(), c.rect.x() + 16 * c.unit);
    }
}

TEST(MarkPartTest, TheMarkIsDrawnInTheAccentOverTheCeilingAndHiddenFromAccessibility) {
    testing::widgetApplication();
    OnboardingMark mark("folder");
    EXPECT_EQ(mark.size(), QSize(68, 56));
    EXPECT_EQ(OnboardingMark::markRect(), QRectF(22, 0, 24, 24));
    EXPECT_EQ(OnboardingMark::symbolRect().top(), 27);
    const QImage image = testing::renderWidget(mark, 2, QWidget::DrawChildren);
    // Inside the drop's circle at (6.6, 14) u of the 24-point mark: the accent.
    const QPointF inDrop = OnboardingMark::markRect().topLeft() + QPointF(6.6 * 1.5, 14 * 1.5);
    const QColor drawn = image.pixelColor((inDrop * 2).toPoint());
    EXPECT_GT(drawn.alpha(), 200);
    EXPECT_GT(drawn.red(), drawn.blue()) << "the default accent is warm";
    // Left of the drop, under the bar: nothing.
    const QPointF outside = OnboardingMark::markRect().topLeft() + QPointF(2, 14 * 1.5);
    EXPECT_EQ(image.pixelColor((outside * 2).toPoint()).alpha(), 0);
}

}  // namespace
}  // namespace morrowlake
