#include "App/UI/Glance/HourBand.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "App/UI/Support/HoverDetails.hpp"
#include "Core/Presentation/ActivityDetails.hpp"
#include "Core/Presentation/TimelineAxis.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using Colour = GlanceFill::Colour;

class HourBandTest : public testing::WidgetTest {};

TEST(HourBandStepTest, StepsAndFillsAgainstThePeak) {
    // A peak of 100 minutes at midnight.
    std::vector<int64_t> day(24, 0);
    day[0] = 100;
    day[1] = 20;
    day[2] = 30;
    day[3] = 60;
    day[4] = 80;
    struct Case {
        const char* name;
        std::vector<int64_t> minutes;
        int hour;
        std::optional<int> step;
        GlanceFill fill;
    };
    const Case cases[] = {
        {"20 of 100 is trace", day, 1, 0, {Colour::accent, 0.18}},
        {"30 of 100 is light", day, 2, 1, {Colour::accent, 0.42}},
        {"60 of 100 is steady", day, 3, 2, {Colour::accent, 0.7}},
        {"80 of 100 is deep", day, 4, 3, {Colour::accent, 1.0}},
        {"the peak is deep", day, 0, 3, {Colour::accent, 1.0}},
        {"an hour without minutes is empty", day, 5, std::nullopt, {Colour::primary, 0.06}},
        {"a single 1-minute hour is deep", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 9, 3, {Colour::accent, 1.0}},
        {"the other hours of it are empty", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 8, std::nullopt, {Colour::primary, 0.06}},
        {"a short list has its own hours", {5, 10}, 1, 3, {Colour::accent, 1.0}},
        {"and empty hours past its end", {5, 10}, 2, std::nullopt, {Colour::primary, 0.06}},
        {"the last hour past a short list", {5, 10}, 23, std::nullopt, {Colour::primary, 0.06}},
        {"an empty list has no steps", {}, 0, std::nullopt, {Colour::primary, 0.06}},
        {"all zeros have no steps", std::vector<int64_t>(24, 0), 12, std::nullopt, {Colour::primary, 0.06}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HourBand::step(c.minutes, c.hour), c.step);
        const GlanceFill fill = HourBand::fill(c.minutes, c.hour);
        EXPECT_EQ(fill.colour, c.fill.colour);
        EXPECT_DOUBLE_EQ(fill.opacity, c.fill.opacity);
    }
}

TEST_F(HourBandTest, TwentyFourCellsAndFourQuarterLabelsOneAndAHalfApart) {
    const std::vector<QRectF> cells = HourBand::cells(240, 12);
    ASSERT_EQ(cells.size(), 24u);
    for (size_t hour = 1; hour < cells.size(); ++hour) {
        EXPECT_NEAR(cells[hour].left() - cells[hour - 1].right(), 1.5, 1e-9);
        EXPECT_NEAR(cells[hour].width(), (240 - 23 * 1.5) / 24, 1e-9);
        EXPECT_EQ(cells[hour].height(), 12);
    }
    const std::vector<QRectF> labels = HourBand::labelColumns(240, 12);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].left(), 0);
    EXPECT_NEAR(labels[1].left(), (240 - 3 * 1.5) / 4 + 1.5, 1e-9);
    EXPECT_EQ(labels[0].top(), 16);
    EXPECT_EQ(HourBand::labelHours, (std::array<int, 4>{0, 6, 12, 18}));
}

TEST_F(HourBandTest, EachCellIsSpokenAndItsCardNamesThePointersMinute) {
    std::vector<int64_t> minutes(24, 0);
    minutes[9] = 65;
    HourBand band(minutes, 12, "This week");
    band.resize(240, 30);
    ASSERT_EQ(band.cellViews().size(), 24u);
    QWidget* nine = band.cellViews()[9];
    EXPECT_EQ(nine->accessibleName(), "09:00 to 10:00, 1 hour 5 minutes active");
    EXPECT_EQ(band.cellViews()[23]->accessibleName(), "23:00 to 00:00, no active time");

    // In a surface, the card's first line is the pointer's minute within the hour.
    QWidget window;
    window.resize(260, 100);
    band.setParent(&window);
    band.move(10, 10);
    HoverDetailsSurface* surface = hoverDetailsSurface(&window, 360);
    HoverDetailsTarget* target = HoverDetailsTarget::of(nine);
    const QPointF at(nine->width() * 0.5, 4);
    target->show(at);
    ASSERT_TRUE(surface->model().request());
    const std::string expected = TimelinePointer::hourLabel(9, at.x() / nine->width()) + "\n" +
                                 ActivityDetails::hour(9, 65, "This week");
    EXPECT_EQ(surface->model().request()->text.toStdString(), expected);
    band.setParent(nullptr);
}

TEST_F(HourBandTest, MatchesItsGoldenImagesInLightAndDark) {
    auto draw = [] {
        std::vector<int64_t> minutes{0, 0, 0, 0, 0, 0, 0, 5, 20, 45, 60, 55, 30, 40, 60, 58, 50, 35, 10, 0, 8, 15, 0, 0};
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(256, 44);
        auto* band = new HourBand(minutes, 14, "Today", &window);
        band->setGeometry(8, 8, 240, band->sizeHint().height());
        return testing::renderWidget(window);
    };
    testing::expectMatchesGoldenImage(draw(), __FILE__, "HourBand-light");
    Appearance::set(Appearance::Choice::dark);
    testing::expectMatchesGoldenImage(draw(), __FILE__, "HourBand-dark");
}

}  // namespace
}  // namespace morrowlake
