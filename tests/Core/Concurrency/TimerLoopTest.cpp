#include "Core/Concurrency/TimerLoop.hpp"

#include "Support/AsyncTest.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

struct Target {
    int passes = 0;
};

TEST(TimerLoopTest, PassesEachPeriodUntilCancelledOrReleased) {
    testing::AsyncTest test;
    auto target = std::make_shared<Target>();
    auto pass = [](std::shared_ptr<Target> t) -> asio::awaitable<void> {
        ++t->passes;
        co_return;
    };
    auto handle = TimerLoop<Target>::start(test.io().get_executor(), test.timers(), target, [] { return 5.0; }, pass);
    test.drain();
    EXPECT_EQ(test.timers().pendingSleeps(), std::vector<double>{5.0});
    test.advance(4.9);
    EXPECT_EQ(target->passes, 0);
    test.advance(0.1);
    EXPECT_EQ(target->passes, 1);
    test.advance(5);
    EXPECT_EQ(target->passes, 2);
    handle.cancel();
    test.advance(10);
    EXPECT_EQ(target->passes, 2);
    EXPECT_TRUE(test.timers().pendingSleeps().empty());

    // The loop holds its target only during a pass: releasing it ends the loop.
    auto released = std::make_shared<Target>();
    std::weak_ptr<Target> weak = released;
    TimerLoop<Target>::start(test.io().get_executor(), test.timers(), released, [] { return 5.0; }, pass, true);
    test.drain();
    EXPECT_EQ(released->passes, 1);
    released.reset();
    EXPECT_TRUE(weak.expired());
    test.advance(5);
    EXPECT_TRUE(test.timers().pendingSleeps().empty());
}

}  // namespace
}  // namespace morrowlake
