#include "Core/Concurrency/SingleFlight.hpp"

#include "Support/AsyncTest.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <set>
#include <string>
#include <vector>

namespace morrowlake {
namespace {

TEST(SingleFlightTest, RequestsDuringAPassBecomeOneExtraPass) {
    testing::AsyncTest test;
    auto timer = test.timers().makeTimer(test.io().get_executor());
    SingleFlight flight;
    int passes = 0;
    auto pass = [&]() -> asio::awaitable<void> {
        ++passes;
        co_await timer->wait(1);
    };
    auto first = test.spawn(flight.run(pass));
    test.drain();
    EXPECT_TRUE(flight.isRunning());
    auto second = test.spawn(flight.run(pass));
    auto third = test.spawn(flight.run(pass));
    test.drain();
    EXPECT_TRUE(*second && *third);  // they return at once
    EXPECT_EQ(passes, 1);
    test.advance(1);
    EXPECT_EQ(passes, 2);
    test.advance(1);
    EXPECT_TRUE(*first);
    EXPECT_EQ(passes, 2);
    EXPECT_FALSE(flight.isRunning());
}

asio::awaitable<void> runCatching(SingleFlight& flight, std::function<asio::awaitable<void>()> pass,
                                  std::string& failure) {
    try {
        co_await flight.run(std::move(pass));
    } catch (const std::exception& error) {
        failure = error.what();
    }
}

TEST(SingleFlightTest, ARequestQueuedWhileAPassFailsStillRuns) {
    testing::AsyncTest test;
    auto timer = test.timers().makeTimer(test.io().get_executor());
    SingleFlight flight;
    int passes = 0;
    std::function<asio::awaitable<void>()> pass = [&]() -> asio::awaitable<void> {
        const int number = ++passes;
        co_await timer->wait(1);
        if (number == 1) throw std::runtime_error("disk full");
    };
    std::string failure;
    auto first = test.spawn(runCatching(flight, pass, failure));
    test.drain();
    auto queued = test.spawn(flight.run(pass));
    test.drain();
    EXPECT_TRUE(*queued);
    test.advance(1);  // the first pass throws; the queued one must still run
    EXPECT_EQ(passes, 2);
    EXPECT_TRUE(flight.isRunning());
    EXPECT_FALSE(*first);
    test.advance(1);
    EXPECT_TRUE(*first);
    EXPECT_EQ(failure, "disk full") << "the runner still hears of the failure";
    EXPECT_FALSE(flight.isRunning());

    // The flight is usable again afterwards.
    auto again = test.spawn(flight.run(pass));
    test.drain();
    test.advance(1);
    EXPECT_TRUE(*again);
    EXPECT_EQ(passes, 3);
}

TEST(SingleFlightTest, WhenIdleWaitsForTheQueuedPassesToo) {
    testing::AsyncTest test;
    auto timer = test.timers().makeTimer(test.io().get_executor());
    SingleFlight flight;
    int passes = 0;
    SingleFlight::Pass pass = [&]() -> asio::awaitable<void> {
        ++passes;
        co_await timer->wait(1);
    };
    auto idleAtOnce = test.spawn(flight.whenIdle());
    test.drain();
    EXPECT_TRUE(*idleAtOnce);

    auto running = test.spawn(flight.run(pass));
    test.drain();
    auto idle = test.spawn(flight.whenIdle());
    test.spawn(flight.run(pass));
    test.drain();
    test.advance(1);
    EXPECT_EQ(passes, 2);
    EXPECT_FALSE(*idle) << "the queued pass still runs";
    test.advance(1);
    EXPECT_TRUE(*running && *idle);
}

TEST(SingleFlightTest, APassCanAskForOneMore) {
    testing::AsyncTest test;
    SingleFlight flight;
    int passes = 0;
    SingleFlight::Pass pass = [&]() -> asio::awaitable<void> {
        if (++passes < 3) flight.requestPass();
        co_return;
    };
    flight.requestPass();  // idle: nothing
    EXPECT_TRUE(test.run(flight.run(pass)));
    EXPECT_EQ(passes, 3);
}

TEST(KeyedSingleFlightTest, KeysRunSideBySideAndEachCoalescesItsOwnRequests) {
    testing::AsyncTest test;
    KeyedSingleFlight<std::string> flight;
    std::vector<std::string> passes;
    auto passFor = [&](std::string key) -> KeyedSingleFlight<std::string>::Pass {
        // A timer sleeps once at a time: one per pass.
        return [&passes, timer = test.timers().makeTimer(test.io().get_executor()), key]() -> asio::awaitable<void> {
            passes.push_back(key);
            co_await timer->wait(1);
            if (key == "b") throw std::runtime_error("unreadable");
        };
    };
    auto a = test.spawn(flight.run("a", passFor("a")));
    std::string failure;
    auto b = test.spawn([](KeyedSingleFlight<std::string>& f, KeyedSingleFlight<std::string>::Pass p,
                           std::string& out) -> asio::awaitable<void> {
        try {
            co_await f.run("b", std::move(p));
        } catch (const std::exception& error) {
            out = error.what();
        }
    }(flight, passFor("b"), failure));
    test.drain();
    EXPECT_EQ(passes, (std::vector<std::string>{"a", "b"})) << "different keys overlap";
    EXPECT_EQ(flight.running(), (std::set<std::string>{"a", "b"}));

    auto queuedA = test.spawn(flight.run("a", passFor("a")));
    auto queuedB = test.spawn(flight.run("b", passFor("b")));
    auto idle = test.spawn(flight.whenIdle());
    test.drain();
    EXPECT_TRUE(*queuedA && *queuedB);
    test.advance(1);  // b's first pass throws; its queued pass runs all the same
    EXPECT_EQ(passes, (std::vector<std::string>{"a", "b", "a", "b"}));
    EXPECT_FALSE(*idle);
    test.advance(1);
    EXPECT_TRUE(*a && *b && *idle);
    EXPECT_EQ(failure, "unreadable");
    EXPECT_TRUE(flight.isIdle());
    EXPECT_FALSE(flight.isRunning("b"));
}

}  // namespace
}  // namespace morrowlake
