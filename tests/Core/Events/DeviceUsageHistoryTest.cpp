#include "Core/Events/DeviceUsageHistory.hpp"

#include <gtest/gtest.h>

#include "Support/EventRow.hpp"

using namespace morrowlake;

namespace {

using morrowlake::testing::eventRow;

const char* mic = R"({"app":"Zoom","attribution":"reported","device":"microphone"})";

}  // namespace

TEST(DeviceUsageHistoryTest, IntervalsKeepReadableDeviceRowsByStartThenID) {
    const std::vector<Event> events = {
        eventRow(5, EventKind::device, "us.zoom.xos", 200, 260, mic),
        eventRow(3, EventKind::device, "unknown", 200, 100, R"({"app":"Unknown app","attribution":"unknown","device":"camera"})"),
        eventRow(std::nullopt, EventKind::device, "a", 100, std::nullopt, mic),
        eventRow(7, EventKind::device, "a", 50, 60, R"({"app":"a","attribution":"other","device":"camera"})"),
        eventRow(8, EventKind::device, "a", 50, 60, R"({"app":"a","attribution":"unknown"})"),
        eventRow(9, EventKind::device, "a", 50, 60, "not json"),
        eventRow(10, EventKind::device, "a", 50, 60, std::nullopt),
        eventRow(11, EventKind::wifi, "a", 50, 60, mic),
    };
    const std::vector<DeviceUsageHistory::Interval> intervals = DeviceUsageHistory::intervals(events);
    ASSERT_EQ(intervals.size(), 3u);
    EXPECT_EQ(intervals[0].id, 0);  // no id
    EXPECT_EQ(intervals[0].end, 100);
    EXPECT_EQ(intervals[0].seconds(), 0);
    EXPECT_EQ(intervals[1].id, 3);
    EXPECT_EQ(intervals[1].bundleID, "");
    EXPECT_EQ(intervals[1].end, 200);  // last_ts before ts
    EXPECT_EQ(intervals[1].usage.device, CaptureDevice::camera);
    EXPECT_EQ(intervals[2].id, 5);
    EXPECT_EQ(intervals[2].bundleID, "us.zoom.xos");
    EXPECT_EQ(intervals[2].seconds(), 60);
}
