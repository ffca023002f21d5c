#include "Core/Presentation/ActivityDetails.hpp"

#include <gtest/gtest.h>

using namespace morrowlake;

TEST(ActivityDetailsTest, DurationWritesTheLargestUnitAndEverythingBelow) {
    const std::pair<int64_t, const char*> cases[] = {
        {-5, "0 s"}, {0, "0 s"}, {45, "45 s"}, {59, "59 s"}, {60, "1 m 0 s"}, {65, "1 m 5 s"},
        {3599, "59 m 59 s"}, {3600, "1 h 0 m 0 s"}, {3607, "1 h 0 m 7 s"}, {90061, "25 h 1 m 1 s"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(ActivityDetails::duration(seconds), text) << seconds;
}

TEST(ActivityDetailsTest, FormatterUsesTheCalendarsZone) {
    const auto formatter = ActivityDetails::formatter("EEE, d MMM yyyy · HH:mm:ss OOOO", Calendar::inTimeZone("Europe/Berlin"));
    EXPECT_EQ(formatter.string(int64_t{1'772'543'109}), "Tue, 3 Mar 2026 · 14:05:09 GMT+01:00");
}
