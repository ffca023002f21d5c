#include "Core/Concurrency/AsyncEvent.hpp"

#include "Support/AsyncTest.hpp"

#include <gtest/gtest.h>

#include <asio/detached.hpp>
#include <asio/strand.hpp>

#include <thread>

namespace morrowlake {
namespace {

TEST(AsyncEventTest, WaitersResumeWhenSetAndWaitAgainAfterReset) {
    testing::AsyncTest test;
    AsyncEvent event;
    auto first = test.spawn(event.wait());
    auto second = test.spawn(event.wait());
    test.drain();
    EXPECT_FALSE(*first || *second);
    EXPECT_EQ(event.waiting(), 2u);

    event.set();
    EXPECT_FALSE(*first) << "a waiter never runs inside set()";
    test.drain();
    EXPECT_TRUE(*first && *second);
    EXPECT_EQ(event.waiting(), 0u);

    auto passes = test.spawn(event.wait());
    test.drain();
    EXPECT_TRUE(*passes) << "set: waits return at once";

    event.reset();
    auto held = test.spawn(event.wait());
    test.drain();
    EXPECT_FALSE(*held);
    event.set();
    test.drain();
    EXPECT_TRUE(*held);
}

TEST(AsyncEventTest, AWaiterResumesOnItsOwnStrandWhenSetFromAnotherThread) {
    asio::io_context io;
    auto strand = asio::make_strand(io.get_executor());
    AsyncEvent event;
    bool onStrand = false;
    asio::co_spawn(
        strand,
        [](AsyncEvent& e, asio::strand<asio::io_context::executor_type> s, bool& seen) -> asio::awaitable<void> {
            co_await e.wait();
            seen = s.running_in_this_thread();
        }(event, strand, onStrand),
        asio::detached);
    io.poll();
    std::thread([&] { event.set(); }).join();
    io.restart();
    io.run();
    EXPECT_TRUE(onStrand);
}

}  // namespace
}  // namespace morrowlake
