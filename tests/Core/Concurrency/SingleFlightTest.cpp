#include "Core/Concurrency/SingleFlight.hpp"

#include "Support/AsyncTest.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace morrowlake
