#include "App/Features/MainWindow/Navigator.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Core/Calendar/LocalDay.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {

void PrintTo(const HistoryRange& range, std::ostream* out) {
    *out << rawValue(range.preset) << "(\"" << range.from << "\", \"" << range.to << "\"" << (range.paging ? ", paged" : "")
         << ")";
}

namespace {

using NavigatorField = Navigator::Field;

const char* name(NavigatorField field) {
    switch (field) {
        case NavigatorField::period: return "period";
        case NavigatorField::settingsPane: return "settingsPane";
        case NavigatorField::settingsAnchor: return "settingsAnchor";
        case NavigatorField::hasExplicitRoute: return "hasExplicitRoute";
        case NavigatorField::section: return "section";
        case NavigatorField::highlightedRowID: return "highlightedRowID";
        case NavigatorField::highlightedDayKey: return "highlightedDayKey";
    }
    return "?";
}

// Every notification of a navigator, by field name, in the order they came.
struct Record {
    explicit Record(Navigator& navigator) {
        QObject::connect(&navigator, &Navigator::changed, [this](NavigatorField field) { fields.emplace_back(name(field)); });
    }
    std::vector<std::string> fields;
};

class NavigatorTest : public ::testing::Test {
protected:
    // Berlin: the night from Saturday 30 to Sunday 31 March 2024 loses an hour at 02:00.
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::current();

