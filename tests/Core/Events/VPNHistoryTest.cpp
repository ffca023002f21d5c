#include "Core/Events/VPNHistory.hpp"

#include <gtest/gtest.h>

using namespace morrowlake;

namespace {

Event row(int64_t id, EventKind kind, int64_t ts, std::optional<int64_t> lastTs, std::optional<std::string> payload) {
    Event event;
    event.id = id;
    event.kind = kind;
    event.source = "vpn";
    event.ts = ts;
    event.lastTs = lastTs;
    event.payload = std::move(payload);
    return event;
}

}  // namespace

TEST(VPNHistoryTest, IntervalsKeepReadableVPNRowsByStartThenID) {
    const std::vector<VPNHistory::Interval> intervals = VPNHistory::intervals({
        row(9, EventKind::vpn, 100, 400, R"({"name":"Work","all_traffic":true})"),
        row(4, EventKind::vpn, 100, std::nullopt, "{}"),
        row(2, EventKind::vpn, 300, 200, R"({"all_traffic":false})"),
        row(5, EventKind::vpn, 50, 60, R"({"all_traffic":"true"})"),
        row(6, EventKind::vpn, 50, 60, "nope"),
        row(7, EventKind::power, 50, 60, R"({"name":"Work"})"),
    });
    ASSERT_EQ(intervals.size(), 3u);
    EXPECT_EQ(intervals[0], (VPNHistory::Interval{4, VPNPayload(std::nullopt, std::nullopt), 100, 100}));
    EXPECT_EQ(intervals[1], (VPNHistory::Interval{9, VPNPayload(std::string("Work"), true), 100, 400}));
    EXPECT_EQ(intervals[1].seconds(), 300);
    EXPECT_EQ(intervals[2].end, 300);
    EXPECT_EQ(intervals[2].seconds(), 0);
}
