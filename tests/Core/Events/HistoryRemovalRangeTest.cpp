#include "Core/Events/HistoryRemovalRange.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(HistoryRemovalRangeTest, CasesTitlesAndCutoffs) {
    // 2025-03-04 10:07:30.900 UTC: the fraction is dropped before subtracting.
    const Instant now = Instant(std::chrono::milliseconds(1741082850900));
    struct Case {
        HistoryRemovalRange range;
        const char* raw;
        const char* title;
        int64_t cutoff;
    };
    const Case cases[] = {
        {HistoryRemovalRange::fifteenMinutes, "fifteenMinutes", "Last 15 minutes", 1741082850 - 900},
        {HistoryRemovalRange::oneHour, "oneHour", "Last hour", 1741082850 - 3600},
        {HistoryRemovalRange::oneDay, "oneDay", "Last 24 hours", 1741082850 - 86400},
        {HistoryRemovalRange::all, "all", "All history", 0},
    };
    ASSERT_EQ(HistoryRemovalRange::allCases().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(HistoryRemovalRange::allCases()[i], c.range);  // menu order
        EXPECT_EQ(c.range.rawValue(), c.raw);
        EXPECT_EQ(c.range.id(), c.raw);
        EXPECT_EQ(c.range.title(), c.title);
        EXPECT_EQ(c.range.cutoff(now), c.cutoff);
        EXPECT_EQ(HistoryRemovalRange::fromRawValue(c.raw), c.range);
    }
    for (const char* other : {"week", "All", "", "oneday"}) EXPECT_FALSE(HistoryRemovalRange::fromRawValue(other)) << other;
}

}  // namespace
}  // namespace morrowlake
