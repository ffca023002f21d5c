#include "Core/Concurrency/Subscribers.hpp"

#include "Support/AsyncTest.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

asio::awaitable<std::vector<bool>> take(LatestStream<bool>& stream, int count) {
    std::vector<bool> seen;
    for (int i = 0; i < count; ++i) {
        auto value = co_await stream.next();
        if (!value) break;
        seen.push_back(*value);
    }
    co_return seen;
}

TEST(SubscribersTest, EverySubscriberFirstGetsTheCurrentValue) {
    testing::AsyncTest test;
    Subscribers<bool> subscribers(8);
    auto early = subscribers.subscribe(false);
    subscribers.publish(true);
    auto late = subscribers.subscribe(true);
    subscribers.publish(false);
    EXPECT_EQ(test.run(take(early, 3)), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(test.run(take(late, 2)), (std::vector<bool>{true, false}));
}

TEST(SubscribersTest, ASlowSubscriberKeepsTheNewestEight) {
    testing::AsyncTest test;
    Subscribers<bool> subscribers(8);
    auto stream = subscribers.subscribe(true);
    for (int i = 0; i < 9; ++i) subscribers.publish(i % 2 == 0);  // last published: true
    auto seen = test.run(take(stream, 8));
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_TRUE(seen.back());
}

TEST(SubscribersTest, DroppedStreamsAreRemovedAndFinishAllEndsTheRest) {
    testing::AsyncTest test;
    Subscribers<bool> subscribers(8);
    auto kept = subscribers.subscribe(true);
    { auto dropped = subscribers.subscribe(true); }
    EXPECT_EQ(subscribers.count(), 1u);
    subscribers.finishAll();
    EXPECT_EQ(subscribers.count(), 0u);
    EXPECT_EQ(test.run(take(kept, 5)), (std::vector<bool>{true}));
}

}  // namespace
}  // namespace morrowlake
