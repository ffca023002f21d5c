#include "Collectors/VPN/VPNCollector.hpp"

#include "Support/AsyncTest.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/StretchCollectorSupport.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

class FakeVPNProvider final : public VPNProvider {
public:
    explicit FakeVPNProvider(testing::Gate& gate) : gate_(gate) {}
    asio::awaitable<std::vector<VPNPayload>> tunnels() override {
        ++calls;
        co_await gate_.pass();
        co_return answer;
    }
    std::vector<VPNPayload> answer;
    int calls = 0;

private:
    testing::Gate& gate_;
};

class VPNCollectorTest : public ::testing::Test {
protected:
    static constexpr int64_t t0 = 1'700'000'000;

    std::shared_ptr<VPNCollector> make(bool enabled = true) {
        return std::make_shared<VPNCollector>(test.context(), provider, store, enabled, fixture.clock);
    }
    void at(int64_t seconds) { fixture.clock->set(Instant(std::chrono::seconds(t0 + seconds))); }
    std::string row(int64_t from, int64_t to, const std::string& key) {
        return std::to_string(t0 + from) + "-" + std::to_string(t0 + to) + " vpn " + key;
    }
    std::vector<std::string> rows() { return testing::stretchRows(fixture, "vpn"); }
    CollectorStatus status(const std::shared_ptr<VPNCollector>& collector) { return test.run(collector->status()); }

    testing::AsyncTest test;
    testing::EventStoreFixture fixture;
    testing::Gate gate;
    std::shared_ptr<FakeVPNProvider> provider = std::make_shared<FakeVPNProvider>(gate);
    std::shared_ptr<EventStore> store = std::make_shared<EventStore>(fixture.database, fixture.clock, fixture.calendar);
    const std::string office = "Office\x1f" "some";
};

TEST_F(VPNCollectorTest, TimedPollsExtendOneRowFromTheFirstSighting) {
    provider->answer = {VPNPayload("Office", false)};
    at(0);
    auto collector = make();
    test.run(collector->start());
    EXPECT_EQ(rows(), std::vector<std::string>{row(0, 0, office)});
    EXPECT_EQ(status(collector), CollectorStatus::makeRunning());
    EXPECT_TRUE(test.run(collector->isPolling()));
    EXPECT_EQ(test.timers().pendingSleeps(), std::vector<double>{60});

    at(60);
    test.advance(60);
    at(120);
    test.advance(60);
    EXPECT_EQ(rows(), std::vector<std::string>{row(0, 120, office)});
    EXPECT_EQ(provider->calls, 3);
}

TEST_F(VPNCollectorTest, AMissingVPNContinuesWithinTheGraceOnly) {
    struct Case {
        int64_t gap;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases{
        {150, {row(0, 150, office)}},
        {151, {row(0, 0, office), row(151, 151, office)}},
        {-10, {row(0, 0, office), row(-10, -10, office)}},  // a clock stepped back starts anew
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        fixture.sql("DELETE FROM events");
        provider->answer = {VPNPayload("Office", false)};
        at(0);
        auto collector = make();
        test.run(collector->start());
        provider->answer = {};
        at(c.gap > 0 ? c.gap / 2 : 0);
        test.run(collector->pollOnce());
        provider->answer = {VPNPayload("Office", false)};
        at(c.gap);
        test.run(collector->pollOnce());
        EXPECT_EQ(rows(), c.rows);
        test.run(collector->stop());
    }
}

TEST_F(VPNCollectorTest, ASwitchToFullTunnelIsANewStretch) {
    provider->answer = {VPNPayload("Office", false)};
    at(0);
    auto collector = make();
    test.run(collector->start());
    provider->answer = {VPNPayload("Office", true)};
    at(60);
    test.run(collector->pollOnce());
    EXPECT_EQ(rows(), (std::vector<std::string>{row(0, 0, office), row(60, 60, "Office\x1f" "all")}));
}

TEST_F(VPNCollectorTest, AFailedWriteKeepsTheRowSoTheNextWriteContinuesIt) {
    auto log = testing::RecordingLogSink::install();
    testing::FailingWrites failing(fixture);
    provider->answer = {VPNPayload("Office", false)};
    at(0);
    auto collector = make();
    test.run(collector->start());

    failing.set(true);
    at(60);
    test.run(collector->pollOnce());
    EXPECT_EQ(status(collector), CollectorStatus::makeError("Could not save VPN state"));
    EXPECT_EQ(log->formats(LogLevel::error), std::vector<std::string>{"Could not save a VPN stretch: %{private}s"});

    failing.set(false);
    at(120);
    test.run(collector->pollOnce());
    EXPECT_EQ(status(collector), CollectorStatus::makeRunning());
    EXPECT_EQ(rows(), std::vector<std::string>{row(0, 120, office)});
    EXPECT_FALSE(testing::hasOverlappingRows(fixture));
}

TEST_F(VPNCollectorTest, APauseDuringTheReadDropsItsAnswer) {
    provider->answer = {VPNPayload("Office", false)};
    gate.close();
    at(0);
    auto collector = make();
    auto started = test.spawn(collector->start());
    test.drain();
    EXPECT_EQ(gate.waiting(), 1);

    test.run(collector->setPaused(true));  // folds into one more pass after the held one
    gate.open();
    test.drain();
    EXPECT_TRUE(*started);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(status(collector), CollectorStatus::makeNotice("Paused"));
    EXPECT_FALSE(test.run(collector->isPolling()));
    EXPECT_EQ(provider->calls, 1);

    // Resuming polls at once and starts a new row; the same value again changes nothing.
    at(30);
    test.run(collector->setPaused(false));
    EXPECT_EQ(rows(), std::vector<std::string>{row(30, 30, office)});
    test.run(collector->setPaused(false));
    EXPECT_EQ(provider->calls, 2);
}

TEST_F(VPNCollectorTest, SwitchedOffItNeitherPollsNorTimes) {
    provider->answer = {VPNPayload("Office", false)};
    at(0);
    auto collector = make(false);
    test.run(collector->start());
    EXPECT_EQ(status(collector), CollectorStatus::makeDisabled());
    EXPECT_FALSE(test.run(collector->isPolling()));
    EXPECT_EQ(provider->calls, 0);

    test.run(collector->setEnabled(true));
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_TRUE(test.run(collector->isPolling()));
    test.run(collector->setEnabled(true));
    EXPECT_EQ(provider->calls, 1);

    test.run(collector->stop());
    EXPECT_EQ(status(collector), CollectorStatus::makeStopped());
    EXPECT_TRUE(test.timers().pendingSleeps().empty());
}

}  // namespace
}  // namespace morrowlake
