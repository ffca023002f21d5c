#include "Collectors/WiFi/WiFiCollector.hpp"

#include "Support/AsyncTest.hpp"
#include "Support/StretchCollectorSupport.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using State = WiFiPayload::State;

class FakeWiFiProvider final : public WiFiProvider {
public:
    explicit FakeWiFiProvider(testing::Gate& gate) : gate_(gate) {}
    asio::awaitable<WiFiReading> read() override {
        ++calls;
        co_await gate_.pass();
        co_return answer;
    }
    WiFiReading answer = WiFiReading::makeSample(WiFiPayload(State::connected, "Home"));
    int calls = 0;

private:
    testing::Gate& gate_;
};

class WiFiCollectorTest : public ::testing::Test {
protected:
    static constexpr int64_t t0 = 1'700'000'000;
    std::shared_ptr<WiFiCollector> make(bool enabled = true) {
        return std::make_shared<WiFiCollector>(test.context(), provider, store, enabled, fixture.clock);
    }
    void at(int64_t seconds) { fixture.clock->set(Instant(std::chrono::seconds(t0 + seconds))); }
    std::string row(int64_t from, int64_t to, const std::string& key) {
        return std::to_string(t0 + from) + "-" + std::to_string(t0 + to) + " wifi " + key;
    }
    std::vector<std::string> rows() { return testing::stretchRows(fixture, "wifi"); }

    testing::AsyncTest test;
    testing::EventStoreFixture fixture;
    testing::Gate gate;
    std::shared_ptr<FakeWiFiProvider> provider = std::make_shared<FakeWiFiProvider>(gate);
    std::shared_ptr<EventStore> store = std::make_shared<EventStore>(fixture.database, fixture.clock, fixture.calendar);
};

TEST_F(WiFiCollectorTest, OneNetworkGrowsOneRowAndPausingStartsANewOne) {
    at(0);
    auto collector = make();
    test.run(collector->start());
    at(30);
    test.advance(30);
    at(60);
    test.advance(30);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].substr(0, 21), std::to_string(t0) + "-" + std::to_string(t0 + 60));
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeRunning());

    test.run(collector->setPaused(true));
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeNotice("Paused"));
    at(70);
    test.run(collector->setPaused(false));
    EXPECT_EQ(rows().size(), 2u);

    // Wi-Fi switched off is a row of its own.
    provider->answer = WiFiReading::makeSample(WiFiPayload(State::poweredOff, std::nullopt));
    at(100);
    test.run(collector->pollOnce());
    EXPECT_EQ(testing::stretchPayloads(fixture, "wifi").back(), R"({"state":"poweredOff"})");
}

TEST_F(WiFiCollectorTest, ReadingsThatAreNotSamplesBecomeStatuses) {
    struct Case {
        WiFiReading reading;
        CollectorStatus status;
    };
    const std::vector<Case> cases{
        {WiFiReading::makeNeedsLocationPermission(), CollectorStatus::makeMissingPermission("Location Services")},
        {WiFiReading::makeNoInterface(), CollectorStatus::makeNotice("No Wi-Fi interface")},
        {WiFiReading::makeUnavailable("The Wi-Fi network cannot be read: NetworkManager is not running."),
         CollectorStatus::makeNotice("The Wi-Fi network cannot be read: NetworkManager is not running.")},
    };
    at(0);
    auto collector = make();
    test.run(collector->start());
    for (const Case& c : cases) {
        provider->answer = c.reading;
        test.run(collector->pollOnce());
        EXPECT_EQ(test.run(collector->status()), c.status);
        // The next observation starts a new row even on the same network.
        provider->answer = WiFiReading::makeSample(WiFiPayload(State::connected, "Home"));
        test.run(collector->pollOnce());
    }
    EXPECT_EQ(rows().size(), 4u);
}

TEST_F(WiFiCollectorTest, AFailedWriteShowsAnErrorAndAReadOutlastingStopWritesNothing) {
    testing::FailingWrites failing(fixture);
    at(0);
    auto collector = make();
    failing.set(true);
    test.run(collector->start());
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeError("Could not save Wi-Fi observation"));
    failing.set(false);

    gate.close();
    auto polled = test.spawn(collector->pollOnce());
    test.drain();
    test.run(collector->stop());
    gate.open();
    test.drain();
    EXPECT_TRUE(*polled);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeStopped());
}

}  // namespace
}  // namespace morrowlake
