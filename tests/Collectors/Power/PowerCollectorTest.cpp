#include "Collectors/Power/PowerCollector.hpp"

#include "Support/AsyncTest.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/StretchCollectorSupport.hpp"
#include "Support/TestTime.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using Effect = PowerAssertion::Effect;
const DeviceApp player{"org.videolan.VLC", "VLC"};
const DeviceApp backup{"org.gnome.DejaDup", "Backups"};


class FakePresence final : public SessionPresenceProvider {
public:
    asio::awaitable<SessionPresence> presence() override { co_return current; }
    SessionPresence current{true, {}, at(500), std::nullopt};
};

class FakePowerProvider final : public PowerProvider {
public:
    explicit FakePowerProvider(testing::Gate& gate) : gate_(gate) {}
    asio::awaitable<std::vector<PowerAssertion>> assertions() override {
        ++assertionReads;
        co_await gate_.pass();
        co_return locks;
    }
    asio::awaitable<std::optional<DeviceApp>> frontmostApp() override { co_return frontmost; }
    std::optional<std::string> unavailableReason() const override { return unavailable; }

    std::vector<PowerAssertion> locks;
    std::optional<DeviceApp> frontmost;
    std::optional<std::string> unavailable;
    int assertionReads = 0;

private:
    testing::Gate& gate_;
};

class PowerCollectorTest : public ::testing::Test {
protected:
    std::shared_ptr<PowerCollector> make(bool enabled = true) {
        return std::make_shared<PowerCollector>(test.context(), provider, presence, store, enabled, fixture.clock);
    }
    void pollAt(int64_t seconds, const std::shared_ptr<PowerCollector>& collector) {
        fixture.clock->set(at(seconds));
        test.run(collector->pollOnce());
    }
    std::string row(int64_t from, int64_t to, const DeviceApp& app, const char* state) {
        return std::to_string(from) + "-" + std::to_string(to) + " " + app.bundleID + " " + state + "\x1f" + app.bundleID;
    }
    std::vector<std::string> rows() { return testing::stretchRows(fixture, "power"); }
    // The user idle in front of the screen since 1000 while the player holds its screen lock.
    std::shared_ptr<PowerCollector> watchingAVideo() {
        fixture.clock->set(at(900));
        auto collector = make();
        test.run(collector->start());
        presence->current = {false, {SessionBlocker::idle}, at(500), at(1000)};
        provider->locks = {PowerAssertion(Effect::screen, player, false, 800, "vlc")};
        provider->frontmost = player;
        return collector;
    }

    testing::AsyncTest test;
    testing::EventStoreFixture fixture;
    testing::Gate gate;
    std::shared_ptr<FakePowerProvider> provider = std::make_shared<FakePowerProvider>(gate);
    std::shared_ptr<FakePresence> presence = std::make_shared<FakePresence>();
    std::shared_ptr<EventStore> store = std::make_shared<EventStore>(fixture.database, fixture.clock, fixture.calendar);
};

TEST_F(PowerCollectorTest, APresentUserReadsNoLocks) {
    provider->locks = {PowerAssertion(Effect::system, backup, false, 400, "deja-dup")};
    fixture.clock->set(at(900));
    auto collector = make();
    test.run(collector->start());
    fixture.clock->set(at(930));
    test.advance(30);
    EXPECT_EQ(provider->assertionReads, 0);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeRunning());
}

TEST_F(PowerCollectorTest, ScreenOnBeginsAtTheLastInputOnceItLastsAMinute) {
    auto collector = watchingAVideo();
    pollAt(1030, collector);
    EXPECT_TRUE(rows().empty());
    pollAt(1060, collector);
    EXPECT_EQ(rows(), std::vector<std::string>{row(1000, 1060, player, "screen_on")});
    pollAt(1090, collector);
    EXPECT_EQ(rows(), std::vector<std::string>{row(1000, 1090, player, "screen_on")});
}

TEST_F(PowerCollectorTest, TheGraceEndsAtSeventyFiveSeconds) {
    struct Case {
        int64_t gap;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases{
        {75, {row(1000, 1135, player, "screen_on")}},
        // A new stretch after the grace begins where the lapsed one ended, not at the last input.
        {76, {row(1000, 1060, player, "screen_on"), row(1060, 1136, player, "screen_on")}},
        {-10, {row(1000, 1060, player, "screen_on")}},  // a clock stepped back starts anew
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        fixture.sql("DELETE FROM events");
        auto collector = watchingAVideo();
        pollAt(1060, collector);
        provider->frontmost.reset();  // not sighted in between
        pollAt(1060 + std::max<int64_t>(c.gap, 0) / 2, collector);
        provider->frontmost = player;
        pollAt(1060 + c.gap, collector);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_FALSE(testing::hasOverlappingRows(fixture));
        test.run(collector->stop());
    }
}

TEST_F(PowerCollectorTest, KeptAwakeBeginsWhenTheUserLeftAndNeedsFiveMinutes) {
    fixture.clock->set(at(900));
    auto collector = make();
    test.run(collector->start());
    presence->current = {false, {SessionBlocker::screenLocked}, at(500), at(2000)};
    provider->locks = {PowerAssertion(Effect::system, backup, false, 1000, "deja-dup"),
                       PowerAssertion(Effect::system, player, false, 400, "vlc")};  // before the user came
    pollAt(2290, collector);
    EXPECT_TRUE(rows().empty());
    pollAt(2300, collector);
    EXPECT_EQ(rows(), std::vector<std::string>{row(2000, 2300, backup, "kept_awake")});
    EXPECT_EQ(provider->assertionReads, 2);
}

TEST_F(PowerCollectorTest, AFailedWriteThenASuccessLeavesOneRow) {
    auto log = testing::RecordingLogSink::install();
    testing::FailingWrites failing(fixture);
    auto collector = watchingAVideo();
    pollAt(1060, collector);
    failing.set(true);
    pollAt(1090, collector);
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeError("Could not save power state"));
    EXPECT_EQ(log->formats(LogLevel::error), std::vector<std::string>{"Could not save a power stretch: %{private}s"});
    failing.set(false);
    pollAt(1120, collector);
    EXPECT_EQ(rows(), std::vector<std::string>{row(1000, 1120, player, "screen_on")});
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeRunning());
}

TEST_F(PowerCollectorTest, APauseDuringTheReadDropsItAndResumingWatchesAnew) {
    auto collector = watchingAVideo();
    gate.close();
    fixture.clock->set(at(1060));
    auto polled = test.spawn(collector->pollOnce());
    test.drain();
    test.run(collector->setPaused(true));
    gate.open();
    test.drain();
    EXPECT_TRUE(*polled);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeNotice("Paused"));

    fixture.clock->set(at(1200));
    test.run(collector->setPaused(false));
    pollAt(1260, collector);
    EXPECT_EQ(rows(), std::vector<std::string>{row(1200, 1260, player, "screen_on")});
}

TEST_F(PowerCollectorTest, WithoutLogindTheStatusSaysWhy) {
    auto collector = watchingAVideo();
    provider->unavailable = "Power use cannot be read: The system bus is not available.";
    provider->locks.clear();
    pollAt(1060, collector);
    EXPECT_EQ(test.run(collector->status()),
              CollectorStatus::makeNotice("Power use cannot be read: The system bus is not available."));
    test.run(collector->setEnabled(false));
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeDisabled());
    EXPECT_FALSE(test.run(collector->isPolling()));
}

}  // namespace
}  // namespace morrowlake