    Instant at(int day, int hour, int minute, int second) const { return *calendar.date(2024, 3, day, hour, minute, second); }
};

TEST_F(NavigatorTest, StartsOnTodayWithTheGeneralPaneAndNoRouteNorHighlight) {
    Navigator navigator(MainWindowSection::activity);
    EXPECT_EQ(navigator.period.get(), HistoryRange(HistoryRangePreset::today));
    EXPECT_EQ(navigator.period->from, "");
    EXPECT_FALSE(navigator.period->paging);
    EXPECT_EQ(navigator.settingsPane.get(), SettingsPane::general);
    EXPECT_FALSE(navigator.hasExplicitRoute.get());
    EXPECT_EQ(navigator.section.get(), MainWindowSection::activity);
    EXPECT_FALSE(navigator.highlightedRowID.get());
    EXPECT_FALSE(navigator.highlightedDayKey.get());

    Navigator inSettings(MainWindowSection::settings);
    EXPECT_EQ(inSettings.section.get(), MainWindowSection::settings);
}

TEST_F(NavigatorTest, ShowDayRoutesTodayYesterdayAndAnyOtherKeyAsTheNowItIsGiven) {
    struct Case {
        const char* label;
        Instant now;
        std::string dayKey;
        HistoryRange expected;
    };
    const Instant noon = at(30, 12, 0, 0);
    const Instant beforeMidnight = at(30, 23, 59, 59);
    const Instant afterMidnight = at(31, 0, 0, 0);
    auto custom = [](const std::string& key) { return HistoryRange(HistoryRangePreset::custom, key, key); };
    const std::vector<Case> cases = {
        {"today at noon", noon, "2024-03-30", HistoryRange(HistoryRangePreset::today)},
        {"yesterday at noon", noon, "2024-03-29", HistoryRange(HistoryRangePreset::yesterday)},
        {"two days back", noon, "2024-03-28", custom("2024-03-28")},
        {"an earlier year", noon, "2023-03-30", custom("2023-03-30")},
        {"a future day", noon, "2024-03-31", custom("2024-03-31")},
        {"no day key", noon, "garbage", custom("garbage")},
        {"empty", noon, "", custom("")},
        {"today, a second before midnight", beforeMidnight, "2024-03-30", HistoryRange(HistoryRangePreset::today)},
        {"yesterday, a second before midnight", beforeMidnight, "2024-03-29", HistoryRange(HistoryRangePreset::yesterday)},
        {"tomorrow, a second before midnight", beforeMidnight, "2024-03-31", custom("2024-03-31")},
        {"the new day, a second after", afterMidnight + std::chrono::seconds(1), "2024-03-31",
         HistoryRange(HistoryRangePreset::today)},
        {"the old day, a second after", afterMidnight + std::chrono::seconds(1), "2024-03-30",
         HistoryRange(HistoryRangePreset::yesterday)},
        {"two days back, a second after", afterMidnight + std::chrono::seconds(1), "2024-03-29", custom("2024-03-29")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Navigator::range(c.dayKey, c.now), c.expected);
        EXPECT_EQ(Navigator::range(c.dayKey, c.now, calendar), c.expected);

        // Without a row: both highlight fields absent, even after a highlighted route.
        Navigator navigator(MainWindowSection::settings);
        navigator.showDay("2020-01-01", std::string("lane:old"), c.now);
        navigator.showDay(c.dayKey, std::nullopt, c.now);
        EXPECT_EQ(navigator.period.get(), c.expected);
        EXPECT_FALSE(navigator.highlightedRowID.get());
        EXPECT_FALSE(navigator.highlightedDayKey.get());
        EXPECT_TRUE(navigator.hasExplicitRoute.get());
        EXPECT_EQ(navigator.section.get(), MainWindowSection::activity);

        // With a row: the row and its day.
        navigator.showDay(c.dayKey, std::string("lane:editor"), c.now);
        EXPECT_EQ(navigator.period.get(), c.expected);
        EXPECT_EQ(navigator.highlightedRowID.get(), std::optional<std::string>("lane:editor"));
        EXPECT_EQ(navigator.highlightedDayKey.get(), std::optional<std::string>(c.dayKey));
    }
}

TEST_F(NavigatorTest, TheDayFollowsTheZoneOfTheCalendar) {
    // 23:30 in Berlin is already the next day in Tokyo.
    const Instant now = at(30, 23, 30, 0);
    EXPECT_EQ(Navigator::range("2024-03-31", now, Calendar::inTimeZone("Asia/Tokyo")), HistoryRange(HistoryRangePreset::today));
    EXPECT_EQ(Navigator::range("2024-03-30", now, Calendar::inTimeZone("Asia/Tokyo")),
              HistoryRange(HistoryRangePreset::yesterday));
    EXPECT_EQ(Navigator::range("2024-03-31", now), HistoryRange(HistoryRangePreset::custom, "2024-03-31", "2024-03-31"));
}

TEST_F(NavigatorTest, ShowDayWritesItsFieldsInOrderAndAPeriodObserverSeesTheNewHighlight) {
    Navigator navigator(MainWindowSection::settings);
    Record record(navigator);
    std::optional<std::string> rowSeenByPeriod;
    std::optional<std::string> daySeenByPeriod;
    QObject::connect(&navigator, &Navigator::changed, [&](NavigatorField field) {
        if (field != NavigatorField::period) return;
        rowSeenByPeriod = navigator.highlightedRowID.get();
        daySeenByPeriod = navigator.highlightedDayKey.get();
    });

    navigator.showDay("2024-03-12", std::string("lane:editor"), at(30, 12, 0, 0));
    EXPECT_EQ(record.fields,
              (std::vector<std::string>{"hasExplicitRoute", "highlightedDayKey", "highlightedRowID", "period", "section"}));
    EXPECT_EQ(rowSeenByPeriod, std::optional<std::string>("lane:editor"));
    EXPECT_EQ(daySeenByPeriod, std::optional<std::string>("2024-03-12"));

    // The same route again changes nothing, so nothing reloads.
    record.fields.clear();
    navigator.showDay("2024-03-12", std::string("lane:editor"), at(30, 12, 0, 0));
    EXPECT_TRUE(record.fields.empty());

    // Another row of the same day: only the row.
    navigator.showDay("2024-03-12", std::string("lane:terminal"), at(30, 12, 0, 0));
    EXPECT_EQ(record.fields, (std::vector<std::string>{"highlightedRowID"}));
}

TEST_F(NavigatorTest, ShowFromSettingsClearsTheHighlightAndBringsActivityForward) {
    Navigator navigator(MainWindowSection::activity);
    navigator.showDay("2024-03-12", std::string("lane:editor"), at(30, 12, 0, 0));
    navigator.section = MainWindowSection::settings;
    Record record(navigator);

    const HistoryRange week(HistoryRangePreset::lastWeek);
    navigator.show(week);
    EXPECT_EQ(record.fields,
              (std::vector<std::string>{"highlightedRowID", "highlightedDayKey", "period", "section"}));
    EXPECT_EQ(navigator.period.get(), week);
    EXPECT_EQ(navigator.section.get(), MainWindowSection::activity);
    EXPECT_FALSE(navigator.highlightedRowID.get());
    EXPECT_FALSE(navigator.highlightedDayKey.get());
    EXPECT_TRUE(navigator.hasExplicitRoute.get());
}

TEST_F(NavigatorTest, RoutingToThePeriodShownNotifiesNoPeriodObserverYetMarksTheRoute) {
    Navigator navigator(MainWindowSection::activity);
    Record record(navigator);
    navigator.show(HistoryRange(HistoryRangePreset::today));
    EXPECT_EQ(record.fields, (std::vector<std::string>{"hasExplicitRoute"}));
    EXPECT_TRUE(navigator.hasExplicitRoute.get());

    // Today's key maps onto the period already shown.
    record.fields.clear();
    navigator.showDay(LocalDay::dayKey(at(30, 12, 0, 0), calendar), std::nullopt, at(30, 12, 0, 0));
    EXPECT_TRUE(record.fields.empty());

    // A custom range differing only in its paging is another period.
    navigator.period = HistoryRange(HistoryRangePreset::custom, "2024-03-01", "2024-03-07");
    record.fields.clear();
    navigator.show(HistoryRange(HistoryRangePreset::custom, "2024-03-01", "2024-03-07", HistoryPaging::week()));
    EXPECT_EQ(record.fields, (std::vector<std::string>{"period"}));
}

TEST_F(NavigatorTest, PlainWritesNotifyOnlyOnAChange) {
    Navigator navigator(MainWindowSection::activity);
    Record record(navigator);
    navigator.settingsPane = SettingsPane::general;
    navigator.section = MainWindowSection::activity;
    navigator.highlightedRowID = std::nullopt;
    navigator.hasExplicitRoute = false;
    EXPECT_TRUE(record.fields.empty());

    navigator.settingsPane = SettingsPane::capture;
    navigator.section = MainWindowSection::settings;
    navigator.highlightedRowID = std::string("lane:editor");
    navigator.highlightedRowID = std::string("lane:editor");
    navigator.highlightedRowID = std::nullopt;
    EXPECT_EQ(record.fields, (std::vector<std::string>{"settingsPane", "section", "highlightedRowID", "highlightedRowID"}));
    // A pane of its own sets no route.
    EXPECT_FALSE(navigator.hasExplicitRoute.get());
}

TEST(MainWindowSectionTest, RawValuesAreTheCaseNames) {
    EXPECT_EQ(rawValue(MainWindowSection::activity), "activity");
    EXPECT_EQ(rawValue(MainWindowSection::settings), "settings");
    EXPECT_EQ(mainWindowSection("settings"), MainWindowSection::settings);
    EXPECT_EQ(mainWindowSection("activity"), MainWindowSection::activity);
    EXPECT_FALSE(mainWindowSection("Settings"));
    EXPECT_FALSE(mainWindowSection(""));
}

}  // namespace
}  // namespace morrowlake
