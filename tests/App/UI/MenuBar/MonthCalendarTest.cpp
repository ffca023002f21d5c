#include "App/UI/MenuBar/MonthCalendar.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "App/UI/MenuBar/PeriodGlances.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class MonthCalendarTest : public testing::WidgetTest {};

TEST_F(MonthCalendarTest, AMonthFromAWednesdayHasTwoBlanksThatAreNothing) {
    std::vector<std::string> opened;
    QWidget window;
    auto* calendar = new MonthCalendar(testing::fixedMonth(), [&](const std::string& key) { opened.push_back(key); }, &window);
    window.resize(280, calendar->sizeHint().height());
    calendar->setGeometry(0, 0, 280, calendar->sizeHint().height());
    window.show();
    // One button per day of April, none for the five blanks.
    ASSERT_EQ(calendar->dayButtons().size(), 30u);
    const std::vector<QRectF> first = MonthCalendar::columns(280, MonthCalendar::rowTop(0), MonthCalendar::dayHeight);
    EXPECT_EQ(calendar->dayButtons()[0]->geometry().left(), std::lround(first[2].left()));
    EXPECT_EQ(calendar->childAt(first[0].center().toPoint()), nullptr);
    EXPECT_EQ(calendar->childAt(first[1].center().toPoint()), nullptr);
    EXPECT_EQ(calendar->dayButtons()[0]->accessibleName(), "Wednesday, 1 April 2026, 1 hour 10 minutes active");
    EXPECT_EQ(calendar->dayButtons()[0]->accessibleDescription(), "Opens this day");

    // A past day and today open; a future one is disabled and opens nothing.
    QTest::mouseClick(calendar->dayButtons()[14], Qt::LeftButton);
    QTest::mouseClick(calendar->dayButtons()[0], Qt::LeftButton);
    QTest::mouseClick(calendar->dayButtons()[20], Qt::LeftButton);
    EXPECT_FALSE(calendar->dayButtons()[20]->isEnabled());
    EXPECT_EQ(opened, (std::vector<std::string>{"2026-04-15", "2026-04-01"}));

    // A future day keeps its hover card: the pointer over the disabled button still asks for it.
    HoverDetailsSurface* surface = hoverDetailsSurface(&window, 280);
    QTest::mouseMove(calendar->dayButtons()[14], QPoint(3, 3));
    QTest::mouseMove(calendar->dayButtons()[20], QPoint(3, 3));
    testing::processWidgetEvents();
    ASSERT_TRUE(surface->model().request());
    EXPECT_EQ(surface->model().request()->text, "Tuesday, 21 April 2026\nActive time: —");
}

TEST_F(MonthCalendarTest, WeekTotalsAreAbsentZeroOrSet) {
    PopoverGlance::MonthRow row;
    struct Case {
        std::optional<int64_t> minutes;
        const char* text;
        const char* spoken;
    };
    const Case cases[] = {
        {std::nullopt, "", ""},
        {0, "—", "Week total, no active time"},
        {125, "2 h 5 m", "Week total, 2 hours 5 minutes active"},
    };
    for (const Case& c : cases) {
        row.minutes = c.minutes;
        EXPECT_EQ(MonthCalendar::total(row), c.text);
        EXPECT_EQ(MonthCalendar::totalAccessibilityLabel(row), c.spoken);
    }
    MonthCalendar calendar(testing::fixedMonth(), {});
    ASSERT_EQ(calendar.totals().size(), 5u);
    EXPECT_EQ(calendar.totals()[3]->accessibleName(), "");  // 20 to 26 April, all to come
    EXPECT_FALSE(calendar.totals()[2]->accessibleName().isEmpty());
}

TEST_F(MonthCalendarTest, TheHoverTextHasTheDayAndItsActiveTime) {
    PopoverGlance::MonthDay day;
    day.dayKey = "2026-04-07";
    day.day = 7;
    day.minutes = 95;
    EXPECT_EQ(MonthCalendar::hoverText(day), "Tuesday, 7 April 2026\nActive time: 1 h 35 m");
    EXPECT_EQ(MonthCalendar::headerInitials(), (std::vector<QString>{"M", "T", "W", "T", "F", "S", "S"}));
}

TEST_F(MonthCalendarTest, MatchesItsGoldenImagesInLightAndDark) {
    auto draw = [] {
        QWidget window;
        window.setAutoFillBackground(true);
        auto* calendar = new MonthCalendar(testing::fixedMonth(), {}, &window);
        window.resize(296, calendar->sizeHint().height() + 16);
        calendar->setGeometry(8, 8, 280, calendar->sizeHint().height());
        return testing::renderWidget(window);
    };
    testing::expectMatchesGoldenImage(draw(), __FILE__, "MonthCalendar-light");
    Appearance::set(Appearance::Choice::dark);
    testing::expectMatchesGoldenImage(draw(), __FILE__, "MonthCalendar-dark");
}

}  // namespace
}  // namespace morrowlake
