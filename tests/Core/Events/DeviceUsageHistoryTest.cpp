#include "Core/Events/DeviceUsageHistory.hpp"

#include <gtest/gtest.h>

using namespace morrowlake;

namespace {

Event row(std::optional<int64_t> id, EventKind kind, std::string source, int64_t ts, std::optional<int64_t> lastTs,
          std::optional<std::string> payload) {
    Event event;
    event.id = id;
    event.kind = kind;
    event.source = std::move(source);
    event.ts = ts;
    event.lastTs = lastTs;
    event.payload = std::move(payload);
    return event;
}

const char* mic = R"({"app":"Zoom","attribution":"reported","device":"microphone"})";

}  // namespace

TEST(DeviceUsageHistoryTest, IntervalsKeepReadableDeviceRowsByStartThenID) {
    const std::vector<Event> events = {
        row(5, EventKind::device, "us.zoom.xos", 200, 260, mic),
        row(3, EventKind::device, "unknown", 200, 100, R"({"app":"Unknown app","attribution":"unknown","device":"camera"})"),
        row(std::nullopt, EventKind::device, "a", 100, std::nullopt, mic),
        row(7, EventKind::device, "a", 50, 60, R"({"app":"a","attribution":"other","device":"camera"})"),
        row(8, EventKind::device, "a", 50, 60, R"({"app":"a","attribution":"unknown"})"),
        row(9, EventKind::device, "a", 50, 60, "not json"),
        row(10, EventKind::device, "a", 50, 60, std::nullopt),
        row(11, EventKind::wifi, "a", 50, 60, mic),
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
