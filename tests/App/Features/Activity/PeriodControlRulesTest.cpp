#include "App/Features/Activity/PeriodControlRules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Features/MainWindow/Navigator.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

using Preset = HistoryRangePreset;

// Monday 9 February 2026, noon.
const Instant now = *utc.date(2026, 2, 9, 12);

TEST(PeriodControlRulesTest, EveryPresetWordsItsButtonsAfterItsPaging) {
    struct Case {
        HistoryRange period;
        std::string unit;
        bool previous;
        bool next;
    };
    const Case cases[] = {
        {HistoryRange(Preset::today), "day", true, false},
        {HistoryRange(Preset::yesterday), "day", true, true},
        {HistoryRange(Preset::last7Days), "7 days", true, false},
        {HistoryRange(Preset::last30Days), "30 days", true, false},
        {HistoryRange(Preset::thisWeek), "week", true, false},
        {HistoryRange(Preset::lastWeek), "week", true, true},
        {HistoryRange(Preset::thisMonth), "month", true, false},
        {HistoryRange(Preset::lastMonth), "month", true, true},
        {HistoryRange(Preset::thisYear), "year", true, false},
        {HistoryRange(Preset::all), "period", false, false},
        {HistoryRange(Preset::custom, "2026-02-01", "2026-02-03"), "3 days", true, true},
        {HistoryRange(Preset::custom, "2026-01-05", "2026-01-11", HistoryPaging::week()), "week", true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.unit + " " + std::to_string(static_cast<int>(test.period.preset)));
        const PeriodControlRules::Texts texts = PeriodControlRules::texts(test.period, now, utc);
        EXPECT_EQ(texts.unitWord, test.unit);
        EXPECT_EQ(texts.previous.accessibilityLabel, "Previous " + test.unit);
        EXPECT_EQ(texts.next.accessibilityLabel, "Next " + test.unit);
        EXPECT_EQ(texts.previous.help, test.period.preset == Preset::all
                                           ? "Choose a shorter period to move through history"
                                           : "Previous " + test.unit + " (Ctrl+[)");
        EXPECT_EQ(texts.next.help, "Next " + test.unit + " (Ctrl+])");
        EXPECT_EQ(texts.previous.enabled, test.previous);
        EXPECT_EQ(texts.next.enabled, test.next);
        EXPECT_EQ(texts.today, (PeriodControlRules::Button{"Show today", "Show today (Ctrl+T)", true}));
    }
}

class PeriodControlStepTest : public ::testing::Test {
protected:
    PeriodControlStepTest() {
        testing::qtApplication();
        QObject::connect(&navigator, &Navigator::changed, [this](Navigator::Field field) {
            if (field == Navigator::Field::period) ++periodChanges;
        });
    }
    Navigator navigator{MainWindowSection::activity};
    int periodChanges = 0;
};

TEST_F(PeriodControlStepTest, EveryStepAndTodayMarkTheRouteAndTodayFromTodayChangesNothingVisible) {
    PeriodControlRules::showToday(navigator);
    EXPECT_TRUE(navigator.hasExplicitRoute.get());
    EXPECT_EQ(periodChanges, 0);

    navigator.hasExplicitRoute = false;
    EXPECT_FALSE(PeriodControlRules::move(navigator, 1, now, utc));  // nothing after today
    EXPECT_FALSE(navigator.hasExplicitRoute.get());
    EXPECT_TRUE(PeriodControlRules::move(navigator, -1, now, utc));
    EXPECT_TRUE(navigator.hasExplicitRoute.get());
    EXPECT_EQ(navigator.period.get().resolve(now, std::nullopt, utc).firstDayKey(utc), "2026-02-08");
    EXPECT_EQ(periodChanges, 1);

    navigator.hasExplicitRoute = false;
    PeriodControlRules::showToday(navigator);
    EXPECT_TRUE(navigator.hasExplicitRoute.get());
    EXPECT_EQ(navigator.period.get(), HistoryRange(Preset::today));

    navigator.period = HistoryRange(Preset::all);
    EXPECT_FALSE(PeriodControlRules::move(navigator, -1, now, utc));
    EXPECT_EQ(navigator.period.get(), HistoryRange(Preset::all));
}

}  // namespace
}  // namespace morrowlake
