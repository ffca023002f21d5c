#include "App/Shell/AppTermination.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "App/Shell/MainWindowOpener.hpp"
#include "App/Shell/WindowPresentation.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/RecordingLogSink.hpp"

using namespace std::chrono_literals;

namespace morrowlake {
namespace {

// Quit work (or a start-up) that runs until the test lets it end.
struct GatedWork {
    MainEvent gate;
    int runs = 0;
    std::vector<std::string>* steps = nullptr;
    std::string name;

    AppTermination::Work work() {
        return [this] { return body(this); };
    }
    static MainTask<void> body(GatedWork* self) {
        ++self->runs;
        if (self->steps) self->steps->push_back(self->name + " begins");
        co_await self->gate.wait();
        if (self->steps) self->steps->push_back(self->name + " ends");
    }
};

MainTask<void> countAfter(MainTask<void> task, int* count) {
    co_await std::move(task);
    ++*count;
}

MainTask<void> failingWork(std::string message) {
    throw std::runtime_error(message);
    co_return;
}

class AppTerminationTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppTermination::resetForTesting();
        AppTermination::exitApplication = [this] { ++exits; };
        MainWindowOpener::resetForTesting();
        WindowPresentation::shared().resetForTesting();
    }
    void TearDown() override {
        // Let work the limit cut short end, so no suspended frame outlives the test.
        quitWork.gate.set();
        startUp.gate.set();
        testing::drainMainLoop();
        AppTermination::resetForTesting();
        MainWindowOpener::resetForTesting();
    }

    testing::ManualDelays delays;
    testing::ScopedLogRecording log;
    int exits = 0;
    GatedWork quitWork;
    GatedWork startUp;
};

TEST_F(AppTerminationTest, WithoutWorkTerminatesAtOnceAndLogsNothing) {
    AppDelegate delegate;
    int replies = 0;
    EXPECT_EQ(delegate.applicationShouldTerminate([&] { ++replies; }), TerminateReply::terminateNow);
    EXPECT_EQ(replies, 0);  // the caller terminates itself on "now"
    EXPECT_TRUE(log.sink->messages().empty());
}

TEST_F(AppTerminationTest, QuickWorkRepliesWhenItFinishesNotAtTheLimit) {
    AppTermination::work = quitWork.work();
    AppDelegate delegate;
    int replies = 0;
    EXPECT_EQ(delegate.applicationShouldTerminate([&] { ++replies; }), TerminateReply::terminateLater);
    EXPECT_EQ(log.sink->messages(), std::vector<std::string>{"Quitting: closing the session and flushing the collectors"});
    testing::drainMainLoop();
    ASSERT_EQ(quitWork.runs, 1);
    delays.advance(500ms);
    EXPECT_EQ(replies, 0);
    quitWork.gate.set();
    testing::drainMainLoop();
    EXPECT_EQ(replies, 1);
    // The limit's timer still fires later and does nothing.
    delays.advance(3s);
    EXPECT_EQ(replies, 1);
}

TEST_F(AppTerminationTest, EndlessWorkIsCutAtTheInjectedLimit) {
    AppTermination::limit = 1200ms;
    AppTermination::work = quitWork.work();
    int replies = 0;
    MainTask<void>::startDetached(countAfter(AppTermination::run(), &replies));
    testing::drainMainLoop();
    ASSERT_EQ(quitWork.runs, 1);
    delays.advance(1199ms);
    EXPECT_EQ(replies, 0);
    delays.advance(1ms);
    EXPECT_EQ(replies, 1);
    EXPECT_FALSE(AppTermination::isRunning());
    // The work was not cancelled; ending late it changes nothing.
    quitWork.gate.set();
    testing::drainMainLoop();
    EXPECT_EQ(replies, 1);
}

TEST_F(AppTerminationTest, ASecondRequestDuringTheWorkWaitsForIt) {
    AppTermination::work = quitWork.work();
    AppTermination::requestQuit();
    testing::drainMainLoop();
    ASSERT_EQ(quitWork.runs, 1);
    AppTermination::requestQuit();
    testing::drainMainLoop();
    EXPECT_EQ(exits, 0) << "a second quit must not cut the flush short";
    quitWork.gate.set();
    testing::drainMainLoop();
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(quitWork.runs, 1);
    // Once the work is over, a further request terminates at once.
    AppTermination::requestQuit();
    testing::drainMainLoop();
    EXPECT_EQ(exits, 3);
}

