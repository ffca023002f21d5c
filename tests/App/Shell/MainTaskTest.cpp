#include "App/Shell/MainTask.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/QtMainLoop.hpp"
#include "Support/RecordingLogSink.hpp"

namespace morrowlake {
namespace {

MainTask<int> twice(int value) { co_return 2 * value; }

MainTask<std::unique_ptr<std::string>> boxed(std::string text) { co_return std::make_unique<std::string>(text); }

MainTask<int> failing(std::string message) {
    throw std::runtime_error(message);
    co_return 0;
}

MainTask<void> collect(std::vector<std::string>* steps) {
    steps->push_back("begins");
    int first = co_await twice(2);
    steps->push_back(std::to_string(first));
    steps->push_back(*co_await boxed("moved"));
    steps->push_back(std::to_string(co_await twice(first)));
}

MainTask<void> catchFailure(std::string* caught) {
    try {
        co_await failing("Nope.");
    } catch (const std::runtime_error& error) {
        *caught = error.what();
    }
}

MainTask<void> waitFor(MainEvent* event, std::shared_ptr<int> resumed) {
    co_await event->wait();
    ++*resumed;
}

class MainTaskTest : public ::testing::Test {
protected:
    MainTaskTest() { testing::qtApplication(); }
    void TearDown() override { testing::drainMainLoop(); }
};

TEST_F(MainTaskTest, AwaitedTasksHandTheirValuesBackOnTheHeadlessLoop) {
    std::vector<std::string> steps;
    MainTask<void>::startDetached(collect(&steps));
    EXPECT_TRUE(steps.empty()) << "a detached task starts on a later turn of the loop";
    testing::drainMainLoop();
    EXPECT_EQ(steps, (std::vector<std::string>{"begins", "4", "moved", "8"}));
}

TEST_F(MainTaskTest, AFailureReachesTheAwaitingCoroutine) {
    std::string caught;
    MainTask<void>::startDetached(catchFailure(&caught));
    testing::drainMainLoop();
    EXPECT_EQ(caught, "Nope.");
}

TEST_F(MainTaskTest, ADetachedFailureIsLoggedWithItsReason) {
    testing::ScopedLogRecording log;
    auto body = [](std::string message) -> MainTask<void> { co_await failing(message); };
    MainTask<void>::startDetached(body("Broken."));
    testing::drainMainLoop();
    auto records = log.sink->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::error);
    EXPECT_EQ(records[0].format, "A main-thread task failed: %{private}s");
    ASSERT_EQ(records[0].extraFields.size(), 1u);
    EXPECT_EQ(records[0].extraFields[0].first, "MORROWLAKE_FAILURE_TYPE") << "the reason is kept";
}

TEST_F(MainTaskTest, EventWakesEveryWaiterOnALaterTurnAndFramesAreFreed) {
    MainEvent event;
    auto resumed = std::make_shared<int>(0);
    MainTask<void>::startDetached(waitFor(&event, resumed));
    MainTask<void>::startDetached(waitFor(&event, resumed));
    testing::drainMainLoop();
    EXPECT_EQ(event.waiting(), 2u);
    EXPECT_EQ(*resumed, 0);
    event.set();
    EXPECT_EQ(*resumed, 0) << "set() never resumes a waiter inline";
    testing::drainMainLoop();
    EXPECT_EQ(*resumed, 2);
    EXPECT_EQ(resumed.use_count(), 1) << "both detached frames are gone";

    // Once set, a wait goes on without suspending.
    MainTask<void>::startDetached(waitFor(&event, resumed));
    testing::drainMainLoop();
    EXPECT_EQ(*resumed, 3);
    EXPECT_EQ(event.waiting(), 0u);
}

TEST_F(MainTaskTest, ATaskNeverAwaitedNeverRunsAndFreesItsFrame) {
    auto resumed = std::make_shared<int>(0);
    MainEvent event;
    event.set();
    { auto task = waitFor(&event, resumed); }
    testing::drainMainLoop();
    EXPECT_EQ(*resumed, 0);
    EXPECT_EQ(resumed.use_count(), 1);
}

}  // namespace
}  // namespace morrowlake
