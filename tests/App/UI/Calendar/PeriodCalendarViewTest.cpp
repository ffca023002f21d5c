#include "App/UI/Calendar/PeriodCalendarView.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "App/UI/Kit/AnchoredPopover.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class PeriodCalendarViewTest : public testing::WidgetTest {
protected:
    // Thursday 20 March 2025, UTC, Sunday-first weeks.
    static PeriodCalendar model() {
        Calendar utc = Calendar::inTimeZone("UTC");
        utc.firstWeekday = 1;
        const Instant now = *utc.date(2025, 3, 20, 15);
        return PeriodCalendar(utc, "en_US", [now] { return now; });
    }

    Observed<HistoryRange> period{[] {}, HistoryRange(HistoryRangePreset::custom, "2025-03-03", "2025-03-12")};
};

QAbstractButton* cellFor(PeriodCalendarView& view, const CalendarDate& date) {
    for (int i = 0; i < PeriodCalendar::cellCount; ++i) {
        if (view.model().cellDate(i) == date) {
            return view.findChild<QAbstractButton*>(QStringLiteral("period-calendar-day-%1").arg(i));
        }
    }
    return nullptr;
}

QPushButton* button(QWidget& view, const QString& text) {
    for (QPushButton* candidate : view.findChildren<QPushButton*>()) {
        if (candidate->text() == text) return candidate;
    }
    return nullptr;
}

TEST_F(PeriodCalendarViewTest, CancelOrEscapeAfterPicksLeavesThePeriodAndApplyWritesIt) {
    for (const char* how : {"Cancel", "Escape", "Apply dates", "Return", "Enter"}) {
        SCOPED_TRACE(how);
        const HistoryRange before = period.get();
        QWidget window;
        auto* view = new PeriodCalendarView(period, model());
        AnchoredPopover popover(&window, view);
        window.resize(600, 600);
        window.show();
        popover.showAgainst(QRect(window.mapToGlobal(QPoint(10, 10)), QSize(40, 20)));
        testing::processWidgetEvents();
        ASSERT_TRUE(view->isVisible());
        EXPECT_EQ(view->findChild<QLabel*>("selected-date-range")->text(), QString::fromUtf8("3\u201312 Mar 2025"));

        QTest::mouseClick(cellFor(*view, {2025, 3, 18}), Qt::LeftButton);
        QTest::mouseClick(cellFor(*view, {2025, 3, 14}), Qt::LeftButton);
        EXPECT_EQ(view->findChild<QLabel*>("selected-date-range")->text(), QString::fromUtf8("14\u201318 Mar 2025"));
        // Tomorrow is disabled.
        EXPECT_FALSE(cellFor(*view, {2025, 3, 21})->isEnabled());

        const std::string kind = how;
        if (kind == "Cancel" || kind == "Apply dates") {
            QTest::mouseClick(button(*view, QString::fromUtf8(how)), Qt::LeftButton);
        } else {
            // Where a person's keys go once it has opened and the days were clicked: the open
            // popup's focus, else the popup.
            QWidget* keys = popover.focusWidget() ? popover.focusWidget() : &popover;
            QTest::keyClick(keys, kind == "Escape"   ? Qt::Key_Escape
                            : kind == "Enter" ? Qt::Key_Enter
                                              : Qt::Key_Return,
                            kind == "Enter" ? Qt::KeypadModifier : Qt::NoModifier);
        }
        testing::processWidgetEvents();
        EXPECT_FALSE(popover.isVisible());
        if (kind == "Cancel" || kind == "Escape") {
            EXPECT_EQ(period.get(), before);
        } else {
            EXPECT_EQ(period.get(), HistoryRange(HistoryRangePreset::custom, "2025-03-14", "2025-03-18"));
            period = before;
        }
    }
}

TEST_F(PeriodCalendarViewTest, ApplyDatesIsDisabledWithNoFirstDay) {
    PeriodCalendarView view(period, model());  // not shown yet: nothing picked
    QPushButton* apply = button(view, "Apply dates");
    ASSERT_TRUE(apply);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(view.findChild<QLabel*>("selected-date-range")->text(), "No dates selected");
    view.apply();
    EXPECT_EQ(period.get(), HistoryRange(HistoryRangePreset::custom, "2025-03-03", "2025-03-12"));
    view.show();
    testing::processWidgetEvents();
    EXPECT_TRUE(apply->isEnabled());
}

TEST_F(PeriodCalendarViewTest, AMonthWithASpanLightAndDark) {
    for (Appearance::Choice choice : {Appearance::Choice::light, Appearance::Choice::dark}) {
        Appearance::set(choice);
        PeriodCalendarView view(period, model());
        view.show();
        testing::processWidgetEvents();
        view.adjustSize();
        testing::processWidgetEvents();
        const char* name = choice == Appearance::Choice::light ? "PeriodCalendar-light" : "PeriodCalendar-dark";
        testing::expectMatchesGoldenImage(testing::renderWidget(view), __FILE__, name);
    }
}

}  // namespace
}  // namespace morrowlake
