#include "Core/CaptureRules/RateGuard.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

Instant instantAt(int64_t seconds, int milliseconds = 0) {
    return Instant(std::chrono::seconds(seconds) + std::chrono::milliseconds(milliseconds));
}

const WatchedDirectory src{"/w", "src"};
const WatchedDirectory docs{"/w", "docs"};

// 2024-05-01 10:10:00 UTC, 15:40 in Kolkata (+05:30).
constexpr int64_t base = 1714558200;

TEST(RateGuardTest, SixtyFirstEventInTheWindowTurnsNoisyUntilTheLocalHourEnds) {
    RateGuard guard(60, 60.0, Calendar::inTimeZone("Asia/Kolkata"));
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(guard.registerEvent(src, instantAt(base + i / 2, 300)), RateGuard::Decision{}) << i;
    }
    // Kolkata's hour 15:00-16:00 ends at 10:30 UTC, not at a multiple of 3600.
    const int64_t hourEnd = 1714559400;
    EXPECT_EQ(guard.registerEvent(src, instantAt(base + 30)), (RateGuard::Decision{true, true, hourEnd}));
    EXPECT_EQ(guard.registerEvent(src, instantAt(base + 31)), (RateGuard::Decision{true, false, hourEnd}));
    EXPECT_EQ(guard.registerEvent(src, instantAt(hourEnd - 1)), (RateGuard::Decision{true, false, hourEnd}));
    EXPECT_EQ(guard.registerEvent(docs, instantAt(base + 31)), RateGuard::Decision{});  // per directory

    // At the hour's end the directory is forgotten and counts from one again.
    EXPECT_EQ(guard.registerEvent(src, instantAt(hourEnd)), RateGuard::Decision{});
    for (int i = 0; i < 59; ++i) EXPECT_FALSE(guard.registerEvent(src, instantAt(hourEnd + 1)).isNoisy);
    EXPECT_TRUE(guard.registerEvent(src, instantAt(hourEnd + 2)).becameNoisy);
}

TEST(RateGuardTest, EventsAtOrBeforeTheWindowStartAreDropped) {
    RateGuard guard(60, 60.0, Calendar::inTimeZone("UTC"));
    for (int i = 0; i < 30; ++i) guard.registerEvent(src, instantAt(base));
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(guard.registerEvent(src, instantAt(base + 59)).isNoisy);
    // base + 60 drops the events at base exactly (at or before 60 s earlier): 31 remain.
    EXPECT_FALSE(guard.registerEvent(src, instantAt(base + 60)).isNoisy);
    for (int i = 0; i < 29; ++i) EXPECT_FALSE(guard.registerEvent(src, instantAt(base + 60)).isNoisy);
    RateGuard::Decision decision = guard.registerEvent(src, instantAt(base + 61));
    EXPECT_TRUE(decision.becameNoisy);
    EXPECT_EQ(decision.noisyUntil, 1714561200);  // 11:00 UTC
}

TEST(RateGuardTest, EndOfHour) {
    struct Case {
        const char* zone;
        int64_t second;
        int64_t end;
    };
    const Case cases[] = {
        {"UTC", base, 1714561200},
        {"Asia/Kolkata", base, 1714559400},
        {"Asia/Kathmandu", base, 1714558500},         // +05:45
        {"America/St_Johns", base, 1714559400},       // -02:30 in summer
        {"Asia/Kolkata", 1714559400, 1714563000},     // an hour's first second belongs to it
        {"Not/AZone", base, 1714561200},              // no zone: the next multiple of 3600
        {"UTC", -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RateGuard::endOfHour(c.second, Calendar::inTimeZone(c.zone)), c.end) << c.zone << " " << c.second;
    }
}

}  // namespace
}  // namespace morrowlake
