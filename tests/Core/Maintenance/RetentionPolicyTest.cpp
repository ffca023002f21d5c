#include "Core/Maintenance/RetentionPolicy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Settings/Settings.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using Derived = RetentionPolicy::DerivedState;
using Configuration = RetentionPolicy::Configuration;

constexpr int64_t budget = 262144000;
constexpr Derived complete = Derived::complete();
constexpr Derived withoutPlaces{true, false, true};

Configuration withRawDays(int64_t days) {
    Configuration configuration;
    configuration.rawRetentionDays = days;
    return configuration;
}

Configuration fromSettings(int64_t budgetMegabytes) {
    Settings settings;
    settings.retention.budgetMegabytes = budgetMegabytes;
    return settings.retentionPolicy();
}

class RetentionPolicyTest : public ::testing::Test {
protected:
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");

    Instant local(int year, int month, int day, int hour, int minute) const {
        return *calendar.date(year, month, day, hour, minute);
    }
};

// Europe/Berlin moves to summer time on 30 March 2025 and back on 26 October 2025: cutoffs on
// both sides of each change still fall on a local midnight, N calendar days back.
TEST_F(RetentionPolicyTest, RetentionDaysAndCutoffAcrossClockChanges) {
    struct Case {
        const char* name;
        Configuration configuration;
        DayStatus status;
        Derived derived;
        bool interpretation;
        int64_t size;
        int now[5];  // local year, month, day, hour, minute
        int64_t days;
        std::optional<const char*> cutoff;  // local "yyyy-MM-dd HH:mm"; none: nothing is purged
        bool warns;
    };
    const Case cases[] = {
        {"at the budget", Configuration::standard(), DayStatus::pending, complete, false, budget,
         {2025, 4, 5, 12, 0}, 14, "2025-03-22 00:00", false},
        {"one byte over", Configuration::standard(), DayStatus::pending, complete, false, budget + 1,
         {2025, 4, 5, 12, 0}, 7, "2025-03-29 00:00", false},
        {"incomplete beats over budget", Configuration::standard(), DayStatus::done, withoutPlaces, false, budget + 1,
         {2025, 4, 5, 12, 0}, 45, "2025-02-19 00:00", true},
        {"nothing derived", Configuration::standard(), DayStatus::done, Derived::none(), false, 0,
         {2025, 4, 5, 12, 0}, 45, "2025-02-19 00:00", true},
        {"interpretation, pending", Configuration::standard(), DayStatus::pending, complete, true, 0,
         {2025, 4, 5, 12, 0}, 45, "2025-02-19 00:00", true},
        {"interpretation, failed", Configuration::standard(), DayStatus::failed, complete, true, 0,
         {2025, 4, 5, 12, 0}, 45, "2025-02-19 00:00", true},
        {"interpretation, done, over budget", Configuration::standard(), DayStatus::done, complete, true, budget + 1,
         {2025, 4, 5, 12, 0}, 7, "2025-03-29 00:00", false},
        {"status ignored without interpretation", Configuration::standard(), DayStatus::pending, complete, false, 0,
         {2025, 4, 5, 12, 0}, 14, "2025-03-22 00:00", false},
        {"autumn change, 7 days", Configuration::standard(), DayStatus::pending, complete, false, budget + 1,
         {2025, 11, 2, 0, 30}, 7, "2025-10-26 00:00", false},
        {"autumn change, 14 days", Configuration::standard(), DayStatus::pending, complete, false, 0,
         {2025, 11, 2, 0, 30}, 14, "2025-10-19 00:00", false},
        {"23:59 before the autumn change", Configuration::standard(), DayStatus::pending, complete, false, 0,
         {2025, 10, 25, 23, 59}, 14, "2025-10-11 00:00", false},
        {"00:01 on the autumn change", Configuration::standard(), DayStatus::pending, complete, false, 0,
         {2025, 10, 26, 0, 1}, 14, "2025-10-12 00:00", false},
        {"23:59 on the autumn change", Configuration::standard(), DayStatus::pending, complete, false, 0,
         {2025, 10, 26, 23, 59}, 14, "2025-10-12 00:00", false},
        {"00:01 on the spring change", Configuration::standard(), DayStatus::pending, complete, false, 0,
         {2025, 3, 30, 0, 1}, 14, "2025-03-16 00:00", false},
        {"23:59 on the spring change", Configuration::standard(), DayStatus::pending, complete, false, 0,
         {2025, 3, 30, 23, 59}, 14, "2025-03-16 00:00", false},
        {"raw days 0 keeps today only", withRawDays(0), DayStatus::pending, complete, false, 0,
         {2025, 3, 30, 12, 0}, 0, "2025-03-30 00:00", false},
        {"raw days -3 never reaches past today", withRawDays(-3), DayStatus::pending, complete, false, 0,
         {2025, 3, 30, 12, 0}, -3, "2025-03-30 00:00", false},
        {"raw days beyond an int purge nothing", withRawDays(1'000'000'000'000), DayStatus::pending, complete, false,
         0, {2025, 3, 30, 12, 0}, 1'000'000'000'000, std::nullopt, false},
        {"raw days far below an int purge nothing", withRawDays(-1'000'000'000'000), DayStatus::pending, complete,
         false, 0, {2025, 3, 30, 12, 0}, -1'000'000'000'000, std::nullopt, false},
        {"raw days past the calendar purge nothing", withRawDays(2'000'000'000), DayStatus::pending, complete, false,
         0, {2025, 3, 30, 12, 0}, 2'000'000'000, std::nullopt, false},
        {"a 10^15 MB budget is never exceeded", fromSettings(1'000'000'000'000'000), DayStatus::pending, complete,
         false, std::numeric_limits<int64_t>::max(), {2025, 4, 5, 12, 0}, 14, "2025-03-22 00:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RetentionPolicy policy(c.configuration, calendar);
        const Instant now = local(c.now[0], c.now[1], c.now[2], c.now[3], c.now[4]);
        EXPECT_EQ(policy.retentionDays(c.status, c.derived, c.interpretation, c.size), c.days);

        std::optional<Instant> cutoff = policy.cutoff(c.status, c.derived, c.interpretation, c.size, now);
        auto purges = [&](const std::string& key) {
            return policy.shouldPurge(key, c.status, c.derived, c.interpretation, c.size, now);
        };
        auto warns = [&](const std::string& key) {
            return policy.purgesWithWarning(key, c.status, c.derived, c.interpretation, c.size, now);
        };
        if (!c.cutoff) {
            EXPECT_FALSE(cutoff);
            for (const char* old : {"1900-01-01", "2000-06-15", "2025-03-29"}) {
                EXPECT_FALSE(purges(old)) << old;
                EXPECT_FALSE(warns(old)) << old;
            }
            continue;
        }
        ASSERT_TRUE(cutoff);
        EXPECT_EQ(calendar.format(*cutoff, "yyyy-MM-dd HH:mm"), *c.cutoff);
        // The cutoff's day keeps its rows, the day before it goes; today always stays.
        const std::string kept = LocalDay::dayKey(*cutoff, calendar);
        const std::string purged = *LocalDay::dayKey(-1, kept, calendar);
        EXPECT_FALSE(purges(kept));
        EXPECT_TRUE(purges(purged));
        EXPECT_FALSE(purges(LocalDay::dayKey(now, calendar)));
        EXPECT_EQ(warns(purged), c.warns);
        EXPECT_FALSE(warns(kept));
    }
}

TEST_F(RetentionPolicyTest, DayKeysWithoutADateAreKept) {
    const RetentionPolicy policy(withRawDays(0), calendar);
    const Instant now = local(2025, 4, 5, 12, 0);
    for (const char* key : {"", "garbage", "2025", "--"}) {
        EXPECT_FALSE(policy.shouldPurge(key, DayStatus::pending, Derived::none(), false, 0, now)) << key;
        EXPECT_FALSE(policy.purgesWithWarning(key, DayStatus::pending, Derived::none(), false, 0, now)) << key;
    }
}

TEST_F(RetentionPolicyTest, DerivedStateAndEquality) {
    EXPECT_TRUE(Derived::complete().isComplete());
    EXPECT_FALSE(Derived::none().isComplete());
    for (const Derived partial : {Derived{false, true, true}, Derived{true, false, true}, Derived{true, true, false}})
        EXPECT_FALSE(partial.isComplete());

    const RetentionPolicy policy(Configuration::standard(), calendar);
    EXPECT_EQ(policy, RetentionPolicy(Configuration::standard(), Calendar::inTimeZone("Europe/Berlin")));
    EXPECT_NE(policy, RetentionPolicy(Configuration::standard(), Calendar::inTimeZone("UTC")));
    EXPECT_NE(policy, RetentionPolicy(withRawDays(13), calendar));
    EXPECT_FALSE(policy.isOverBudget(budget));
    EXPECT_TRUE(policy.isOverBudget(budget + 1));
}

}  // namespace
}  // namespace morrowlake
