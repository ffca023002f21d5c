#include "App/UI/MenuBar/PeriodHeader.hpp"

#include <gtest/gtest.h>

#include <QTest>

#include <vector>

#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class PeriodHeaderTest : public testing::WidgetTest {};

TEST_F(PeriodHeaderTest, TheNineStepLabels) {
    struct Case {
        const char* latest;
        std::array<const char*, 3> labels;
    };
    const Case cases[] = {
        {"today", {"Previous day", "Next day", "Back to today"}},
        {"this week", {"Previous week", "Next week", "Back to this week"}},
        {"this month", {"Previous month", "Next month", "Back to this month"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latest);
        const std::array<QString, 3> labels = PeriodHeader::stepLabels(c.latest);
        PeriodHeader header("Title", 10, {true, true}, c.latest, {}, {}, {});
        for (size_t index = 0; index < 3; ++index) {
            EXPECT_EQ(labels[index], c.labels[index]);
            // The label is both the tool tip and the accessible name.
            EXPECT_EQ(header.stepButtons()[index]->toolTip(), c.labels[index]);
            EXPECT_EQ(header.stepButtons()[index]->accessibleName(), c.labels[index]);
        }
    }
}

TEST_F(PeriodHeaderTest, AtTheLatestPeriodForwardAndBackToAreDisabledQuaternaryAndNeverFilled) {
    struct Case {
        const char* name;
        PopoverGlance::Stepping stepping;
        std::array<bool, 3> enabled;
    };
    const Case cases[] = {
        {"latest, can go back", {true, false}, {true, false, false}},
        {"latest, nothing earlier", {false, false}, {false, false, false}},
        {"stepped back", {true, true}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* header = new PeriodHeader("This week", 60, c.stepping, "this week", {}, {}, {}, &window);
        window.resize(300, 30);
        header->resize(300, 30);
        window.show();
        for (size_t index = 0; index < 3; ++index) {
            StepButton* button = header->stepButtons()[index];
            EXPECT_EQ(button->isEnabled(), c.enabled[index]);
            EXPECT_EQ(StepButton::symbolColour(button->isEnabled()),
                      c.enabled[index] ? Appearance::Label::secondary : Appearance::Label::quaternary);
            // The pointer over it sets the flag; the fill follows only when enabled.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(button, &enter);
            EXPECT_TRUE(button->isHovering());
            EXPECT_DOUBLE_EQ(StepButton::fillOpacity(button->isHovering(), button->isEnabled()), c.enabled[index] ? 0.08 : 0);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(button, &leave);
            EXPECT_FALSE(button->isHovering());
        }
    }
}

TEST_F(PeriodHeaderTest, BackToCallsOnLatestOnceAndNeverOnStep) {
    std::vector<int> steps;
    int latest = 0;
    int opened = 0;
    QWidget window;
    auto* header = new PeriodHeader(
        "Week 14", 60, {true, true}, "this week", [&](int by) { steps.push_back(by); }, [&] { ++latest; },
        [&] { ++opened; }, &window);
    window.resize(300, 30);
    header->resize(300, 30);
    window.show();
    QTest::mouseClick(header->stepButtons()[2], Qt::LeftButton);
    EXPECT_EQ(latest, 1);
    EXPECT_TRUE(steps.empty());
    QTest::mouseClick(header->stepButtons()[0], Qt::LeftButton);
    QTest::mouseClick(header->stepButtons()[1], Qt::LeftButton);
    EXPECT_EQ(steps, (std::vector<int>{-1, 1}));
    EXPECT_EQ(latest, 1);
    QTest::mouseClick(header->titleButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

TEST_F(PeriodHeaderTest, TheTitleReadsTheActiveTimeAndZeroIsADash) {
    EXPECT_EQ(PeriodHeader::minutesText(0), QStringLiteral("· —"));
    EXPECT_EQ(PeriodHeader::minutesText(65), QStringLiteral("· 1 h 5 m"));
    PeriodHeader empty("Today", 0, {}, "today", {}, {}, {});
    EXPECT_EQ(empty.titleButton()->accessibleName(), QStringLiteral("Today, no active time"));
    EXPECT_EQ(empty.titleButton()->accessibleDescription(), QStringLiteral("Opens Activity for this period"));
    PeriodHeader busy("Today", 65, {}, "today", {}, {}, {});
    EXPECT_EQ(busy.titleButton()->accessibleName(), QStringLiteral("Today, 1 hour 5 minutes active"));
}

}  // namespace
}  // namespace morrowlake