TEST_F(AppTerminationTest, ASecondRequestDuringTheWorkStillEndsAtTheLimit) {
    AppTermination::work = quitWork.work();
    AppTermination::requestQuit();
    testing::drainMainLoop();
    AppTermination::requestQuit();
    testing::drainMainLoop();
    EXPECT_EQ(exits, 0);
    delays.advance(3s);
    EXPECT_EQ(exits, 2);
}

TEST_F(AppTerminationTest, FailingWorkIsLoggedAndTerminationGoesOnAtOnce) {
    AppTermination::work = [] { return failingWork("Flush failed."); };
    AppTermination::requestQuit();
    testing::drainMainLoop();
    EXPECT_EQ(exits, 1) << "a failed quit work does not hold the quit until the limit";
    auto formats = log.sink->formats(LogLevel::error);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].rfind("The quit work failed", 0), 0u);
}

TEST_F(AppTerminationTest, RequestQuitIsQueuedBehindTheCallersWork) {
    AppTermination::requestQuit();
    EXPECT_EQ(exits, 0);
    testing::drainMainLoop();
    EXPECT_EQ(exits, 1);
}

TEST_F(AppTerminationTest, ReopenOpensTheWindowOnlyWhenNoneIsVisible) {
    int opened = 0;
    MainWindowOpener::install([&] { ++opened; });
    AppDelegate delegate;
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(WindowPresentation::shared().hasOpenWindow);
    EXPECT_EQ(WindowPresentation::shared().activationPolicy(), ActivationPolicy::regular);
}

// The first launch task registers the quit work before start-up begins; a quit during start-up
// waits for it, then shuts down.
class AppTerminationLaunchTest : public AppTerminationTest {
protected:
    void SetUp() override {
        AppTerminationTest::SetUp();
        startUp.steps = &steps;
        startUp.name = "bootstrap";
        quitWork.steps = &steps;
        quitWork.name = "shutdown";
        quitWork.gate.set();
    }
    void launch() {
        MainTask<void>::startDetached(AppTermination::launch(quitWork.work(), startUp.work()));
        testing::drainMainLoop();
    }
    std::vector<std::string> steps;
};

TEST_F(AppTerminationLaunchTest, QuitDuringStartUpWaitsForItThenShutsDown) {
    launch();
    EXPECT_EQ(steps, std::vector<std::string>{"bootstrap begins"});
    EXPECT_TRUE(AppTermination::work) << "registered before start-up ends";
    AppTermination::requestQuit();
    testing::drainMainLoop();
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(steps, std::vector<std::string>{"bootstrap begins"}) << "no shutdown while start-up runs";
    delays.advance(2s);
    startUp.gate.set();
    testing::drainMainLoop();
    EXPECT_EQ(steps, (std::vector<std::string>{"bootstrap begins", "bootstrap ends", "shutdown begins", "shutdown ends"}));
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(quitWork.runs, 1);
}

TEST_F(AppTerminationLaunchTest, StartUpLongerThanTheLimitIsCutThere) {
    launch();
    AppTermination::requestQuit();
    testing::drainMainLoop();
    delays.advance(3s);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(steps, std::vector<std::string>{"bootstrap begins"});
}

TEST_F(AppTerminationLaunchTest, QuitAfterStartUpShutsDownOnceAndAFurtherQuitIsImmediate) {
    startUp.gate.set();
    launch();
    EXPECT_EQ(steps, (std::vector<std::string>{"bootstrap begins", "bootstrap ends"}));
    AppTermination::requestQuit();
    testing::drainMainLoop();
    EXPECT_EQ(exits, 1);
    AppTermination::requestQuit();
    testing::drainMainLoop();
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(quitWork.runs, 1);
}

TEST_F(AppTerminationLaunchTest, QuitBeforeTheLaunchTaskRanTerminatesAtOnce) {
    AppTermination::terminate();
    EXPECT_EQ(exits, 1);
    launch();
    EXPECT_EQ(startUp.runs, 1);
}

TEST_F(AppTerminationLaunchTest, AFailedStartUpStillLetsTheQuitShutDown) {
    auto bootstrap = [] { return failingWork("Start-up broke."); };
    MainTask<void>::startDetached(AppTermination::launch(quitWork.work(), bootstrap));
    testing::drainMainLoop();
    EXPECT_EQ(log.sink->formats(LogLevel::error).size(), 1u);
    AppTermination::requestQuit();
    testing::drainMainLoop();
    EXPECT_EQ(steps, (std::vector<std::string>{"shutdown begins", "shutdown ends"}));
    EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace morrowlake
