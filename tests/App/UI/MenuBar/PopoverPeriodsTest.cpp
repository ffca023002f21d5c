#include "App/UI/MenuBar/PopoverPeriods.hpp"

#include <gtest/gtest.h>

#include <QTest>

#include "App/UI/MenuBar/PeriodGlances.hpp"
#include "App/UI/MenuBar/PeriodHeader.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using Period = PopoverGlance::Period;

class PopoverPeriodsTest : public testing::WidgetTest {};

TEST_F(PopoverPeriodsTest, HeadersStepTheirOwnPeriodAndTitlesOpenTheDayOrTheRange) {
    PopoverGlance glance = testing::fixedGlance();
    glance.week.stepping = {true, true};
    glance.week.range = HistoryRange(HistoryRangePreset::custom, "2026-04-06", "2026-04-12");
    std::vector<std::pair<Period, int>> steps;
    std::vector<Period> latest;
    std::vector<std::string> days;
    std::vector<HistoryRange> ranges;
    PopoverPeriods::Callbacks callbacks{
        [&](Period period, int by) { steps.emplace_back(period, by); },
        [&](Period period) { latest.push_back(period); },
        [&](const std::string& key) { days.push_back(key); },
        [&](const HistoryRange& range) { ranges.push_back(range); },
    };
    PopoverPeriods periods(glance, callbacks);
    periods.resize(300, periods.sizeHint().height());
    periods.show();

    EXPECT_EQ(periods.header(Period::day)->stepButtons()[2]->accessibleName(), "Back to today");
    EXPECT_EQ(periods.header(Period::month)->stepButtons()[0]->accessibleName(), "Previous month");
    QTest::mouseClick(periods.header(Period::week)->stepButtons()[2], Qt::LeftButton);
    EXPECT_EQ(latest, (std::vector<Period>{Period::week}));
    EXPECT_TRUE(steps.empty());
    QTest::mouseClick(periods.header(Period::month)->stepButtons()[0], Qt::LeftButton);
    QTest::mouseClick(periods.header(Period::day)->stepButtons()[0], Qt::LeftButton);
    EXPECT_EQ(steps, (std::vector<std::pair<Period, int>>{{Period::month, -1}, {Period::day, -1}}));

    QTest::mouseClick(periods.header(Period::day)->titleButton(), Qt::LeftButton);
    QTest::mouseClick(periods.header(Period::week)->titleButton(), Qt::LeftButton);
    QTest::mouseClick(periods.header(Period::month)->titleButton(), Qt::LeftButton);
    EXPECT_EQ(days, (std::vector<std::string>{"2026-04-15"}));
    EXPECT_EQ(ranges, (std::vector<HistoryRange>{glance.week.range, glance.month.range}));
}

TEST_F(PopoverPeriodsTest, MatchesItsGoldenImagesInLightAndDark) {
    auto draw = [] {
        QWidget window;
        window.setAutoFillBackground(true);
        auto* periods = new PopoverPeriods(testing::fixedGlance(), {}, &window);
        window.resize(296, periods->sizeHint().height() + 16);
        periods->setGeometry(8, 8, 280, periods->sizeHint().height());
        return testing::renderWidget(window);
    };
    testing::expectMatchesGoldenImage(draw(), __FILE__, "PopoverPeriods-light");
    Appearance::set(Appearance::Choice::dark);
    testing::expectMatchesGoldenImage(draw(), __FILE__, "PopoverPeriods-dark");
}

}  // namespace
}  // namespace morrowlake
