#include "App/Shell/KeyedTask.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "App/Shell/ServiceThreads.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

struct LoadKey {
    int day = 0;
    bool operator==(const LoadKey&) const = default;
};

// Pool work that waits until the test opens its gate.
class Gate {
public:
    void open() { promise_.set_value(); }
    void wait() const { opened_.wait(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> opened_ = promise_.get_future().share();
};

// A view that loads through its keyed task and keeps what arrived.
struct LoadingView {
    KeyedTask<LoadKey> task;
    std::vector<std::string> applied;
    std::vector<std::thread::id> appliedOn;

    bool load(ServiceThreads& threads, LoadKey key, std::shared_ptr<Gate> gate, std::shared_ptr<std::atomic<int>> worked) {
        return task.start(
            key, threads.blocking(),
            [gate, worked](const LoadKey& started) {
                if (gate) gate->wait();
                ++*worked;
                return "day " + std::to_string(started.day);
            },
            [this](std::string result) {
                applied.push_back(std::move(result));
                appliedOn.push_back(std::this_thread::get_id());
            });
    }
};

class KeyedTaskTest : public ::testing::Test {
protected:
    void SetUp() override { testing::qtApplication(); }

    ServiceThreads threads{1, 2};
    std::shared_ptr<std::atomic<int>> worked = std::make_shared<std::atomic<int>>(0);
};

TEST_F(KeyedTaskTest, TheSameKeyTwiceRunsOnceAndForgettingTheKeyRunsItAgain) {
    LoadingView view;
    EXPECT_TRUE(view.load(threads, {1}, nullptr, worked));
    EXPECT_FALSE(view.load(threads, {1}, nullptr, worked));
    testing::turnUntil([&] { return view.applied.size() == 1; });
    // Also once the first run has finished.
    EXPECT_FALSE(view.load(threads, {1}, nullptr, worked));
    testing::drainMainLoop();
    EXPECT_EQ(*worked, 1);
    EXPECT_EQ(view.applied, std::vector<std::string>{"day 1"});

    view.task.cancel();
    EXPECT_FALSE(view.task.key().has_value());
    EXPECT_TRUE(view.load(threads, {1}, nullptr, worked));
    testing::turnUntil([&] { return view.applied.size() == 2; });
    EXPECT_EQ(*worked, 2);
}

TEST_F(KeyedTaskTest, AKeyChangeMidWorkDropsTheOldResultAndDeliversTheNewOnTheMainThread) {
    LoadingView view;
    auto slow = std::make_shared<Gate>();
    ASSERT_TRUE(view.load(threads, {1}, slow, worked));
    testing::drainMainLoop();
    const auto before = view.task.generation();
    ASSERT_TRUE(view.load(threads, {2}, nullptr, worked));
    EXPECT_GT(view.task.generation(), before);
    testing::turnUntil([&] { return view.applied.size() == 1; });
    slow->open();
    testing::turnUntil([&] { return *worked == 2; });
    // The stale task ends once the main thread has resumed and dropped it, letting the gate go.
    testing::turnUntil([&] { return slow.use_count() == 1; });

    EXPECT_EQ(view.applied, std::vector<std::string>{"day 2"});
    ASSERT_EQ(view.appliedOn.size(), 1u);
    EXPECT_EQ(view.appliedOn.front(), std::this_thread::get_id());
}

TEST_F(KeyedTaskTest, AnOwnerDestroyedMidWorkGetsNothing) {
    auto view = std::make_unique<LoadingView>();
    auto slow = std::make_shared<Gate>();
    ASSERT_TRUE(view->load(threads, {1}, slow, worked));
    testing::drainMainLoop();
    // The apply step writes into the view: under ASan a late delivery is a use after free.
    view.reset();
    slow->open();
    testing::turnUntil([&] { return *worked == 1; });
    // The work is done once it counted; the task ends when the main thread has resumed and
    // dropped it, which lets the gate go.
    testing::turnUntil([&] { return slow.use_count() == 1; });
    EXPECT_EQ(slow.use_count(), 1) << "the task never ended";
    EXPECT_EQ(*worked, 1);
}

// A body of its own checks the run after each suspension; a stale run sees itself stale.
MainTask<void> twoSteps(ServiceThreads* threads, std::shared_ptr<Gate> gate, LoadKey key, KeyedTask<LoadKey>::Run run,
                        std::vector<std::string>* log) {
    log->push_back("start " + std::to_string(key.day) + (run.isCurrent() ? " current" : " stale"));
    MainTask<void> wait = offMainThread(threads->blocking(), [gate] {
        if (gate) gate->wait();
    });
    co_await std::move(wait);
    log->push_back("after " + std::to_string(key.day) + (run.isCurrent() ? " current" : " stale"));
}

TEST_F(KeyedTaskTest, ARunKnowsWhetherItIsStillCurrent) {
    KeyedTask<LoadKey> task;
    std::vector<std::string> log;
    auto slow = std::make_shared<Gate>();
    ServiceThreads* pool = &threads;
    task.start({1}, [pool, slow, &log](LoadKey key, KeyedTask<LoadKey>::Run run) {
        return twoSteps(pool, slow, key, std::move(run), &log);
    });
    testing::drainMainLoop();
    task.start({2}, [pool, &log](LoadKey key, KeyedTask<LoadKey>::Run run) {
        return twoSteps(pool, nullptr, key, std::move(run), &log);
    });
    testing::turnUntil([&] { return log.size() == 3; });
    slow->open();
    testing::turnUntil([&] { return log.size() == 4; });

    EXPECT_EQ(log, (std::vector<std::string>{"start 1 current", "start 2 current", "after 2 current", "after 1 stale"}));
}

}  // namespace
}  // namespace morrowlake
