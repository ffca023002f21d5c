#include "App/UI/Design/IntensityLegend.hpp"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <string>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "Core/Calendar/IntensityRamp.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class IntensityLegendTest : public testing::WidgetTest {
protected:
    // The legend inside a themed window, drawn on the window colour at 2×.
    QImage draw(const std::optional<Theme>& value) {
        QWidget window;
        window.setAutoFillBackground(true);
        if (value) theme(&window, *value);
        auto* legend = new IntensityLegend(&window);
        legend->resize(legend->sizeHint());
        window.resize(legend->sizeHint() + QSize(16, 12));
        legend->move(8, 6);
        return testing::renderWidget(window);
    }
    const Theme blue{*Theme::color("#2F6FDE")};
};

TEST_F(IntensityLegendTest, DefaultAndChangedAccentInLightAndDarkMatchTheirGoldenImages) {
    testing::expectMatchesGoldenImage(draw(std::nullopt), __FILE__, "IntensityLegend-default-light");
    testing::expectMatchesGoldenImage(draw(blue), __FILE__, "IntensityLegend-blue-light");
    Appearance::set(Appearance::Choice::dark);
    testing::expectMatchesGoldenImage(draw(std::nullopt), __FILE__, "IntensityLegend-default-dark");
    testing::expectMatchesGoldenImage(draw(blue), __FILE__, "IntensityLegend-blue-dark");
}

TEST_F(IntensityLegendTest, FourSwatchesFaintestFirstBetweenLessAndMore) {
    IntensityLegend::Geometry parts = IntensityLegend::geometry(QFontMetricsF(Typography::label()));
    ASSERT_EQ(parts.swatches.size(), 4u);
    EXPECT_EQ(parts.swatches[0].left(), parts.less.right() + 8);
    for (size_t step = 0; step < 4; ++step) {
        EXPECT_EQ(parts.swatches[step].size(), QSizeF(10, 10));
        EXPECT_EQ(parts.swatches[step].center().y(), parts.size.height() / 2);
        if (step > 0) {
            EXPECT_EQ(parts.swatches[step].left(), parts.swatches[step - 1].right() + 3);
        }
    }
    EXPECT_EQ(parts.more.left(), parts.swatches[3].right() + 8);
    EXPECT_EQ(parts.more.right(), parts.size.width());

    // Each swatch's middle is the accent at its step's opacity, over nothing.
    IntensityLegend legend;
    legend.resize(legend.sizeHint());
    theme(&legend, blue);
    QImage image = testing::renderWidget(legend, 2, QWidget::DrawChildren).convertToFormat(QImage::Format_ARGB32);
    const QColor accent = blue.accent.sRGB();
    for (size_t step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        QPointF middle = parts.swatches[step].center() + QPointF(0, (legend.height() - parts.size.height()) / 2);
        QColor drawn = image.pixelColor((middle * 2).toPoint());
        EXPECT_NEAR(drawn.alphaF(), IntensityRamp::opacities[step], 0.01);
        // Premultiplied at a low alpha, a channel may move by a few steps.
        EXPECT_NEAR(drawn.red(), accent.red(), 4);
        EXPECT_NEAR(drawn.green(), accent.green(), 4);
        EXPECT_NEAR(drawn.blue(), accent.blue(), 4);
    }
}

TEST_F(IntensityLegendTest, FollowsTheThemeWhenItChanges) {
    QWidget window;
    auto* legend = new IntensityLegend(&window);
    legend->resize(legend->sizeHint());
    QPointF deep = IntensityLegend::geometry(QFontMetricsF(Typography::label())).swatches[3].center();
    auto deepColour = [&] {
        QImage image = testing::renderWidget(*legend, 2, QWidget::DrawChildren).convertToFormat(QImage::Format_ARGB32);
        return image.pixelColor((deep * 2).toPoint());
    };
    EXPECT_EQ(deepColour().rgb(), Theme::defaultTheme().accent.sRGB().rgb());
    theme(&window, blue);
    EXPECT_EQ(deepColour().rgb(), blue.accent.sRGB().rgb());
}

TEST_F(IntensityLegendTest, IsOneAccessibilityElement) {
    IntensityLegend legend;
    EXPECT_EQ(legend.accessibleName(), "Intensity ramp, four steps from trace to deep");
    EXPECT_TRUE(legend.children().isEmpty());
}

}  // namespace
}  // namespace morrowlake
