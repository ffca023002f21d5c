#include "App/Shell/ServiceThreads.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

asio::awaitable<int> answerOnPool(std::thread::id* ranOn) {
    *ranOn = std::this_thread::get_id();
    co_return 42;
}

asio::awaitable<void> failOnPool() {
    throw std::runtime_error("The pool said no.");
    co_return;
}

struct Outcome {
    bool done = false;
    int value = 0;
    std::string failure;
    std::thread::id resumedOn;
    std::thread::id ranOn;
};

MainTask<void> awaitBoth(ServiceThreads* threads, Outcome* outcome) {
    outcome->value = co_await onExecutor(threads->executor(), answerOnPool(&outcome->ranOn));
    try {
        co_await onExecutor(threads->executor(), failOnPool());
    } catch (const std::runtime_error& error) {
        outcome->failure = error.what();
    }
    auto text = co_await offMainThread(threads->blocking(), [] { return std::make_unique<std::string>("moved"); });
    outcome->failure += " " + *text;
    outcome->resumedOn = std::this_thread::get_id();
    outcome->done = true;
}

TEST(ServiceThreadsTest, PoolWorkHandsItsValueAndFailureBackToTheMainThread) {
    testing::qtApplication();
    ServiceThreads threads(2, 1);
    Outcome outcome;
    MainTask<void>::startDetached(awaitBoth(&threads, &outcome));
    testing::turnUntil([&outcome] { return outcome.done; });
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.value, 42);
    EXPECT_EQ(outcome.failure, "The pool said no. moved");
    EXPECT_NE(outcome.ranOn, std::this_thread::get_id()) << "the operation runs on the pool";
    EXPECT_EQ(outcome.resumedOn, std::this_thread::get_id()) << "the task goes on on the main thread";
}

// A slow job on each pool, whose result starts one more job on the other: settling returns
// only once both chains have ended and handed their results back.
MainTask<void> slowChain(ServiceThreads* threads, int* steps) {
    co_await offMainThread(threads->blocking(), [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); });
    ++*steps;
    co_await offMainThread(threads->executor(), [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    ++*steps;
}

MainTask<void> settling(ServiceThreads* threads, const int* steps, int* seen, bool* done) {
    co_await threads->settle();
    *seen = *steps;
    *done = true;
}

TEST(ServiceThreadsTest, SettlingWaitsForTheJobsInFlightAndWhatTheirResultsStart) {
    testing::qtApplication();
    ServiceThreads threads(2, 1);
    int steps = 0;
    int seen = -1;
    bool done = false;
    MainTask<void>::startDetached(slowChain(&threads, &steps));
    MainTask<void>::startDetached(settling(&threads, &steps, &seen, &done));
    testing::turnUntil([&done] { return done; });
    ASSERT_TRUE(done);
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace morrowlake
