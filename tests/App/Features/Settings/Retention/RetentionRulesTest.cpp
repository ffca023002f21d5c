// What the Retention pane says, as tables over the settings and the maintenance status.

#include "App/Features/Settings/Retention/RetentionRules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Core/Foundation/CountFormatting.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

using Notice = RetentionRules::Notice;

// 2024-05-01 08:00 UTC.
const Instant ranAt = Instant(std::chrono::seconds(1714550400));

MaintenanceStatus withReport(std::vector<std::string> purgedDays = {}) {
    MaintenanceReport report;
    report.ranAt = ranAt;
    report.purgedDays = std::move(purgedDays);
    MaintenanceStatus status;
    status.lastMaintenance = report;
    return status;
}

Settings window(std::optional<int64_t> days) {
    Settings settings;
    settings.retention.rawRetentionDays = days;
    return settings;
}

class RetentionRulesTest : public ::testing::Test {
protected:
    testing::ScopedLocale locale{"en_US"};
};

TEST_F(RetentionRulesTest, PurgedDaysReadAsUpToThreeSortedKeysAndACount) {
    struct Case {
        std::optional<std::vector<std::string>> days;  // none: no report
        std::string text;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "\u2014"},
        {std::vector<std::string>{}, "none"},
        {std::vector<std::string>{"2024-04-02", "2024-04-01"}, "2024-04-01, 2024-04-02"},
        {std::vector<std::string>{"2024-04-04", "2024-04-01", "2024-04-03", "2024-04-02"},
         "4: 2024-04-01, 2024-04-02, 2024-04-03 +1"},
        {std::vector<std::string>{"2024-04-07", "2024-04-06", "2024-04-05", "2024-04-04", "2024-04-03", "2024-04-02",
                                  "2024-04-01"},
         "7: 2024-04-01, 2024-04-02, 2024-04-03 +4"},
    };
    for (const Case& c : cases) {
        const MaintenanceStatus status = c.days ? withReport(*c.days) : MaintenanceStatus{};
        EXPECT_EQ(RetentionRules::purgedText(status), c.text);
    }
}

TEST_F(RetentionRulesTest, LastRunFallsBackToTheDailyPassDayThenNotYet) {
    MaintenanceStatus dayOnly;
    dayOnly.lastMaintenanceDay = "2024-04-30";
    MaintenanceStatus unreadableDay;
    unreadableDay.lastMaintenanceDay = "yesterday";
    MaintenanceStatus both = withReport();
    both.lastMaintenanceDay = "2024-04-30";

    EXPECT_EQ(RetentionRules::lastRunText(both, utc), RetentionRules::date(ranAt, true, utc));
    EXPECT_EQ(RetentionRules::lastRunText(dayOnly, utc), "Apr 30, 2024");
    EXPECT_EQ(RetentionRules::lastRunText(unreadableDay, utc), "not yet");
    EXPECT_EQ(RetentionRules::lastRunText(MaintenanceStatus{}, utc), "not yet");
    EXPECT_NE(RetentionRules::date(ranAt, true, utc).find("8:00"), std::string::npos);
}

TEST_F(RetentionRulesTest, TheVacuumPrefersTheReportsOwnFlag) {
    MaintenanceStatus vacuumed = withReport();
    vacuumed.lastMaintenance->ranFullVacuum = true;
    const Instant earlier = ranAt - std::chrono::hours(48);
    EXPECT_EQ(RetentionRules::vacuumText(vacuumed, earlier, utc), RetentionRules::date(ranAt, true, utc));
    EXPECT_EQ(RetentionRules::vacuumText(withReport(), earlier, utc), RetentionRules::date(earlier, true, utc));
    EXPECT_EQ(RetentionRules::vacuumText(withReport(), std::nullopt, utc), "not yet");
}

TEST_F(RetentionRulesTest, TheOverBudgetNoticeFollowsTheStoredWindowAndTheReport) {
    struct Case {
        std::optional<int64_t> stored;
        bool overBudgetReport;
        Notice notice;
    };
    const std::vector<Case> cases = {
        {7, false, {}},
        {7, true, {Notice::Kind::warning, "Over budget: raw events are already kept for only 7 days."}},
        {5, true, {Notice::Kind::warning, "Over budget: raw events are already kept for only 5 days."}},
        {30, false, {Notice::Kind::footnote, "Over budget, retention drops to 7 days automatically."}},
        {30, true, {Notice::Kind::warning, "Over budget: raw events are kept for 7 days instead of 30."}},
        {std::nullopt, false, {Notice::Kind::footnote, "Over budget, retention drops to 7 days automatically."}},
    };
    for (const Case& c : cases) {
        MaintenanceStatus status = withReport();
        status.lastMaintenance->overBudget = c.overBudgetReport;
        EXPECT_EQ(RetentionRules::overBudgetNotice(window(c.stored), status), c.notice)
            << c.stored.value_or(-1) << " " << c.overBudgetReport;
    }
}

TEST_F(RetentionRulesTest, TheSizeIsThePassesMeasureElseALiveOne) {
    const Locale english{"en_US"};
    MaintenanceStatus measured = withReport();
    measured.lastMaintenance->dbSizeBytes = 5'000'000;
    MaintenanceStatus zero = withReport();
    int measures = 0;
    auto live = [&measures](int64_t bytes) {
        return [&measures, bytes] {
            ++measures;
            return bytes;
        };
    };

    EXPECT_EQ(RetentionRules::sizeText(measured, true, live(1), english), CountFormatting::fileSize(5'000'000, english));
    EXPECT_EQ(measures, 0) << "a pass's size needs no measuring";
    EXPECT_EQ(RetentionRules::sizeText(zero, true, live(2'000'000), english), CountFormatting::fileSize(2'000'000, english));
    EXPECT_EQ(RetentionRules::sizeText(zero, true, live(0), english), "empty");
    EXPECT_EQ(RetentionRules::sizeText(MaintenanceStatus{}, false, live(9), english), "\u2014");
    EXPECT_EQ(measures, 2);
}

TEST_F(RetentionRulesTest, DefaultsAndTriggers) {
    EXPECT_EQ(RetentionRules::storedWindow(Settings{}), 14);
    EXPECT_EQ(RetentionRules::overBudgetWindow(Settings{}), 7);
    EXPECT_EQ(RetentionRules::budgetText(Settings{}), "250 MB");
    Settings budget;
    budget.retention.budgetMegabytes = 1024;
    EXPECT_EQ(RetentionRules::budgetText(budget), "1024 MB");
    EXPECT_EQ(RetentionRules::triggerText(MaintenanceReport::Trigger::daily), "automatic idle cleanup");
    EXPECT_EQ(RetentionRules::triggerText(MaintenanceReport::Trigger::overBudget), "the database going over budget");
    EXPECT_EQ(RetentionRules::triggerText(MaintenanceReport::Trigger::manual), "you");
}

}  // namespace
}  // namespace morrowlake
