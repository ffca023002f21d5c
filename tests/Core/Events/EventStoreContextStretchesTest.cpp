#include <gtest/gtest.h>

#include "Core/Events/DeviceUsageHistory.hpp"
#include "Core/Events/DeviceUsagePayload.hpp"
#include "Core/Events/PowerHistory.hpp"
#include "Core/Events/PowerPayload.hpp"
#include "Core/Events/VPNHistory.hpp"
#include "Core/Events/VPNPayload.hpp"
#include "Core/Events/WiFiHistory.hpp"
#include "Core/Events/WiFiPayload.hpp"
#include "Support/EventFixtures.hpp"

using namespace morrowlake;

namespace {

constexpr char US = '\x1f';

class EventStoreContextStretchesTest : public ::testing::Test, protected morrowlake::testing::EventStoreFixture {
protected:
    const WiFiPayload home{WiFiPayload::State::connected, "Home"};

    std::optional<int64_t> wifi(const WiFiPayload& payload, std::optional<int64_t> continuing, int64_t t) {
        return store.recordWiFiSample(payload, continuing, instant(t));
    }
};

}  // namespace

TEST_F(EventStoreContextStretchesTest, WiFiObservationsExtendOnlyWithinTheRules) {
    const int64_t ten = at(2024, 3, 12, 10);
    const int64_t late = at(2024, 3, 12, 23, 59, 40);
    struct Case {
        const char* name;
        int64_t first;
        WiFiPayload second;
        int64_t secondAt;
        const char* between;  // SQL between the two writes, or nullptr
        bool passID;
        bool extends;
    };
    const WiFiPayload off(WiFiPayload::State::poweredOff, std::nullopt);
    const Case cases[] = {
        {"75 s extends", ten, home, ten + 75, nullptr, true, true},
        {"76 s inserts", ten, home, ten + 76, nullptr, true, false},
        {"same second extends", ten, home, ten, nullptr, true, true},
        {"clock went back", ten, home, ten - 1, nullptr, true, false},
        {"across local midnight", late, home, late + 30, nullptr, true, false},
        {"other network", ten, {WiFiPayload::State::connected, "Office"}, ten + 30, nullptr, true, false},
        {"switched off", ten, off, ten + 30, nullptr, true, false},
        {"no id passed", ten, home, ten + 30, nullptr, false, false},
        {"row gone", ten, home, ten + 30, "DELETE FROM events", true, false},
        {"row not wifi", ten, home, ten + 30, "UPDATE events SET kind = 'vpn'", true, false},
        {"no last_ts", ten, home, ten + 30, "UPDATE events SET last_ts = NULL", true, false},
        {"gap counts from last_ts", ten, home, ten + 100, "UPDATE events SET last_ts = last_ts + 50", true, true},
    };
    for (const auto& c : cases) {
        sql("DELETE FROM events");
        const std::optional<int64_t> first = wifi(home, std::nullopt, c.first);
        ASSERT_TRUE(first) << c.name;
        if (c.between) sql(c.between);
        const std::optional<int64_t> second = wifi(c.second, c.passID ? first : std::nullopt, c.secondAt);
        ASSERT_TRUE(second) << c.name;
        const std::vector<Event> all = rows();
        if (c.extends) {
            EXPECT_EQ(second, first) << c.name;
            ASSERT_EQ(all.size(), 1u) << c.name;
            EXPECT_EQ(all[0].lastTs, c.secondAt) << c.name;
            EXPECT_EQ(all[0].samples, 2) << c.name;
        } else {
            EXPECT_NE(second, first) << c.name;
            EXPECT_EQ(all.back().ts, c.secondAt) << c.name;
            EXPECT_EQ(all.back().lastTs, c.secondAt) << c.name;
            EXPECT_EQ(all.back().samples, 1) << c.name;
        }
    }

    // A continued row of a kind this build does not know is left alone.
    sql("DELETE FROM events");
    const std::optional<int64_t> first = wifi(home, std::nullopt, ten);
    sql("UPDATE events SET kind = 'zzz'");
    EXPECT_NE(wifi(home, first, ten + 30), first);
    EXPECT_EQ(database->read([](Connection& db) {
        return db.value<int64_t>("SELECT COUNT(*) FROM events WHERE kind = 'wifi' AND samples = 1");
    }), 1);
}

TEST_F(EventStoreContextStretchesTest, WiFiRowsReadBackAsOneRunPerNetwork) {
    const int64_t ten = at(2024, 3, 12, 10);
    std::optional<int64_t> id;
    for (int64_t t : {ten, ten + 30, ten + 60}) id = wifi(home, id, t);
    const std::optional<int64_t> off = wifi({WiFiPayload::State::poweredOff, "ignored"}, id, ten + 90);
    id = wifi(home, off, ten + 120);
    id = wifi(home, id, ten + 300);  // 180 s later: a new row of the same network

    const std::vector<Event> all = rows();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].ts, ten);
    EXPECT_EQ(all[0].lastTs, ten + 60);
    EXPECT_EQ(all[0].samples, 3);
    EXPECT_EQ(all[0].source, "wifi");
    EXPECT_EQ(all[0].key, std::nullopt);
    EXPECT_EQ(all[1].payload, R"({"state":"poweredOff"})");

    const WiFiHistory history = WiFiHistory::build(all);
    ASSERT_EQ(history.runs.size(), 3u);
    EXPECT_EQ(history.runs[2].segments, 2);
    EXPECT_EQ(history.runs[2].samples, 2);
    EXPECT_TRUE(history.runs[2].hasGaps());

    // The store's clock stands in for a missing time; a cleared range drops the insert.
    clock->set(instant(ten + 1000));
    ASSERT_TRUE(store.recordWiFiSample(home, std::nullopt));
    EXPECT_EQ(rows().back().ts, ten + 1000);
    clock->set(instant(ten + 2000));
    eraseHistory(ten + 1900, ten + 2100);
    EXPECT_EQ(store.recordWiFiSample(home, std::nullopt), std::nullopt);
}

