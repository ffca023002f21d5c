#include "Collectors/Files/FloodGuard.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace morrowlake;

namespace {

FloodGuard standardGuard() { return FloodGuard(1000, 200, 120, 60); }

// Registers `count` events at one second; the answer for the last one.
bool burst(FloodGuard& guard, int64_t second, int count) {
    bool flooding = false;
    for (int i = 0; i < count; ++i) flooding = guard.registerEvent(second);
    return flooding;
}

// A guard flooding at second 0 whose window then drains to 150 events per window.
FloodGuard floodingThenQuieter(int64_t& second) {
    FloodGuard guard = standardGuard();
    EXPECT_TRUE(burst(guard, 0, 1001));
    second = 60;  // second 0 has left the window
    return guard;
}

}  // namespace

TEST(FloodGuardTest, StartsAboveTheThresholdWithinTheWindow) {
    FloodGuard guard = standardGuard();
    EXPECT_FALSE(burst(guard, 100, 1000));
    EXPECT_TRUE(guard.registerEvent(int64_t{100}));
    EXPECT_TRUE(guard.isFlooding);

    // Spread over exactly one window the events still add up; one second later the first leave.
    FloodGuard spread = standardGuard();
    for (int64_t s = 0; s < 60; ++s) burst(spread, s, 16);  // 960
    EXPECT_EQ(spread.total, 960);
    EXPECT_FALSE(spread.registerEvent(int64_t{60}));  // second 0 (16 events) left: 945
    EXPECT_EQ(spread.total, 945);
    EXPECT_FALSE(spread.counts.contains(0));
}

TEST(FloodGuardTest, CalmsOnlyAfterTheCountStaysLowForTheCalmPeriod) {
    int64_t s = 0;
    FloodGuard guard = floodingThenQuieter(s);
    // The first event of the low window starts the calm period at its own second.
    EXPECT_TRUE(guard.registerEvent(s));
    EXPECT_EQ(guard.calmSince, s);
    EXPECT_TRUE(guard.registerEvent(s + 119));
    EXPECT_FALSE(guard.registerEvent(s + 120));
    EXPECT_FALSE(guard.isFlooding);
    EXPECT_EQ(guard.calmSince, std::nullopt);

    // A window back at 200 during the calm period starts it over.
    guard = floodingThenQuieter(s);
    EXPECT_TRUE(guard.registerEvent(s));
    EXPECT_TRUE(burst(guard, s + 50, 199));  // the window now holds exactly 200
    EXPECT_EQ(guard.calmSince, std::nullopt);
    EXPECT_TRUE(guard.registerEvent(s + 111));  // window down to 1 again: a new calm period
    EXPECT_EQ(guard.calmSince, s + 111);
    EXPECT_TRUE(guard.registerEvent(s + 230));
    EXPECT_FALSE(guard.registerEvent(s + 231));
}

TEST(FloodGuardTest, TicksDateTheCalmBackToWhenTheLastEventLeftTheWindow) {
    FloodGuard guard = standardGuard();
    ASSERT_TRUE(burst(guard, 1000, 1001));
    guard.tick(int64_t{1100});
    EXPECT_EQ(guard.total, 0);
    EXPECT_EQ(guard.calmSince, 1060);
    EXPECT_TRUE(guard.isFlooding);
    guard.tick(int64_t{1179});
    EXPECT_TRUE(guard.isFlooding);
    guard.tick(int64_t{1180});
    EXPECT_FALSE(guard.isFlooding);

    // A tick on a calm guard only prunes.
    FloodGuard calm = standardGuard();
    calm.registerEvent(int64_t{5});
    calm.tick(int64_t{65});
    EXPECT_EQ(calm.total, 0);
    EXPECT_EQ(calm.calmSince, std::nullopt);
}

TEST(FloodGuardTest, ClampsItsSettingsAndStartsEmpty) {
    FloodGuard guard(0, -5, 0, 0);
    EXPECT_EQ(guard.threshold, 1);
    EXPECT_EQ(guard.calmThreshold, 0);
    EXPECT_EQ(guard.calmSeconds, 1);
    EXPECT_EQ(guard.windowSeconds, 1);
    EXPECT_EQ(guard.lastSecond, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(guard.lastEvent, std::numeric_limits<int64_t>::min());
    EXPECT_FALSE(guard.isFlooding);
    EXPECT_EQ(guard, FloodGuard(1, 0, 1, 1));
    // Instants are cut to whole seconds toward zero.
    EXPECT_FALSE(guard.registerEvent(instantFromUnixSeconds(7.9)));
    EXPECT_EQ(guard.lastEvent, 7);
}
