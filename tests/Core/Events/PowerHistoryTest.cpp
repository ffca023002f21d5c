#include "Core/Events/PowerHistory.hpp"

#include <gtest/gtest.h>

#include "Support/EventRow.hpp"

using namespace morrowlake;

using morrowlake::testing::eventRow;

TEST(PowerHistoryTest, IntervalsNameTheAppOnlyForWrittenStates) {
    const std::vector<PowerHistory::Interval> intervals = PowerHistory::intervals({
        eventRow(8, EventKind::power, "com.apple.Music", 500, 900, R"({"state":"kept_awake","app":"Music"})"),
        eventRow(3, EventKind::power, "unknown", 100, 160, R"({"state":"screen_on"})"),
        eventRow(2, EventKind::power, "com.apple.Music", 300, std::nullopt, R"({"state":"ac"})"),
        eventRow(1, EventKind::power, "com.apple.Music", 500, 400, R"({"state":"screen_on"})"),
        eventRow(4, EventKind::power, "x", 50, 60, "not json"),
        eventRow(5, EventKind::power, "x", 50, 60, R"({"app":"a"})"),
        eventRow(6, EventKind::power, "x", 50, 60, R"({"state":"on_fire"})"),
        eventRow(7, EventKind::vpn, "x", 50, 60, R"({"state":"screen_on"})"),
    });
    ASSERT_EQ(intervals.size(), 4u);
    EXPECT_EQ(intervals[0].id, 3);
    EXPECT_EQ(intervals[0].bundleID, "");
    EXPECT_EQ(intervals[0].seconds(), 60);
    EXPECT_EQ(intervals[1].id, 2);
    EXPECT_EQ(intervals[1].bundleID, "");  // legacy state, whatever its source
    EXPECT_EQ(intervals[1].end, 300);
    EXPECT_EQ(intervals[2].id, 1);  // same start as id 8: lower id first
    EXPECT_EQ(intervals[2].seconds(), 0);
    EXPECT_EQ(intervals[3].id, 8);
    EXPECT_EQ(intervals[3].bundleID, "com.apple.Music");
    EXPECT_EQ(intervals[3].power, PowerPayload(PowerPayload::State::keptAwake, "Music"));
}