TEST_F(EventStoreContextStretchesTest, DeviceStretchesAreKeyedBySourceAndCutAtMidnight) {
    const int64_t evening = at(2024, 3, 12, 23, 50);
    const int64_t midnight = at(2024, 3, 13);
    const DeviceUsagePayload mic(CaptureDevice::microphone, "Zoom", DeviceUsagePayload::Attribution::reported);
    std::optional<int64_t> id = store.recordDeviceUsage(mic, "us.zoom.xos", evening, evening + 60, std::nullopt);
    id = store.recordDeviceUsage(mic, "us.zoom.xos", evening, midnight + 120, id);

    const DeviceUsagePayload camera(CaptureDevice::camera, DeviceUsagePayload::unknownApp,
                                    DeviceUsagePayload::Attribution::unknown);
    store.recordDeviceUsage(camera, "", midnight + 500, midnight + 560, std::nullopt);

    const std::vector<Event> all = rows();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].key, std::string("microphone") + US + "us.zoom.xos");
    EXPECT_EQ(all[0].lastTs, midnight);
    EXPECT_EQ(all[1].ts, midnight);
    EXPECT_EQ(all[1].lastTs, midnight + 120);
    EXPECT_EQ(id, all[1].id);
    EXPECT_EQ(all[0].payload, R"({"app":"Zoom","attribution":"reported","device":"microphone"})");
    EXPECT_EQ(all[2].source, "unknown");
    EXPECT_EQ(all[2].key, std::string("camera") + US + "unknown");

    const std::vector<DeviceUsageHistory::Interval> intervals = DeviceUsageHistory::intervals(all);
    ASSERT_EQ(intervals.size(), 3u);
    EXPECT_EQ(intervals[0].seconds(), midnight - evening);
    EXPECT_EQ(intervals[1].seconds(), 120);
    EXPECT_EQ(intervals[2].bundleID, "");
    EXPECT_EQ(intervals[2].usage.app, "Unknown app");
}

TEST_F(EventStoreContextStretchesTest, VPNStretchesContinueOnlyWithTheSameKey) {
    const int64_t noon = at(2024, 3, 12, 12);
    const VPNPayload full(std::string("  Work\n"), true);
    std::optional<int64_t> id = store.recordVPN(full, noon, noon, std::nullopt);
    id = store.recordVPN(full, noon, noon + 60, id);
    // The scope changed: the same row id does not continue a stretch of another key.
    const std::optional<int64_t> other = store.recordVPN(VPNPayload(std::string("Work"), false), noon, noon + 120, id);
    EXPECT_NE(other, id);

    const std::vector<Event> all = rows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].source, "vpn");
    EXPECT_EQ(all[0].key, std::string("Work") + US + "all");
    EXPECT_EQ(all[0].payload, R"({"all_traffic":true,"name":"Work"})");
    EXPECT_EQ(all[0].lastTs, noon + 60);
    EXPECT_EQ(all[1].key, std::string("Work") + US + "some");

    const std::vector<VPNHistory::Interval> intervals = VPNHistory::intervals(all);
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_EQ(intervals[0].vpn, full);
    EXPECT_EQ(intervals[0].seconds(), 60);
}

TEST_F(EventStoreContextStretchesTest, PowerRowsTakeTheirSourceFromTheState) {
    const int64_t noon = at(2024, 3, 12, 12);
    using S = PowerPayload::State;
    struct Case {
        S state;
        std::optional<std::string> bundleID;
        const char* source;
        std::string key;
    };
    const Case cases[] = {
        {S::screenOn, std::nullopt, "unknown", std::string("screen_on") + US + "unknown"},
        {S::screenOn, "", "unknown", std::string("screen_on") + US + "unknown"},
        {S::keptAwake, "com.apple.Music", "com.apple.Music", std::string("kept_awake") + US + "com.apple.Music"},
        {S::lowPower, "com.apple.Music", "power", "low_power"},
        {S::ac, std::nullopt, "power", "ac"},
    };
    for (const auto& c : cases) {
        sql("DELETE FROM events");
        ASSERT_TRUE(store.recordPower(PowerPayload(c.state, "Music"), c.bundleID, noon, noon + 400, std::nullopt));
        const std::vector<Event> all = rows();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].kind, EventKind::power);
        EXPECT_EQ(all[0].source, c.source);
        EXPECT_EQ(all[0].key, c.key);
        EXPECT_EQ(all[0].lastTs, noon + 400);
    }

    // A kept-awake stretch over midnight is cut into one row per local day.
    sql("DELETE FROM events");
    const int64_t midnight = at(2024, 3, 13);
    store.recordPower(PowerPayload(S::keptAwake, "Music"), std::string("com.apple.Music"), midnight - 600,
                      midnight + 600, std::nullopt);
    const std::vector<PowerHistory::Interval> intervals = PowerHistory::intervals(rows());
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_EQ(intervals[0].end, midnight);
    EXPECT_EQ(intervals[1].start, midnight);
    EXPECT_EQ(intervals[1].bundleID, "com.apple.Music");
}
