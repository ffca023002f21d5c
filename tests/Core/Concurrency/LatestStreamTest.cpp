#include "Core/Concurrency/LatestStream.hpp"

#include "Support/AsyncTest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morrowlake {
namespace {

asio::awaitable<std::vector<int>> collect(LatestStream<int>& stream) {
    std::vector<int> seen;
    while (auto value = co_await stream.next()) seen.push_back(*value);
    co_return seen;
}

TEST(LatestStreamTest, KeepsTheNewestElementsThenEndsAfterFinish) {
    testing::AsyncTest test;
    auto [feed, stream] = LatestStream<int>::make(64);
    for (int i = 1; i <= 70; ++i) EXPECT_TRUE(feed.yield(i));
    feed.finish();
    EXPECT_FALSE(feed.yield(71));
    auto seen = test.run(collect(stream));
    ASSERT_EQ(seen.size(), 64u);
    EXPECT_EQ(seen.front(), 7);
    EXPECT_EQ(seen.back(), 70);
}

TEST(LatestStreamTest, AWaitingConsumerWakesOnYield) {
    testing::AsyncTest test;
    auto [feed, stream] = LatestStream<int>::make(8);
    std::vector<int> seen;
    auto done = test.spawn([](LatestStream<int>& s, std::vector<int>& out) -> asio::awaitable<void> {
        while (auto value = co_await s.next()) out.push_back(*value);
    }(stream, seen));
    test.drain();
    EXPECT_TRUE(seen.empty());
    feed.yield(1);
    test.drain();
    feed.yield(2);
    test.drain();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_FALSE(*done);
    stream.cancellation()();
    test.drain();
    EXPECT_TRUE(*done);
}

TEST(LatestStreamTest, TerminationRunsOnceWhicheverSideEnds) {
    int terminations = 0;
    {
        auto [feed, stream] = LatestStream<int>::make(8);
        stream.onTermination([&] { ++terminations; });
        feed.yield(1);
        {
            auto dropped = std::move(stream);
        }
        EXPECT_EQ(terminations, 1);
        EXPECT_TRUE(feed.isTerminated());
        EXPECT_FALSE(feed.yield(2));
        feed.finish();
    }
    EXPECT_EQ(terminations, 1);

    terminations = 0;
    auto [feed, stream] = LatestStream<int>::make(8);
    stream.onTermination([&] { ++terminations; });
    { auto last = std::move(feed); }  // the producer is gone: the stream finishes
    EXPECT_EQ(terminations, 1);
    testing::AsyncTest test;
    EXPECT_TRUE(test.run(collect(stream)).empty());
    EXPECT_EQ(terminations, 1);
}

asio::awaitable<void> consumeInto(LatestStream<int>& stream, std::vector<int>& out) {
    while (auto value = co_await stream.next()) out.push_back(*value);
}

TEST(LatestStreamTest, SeveralWaitingConsumersEachResumeInTurn) {
    testing::AsyncTest test;
    auto [feed, stream] = LatestStream<int>::make(8);
    std::vector<int> first, second;
    auto firstDone = test.spawn(consumeInto(stream, first));
    auto secondDone = test.spawn(consumeInto(stream, second));
    test.drain();
    feed.yield(1);
    test.drain();
    feed.yield(2);
    test.drain();
    feed.yield(3);
    test.drain();
    EXPECT_EQ(first, (std::vector<int>{1, 3}));
    EXPECT_EQ(second, (std::vector<int>{2}));
    feed.finish();
    test.drain();
    EXPECT_TRUE(*firstDone);
    EXPECT_TRUE(*secondDone) << "the end reaches every waiter";
}

TEST(LatestStreamTest, EveryTerminationActionRunsOnce) {
    std::vector<std::string> ran;
    {
        auto [feed, stream] = LatestStream<int>::make(8);
        stream.onTermination([&] { ran.push_back("first"); });
        stream.onTermination([&] { ran.push_back("second"); });
        feed.finish();
        stream.onTermination([&] { ran.push_back("late"); });  // already ended: at once
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "late"}));
}

}  // namespace
}  // namespace morrowlake
