#include "App/UI/MenuBar/DayRibbon.hpp"

#include <gtest/gtest.h>

#include "App/UI/MenuBar/PeriodGlances.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Core/Presentation/TimelineAxis.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using testing::april15;
using testing::hour;

class DayRibbonTest : public testing::WidgetTest {};

void expectRect(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.left(), expected.left(), 1e-9);
    EXPECT_NEAR(actual.top(), expected.top(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST_F(DayRibbonTest, MarksFollowTheAxisAreAtLeastTwoWideAndStayInsideTheStrip) {
    // 07:00 to 22:00 over 300 points: 20 points an hour.
    const DayAxis axis{april15 + 7 * hour, april15 + 22 * hour, april15};
    using Segment = PopoverGlance::Segment;
    using Block = PopoverGlance::HourBlock;
    struct Case {
        const char* name;
        QRectF rect;
        QRectF expected;
    };
    const Case cases[] = {
        {"a segment", DayRibbon::shape(Segment{april15 + 8 * hour, april15 + 10 * hour + 30 * 60, false}, axis, 300, 14).rect,
         {20, 0, 50, 14}},
        {"a segment under 2 points is 2 wide",
         DayRibbon::shape(Segment{april15 + 12 * hour, april15 + 12 * hour + 20, false}, axis, 300, 14).rect, {100, 0, 2, 14}},
        {"a block is 1 narrower", DayRibbon::shape(Block{april15 + 9 * hour, april15 + 10 * hour, 30, 1}, axis, 300, 14).rect,
         {40, 0, 19, 14}},
        {"a short block is still 2 wide",
         DayRibbon::shape(Block{april15 + 9 * hour, april15 + 9 * hour + 60, 1, 0}, axis, 300, 14).rect, {40, 0, 2, 14}},
        {"a segment from before the axis starts at the left edge",
         DayRibbon::shape(Segment{april15 + 5 * hour, april15 + 8 * hour, false}, axis, 300, 14).rect, {0, 0, 20, 14}},
        {"a segment past the end is cut at the right edge",
         DayRibbon::shape(Segment{april15 + 21 * hour, april15 + 23 * hour, false}, axis, 300, 14).rect, {280, 0, 20, 14}},
        {"a block after the axis has no width left",
         DayRibbon::shape(Block{april15 + 22 * hour, april15 + 23 * hour, 10, 0}, axis, 300, 14).rect, {300, 0, 0, 14}},
        {"a 2-point mark at the right edge keeps inside",
         DayRibbon::shape(Segment{april15 + 22 * hour - 10, april15 + 22 * hour, false}, axis, 300, 14).rect,
         {300 - 10.0 / 180, 0, 10.0 / 180, 14}},
        {"now", DayRibbon::nowLine(april15 + 12 * hour, axis, 300, 14), {100, -3, 1.5, 20}},
        {"now before the axis is at the left edge", DayRibbon::nowLine(april15 + 3 * hour, axis, 300, 14), {0, -3, 1.5, 20}},
        {"now after the axis is cut to nothing", DayRibbon::nowLine(april15 + 23 * hour, axis, 300, 14), {300, -3, 0, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(c.rect, c.expected);
    }
    const DayRibbon::Mark away = DayRibbon::shape(Segment{april15 + 8 * hour, april15 + 9 * hour, true}, axis, 300, 14);
    EXPECT_TRUE(away.isOutline);
    EXPECT_EQ(away.fill, (GlanceFill{GlanceFill::Colour::accent, 0.75}));
    const DayRibbon::Mark present = DayRibbon::shape(Segment{april15 + 8 * hour, april15 + 9 * hour, false}, axis, 300, 14);
    EXPECT_FALSE(present.isOutline);
    EXPECT_EQ(present.fill, (GlanceFill{GlanceFill::Colour::accent, 1.0}));
    EXPECT_EQ(DayRibbon::shape(Block{april15 + 9 * hour, april15 + 10 * hour, 30, 2}, axis, 300, 14).fill,
              (GlanceFill{GlanceFill::Colour::accent, 0.7}));
}

TEST_F(DayRibbonTest, EverySecondHourFromTheFirstIsLabelledAtItsPlace) {
    const DayAxis axis{april15 + 7 * hour, april15 + 22 * hour, april15};
    EXPECT_EQ(DayRibbon::labelHours(axis), (std::vector<int>{7, 9, 11, 13, 15, 17, 19, 21}));
    EXPECT_NEAR(DayRibbon::labelCentre(axis, 7, 300), 0, 1e-9);
    EXPECT_NEAR(DayRibbon::labelCentre(axis, 9, 300), 40, 1e-9);
    EXPECT_NEAR(DayRibbon::labelLeft(axis, 9, 300, 10), 35, 1e-9);
    // The first and last labels stay whole inside the row.
    EXPECT_NEAR(DayRibbon::labelLeft(axis, 7, 300, 10), 0, 1e-9);
    EXPECT_NEAR(DayRibbon::labelLeft(axis, 22, 300, 10), 290, 1e-9);
    const DayAxis early{april15 + 6 * hour, april15 + 22 * hour, april15};
    EXPECT_EQ(DayRibbon::labelHours(early).back(), 22);
}

TEST_F(DayRibbonTest, ThePointerFindsTheSegmentBlockOrTime) {
    const PopoverGlance::Day day = testing::ribbonDay();
    const Calendar calendar = Calendar::current();
    const double span = 15 * hour;
    // Half a second into the pointer's second, clear of rounding at its edges.
    auto at = [&](int64_t instant) { return (static_cast<double>(instant - day.axis.start) + 0.5) / span * 300; };
    const PopoverGlance::Segment& first = day.segments[0];
    EXPECT_EQ(DayRibbon::pointerText(day, at(first.end - 1), 300).toStdString(), PopoverGlance::detail(first, calendar));
    EXPECT_EQ(DayRibbon::pointerText(day, at(first.start + 60), 300).toStdString(), "08:15–10:40 · at the computer · 2 h 25 m");
    // The end is exclusive: the next stretch (away) starts there.
    EXPECT_EQ(DayRibbon::pointerText(day, at(first.end), 300).toStdString(), PopoverGlance::detail(day.segments[1], calendar));
    EXPECT_NE(DayRibbon::pointerText(day, at(first.end), 300).toStdString().find("away"), std::string::npos);
    // Between stretches: the pointer's time.
    EXPECT_EQ(DayRibbon::pointerText(day, at(april15 + 13 * hour), 300).toStdString(), "At pointer: 13:00 · UTC");

    const PopoverGlance::Day blocks = testing::blockDay();
    EXPECT_EQ(DayRibbon::pointerText(blocks, 60, 300).toStdString(), "10:00–11:00 · 30 min");

    PopoverGlance::Day empty = day;
    empty.segments.clear();
    EXPECT_EQ(DayRibbon::pointerText(empty, 150, 300).toStdString(), "At pointer: 14:30 · UTC");
    // The card: the pointer text, then the title.
    QWidget window;
    window.resize(320, 60);
    auto* ribbon = new DayRibbon(empty, 14, &window);
    ribbon->setGeometry(10, 10, 300, ribbon->sizeHint().height());
    HoverDetailsSurface* surface = hoverDetailsSurface(&window, 280);
    window.show();
    testing::processWidgetEvents();
    ASSERT_EQ(ribbon->strip()->width(), 300);
    HoverDetailsTarget::of(ribbon->strip())->show(QPointF(150, 5));
    ASSERT_TRUE(surface->model().request());
    EXPECT_EQ(surface->model().request()->text, QStringLiteral("At pointer: 14:30 · UTC\nToday"));
}

TEST_F(DayRibbonTest, ItReadsThePresenceAndBlocksButNotTheAwayStretches) {
    const PopoverGlance::Day day = testing::ribbonDay();
    EXPECT_EQ(DayRibbon::spoken(day).toStdString(),
              "Today: 08:15–10:40 · at the computer · 2 h 25 m; 11:05–12:30 · at the computer · 1 h 25 m; "
              "14:00–14:00 · at the computer · 1 m; 15:00–16:50 · at the computer · 1 h 50 m");
    DayRibbon ribbon(day, 14);
    EXPECT_EQ(ribbon.strip()->accessibleName(), DayRibbon::spoken(day));
    EXPECT_EQ(DayRibbon::spoken(testing::blockDay()).toStdString(),
              "Yesterday: 09:00–10:00 · 12 min; 10:00–11:00 · 30 min; 11:00–12:00 · 45 min; 13:00–14:00 · 58 min");
    PopoverGlance::Day empty = day;
    empty.segments = {{april15 + 8 * hour, april15 + 9 * hour, true}};
    EXPECT_EQ(DayRibbon::spoken(empty), QStringLiteral("Today: no time at the computer"));
}

TEST_F(DayRibbonTest, MatchesItsGoldenImagesInLightAndDark) {
    auto draw = [](const PopoverGlance::Day& day) {
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(296, 48);
        auto* ribbon = new DayRibbon(day, 14, &window);
        ribbon->setGeometry(8, 8, 280, ribbon->sizeHint().height());
        return testing::renderWidget(window);
    };
    for (const char* scheme : {"light", "dark"}) {
        Appearance::set(std::string(scheme) == "dark" ? Appearance::Choice::dark : Appearance::Choice::light);
        testing::expectMatchesGoldenImage(draw(testing::ribbonDay()), __FILE__, std::string("DayRibbon-") + scheme);
        testing::expectMatchesGoldenImage(draw(testing::blockDay()), __FILE__, std::string("DayRibbonBlocks-") + scheme);
    }
}

}  // namespace
}  // namespace morrowlake
