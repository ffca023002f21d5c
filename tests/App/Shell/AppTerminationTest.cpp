#include "App/Shell/AppTermination.hpp"

#include <gtest/gtest.h>

#include "App/Shell/MainWindowOpener.hpp"
#include "App/Shell/WindowPresentation.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/RecordingLogSink.hpp"

using namespace std::chrono_literals;

namespace morrowlake {
namespace {

class AppTerminationTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppTermination::resetForTesting();
        AppTermination::exitApplication = [this] { ++exits; };
        MainWindowOpener::resetForTesting();
        WindowPresentation::shared().resetForTesting();
    }
    void TearDown() override {
        testing::drainMainLoop();
        AppTermination::resetForTesting();
        MainWindowOpener::resetForTesting();
    }

    testing::ManualDelays delays;
    testing::ScopedLogRecording log;
    int exits = 0;
};

TEST_F(AppTerminationTest, WithoutWorkTerminatesAtOnceAndLogsNothing) {
    AppDelegate delegate;
    int replies = 0;
    EXPECT_EQ(delegate.applicationShouldTerminate([&] { ++replies; }), TerminateReply::terminateNow);
    EXPECT_EQ(replies, 0);  // the caller terminates itself on "now"
    EXPECT_TRUE(log.sink->messages().empty());
}

TEST_F(AppTerminationTest, QuickWorkRepliesWhenItFinishesNotAtTheLimit) {
    AppTermination::Done finishWork;
    int runs = 0;
    AppTermination::work = [&](AppTermination::Done done) {
        ++runs;
        finishWork = done;
    };
    AppDelegate delegate;
    int replies = 0;
    EXPECT_EQ(delegate.applicationShouldTerminate([&] { ++replies; }), TerminateReply::terminateLater);
    EXPECT_EQ(log.sink->messages(), std::vector<std::string>{"Quitting: closing the session and flushing the collectors"});
    testing::drainMainLoop();
    ASSERT_EQ(runs, 1);
    delays.advance(500ms);
    EXPECT_EQ(replies, 0);
    finishWork();
    EXPECT_EQ(replies, 1);
    // The limit's timer still fires later and does nothing.
    delays.advance(3s);
    EXPECT_EQ(replies, 1);
}

TEST_F(AppTerminationTest, EndlessWorkIsCutAtTheInjectedLimit) {
    AppTermination::limit = 1200ms;
    AppTermination::work = [](AppTermination::Done) {};
    int replies = 0;
    AppTermination::run([&] { ++replies; });
    testing::drainMainLoop();
    delays.advance(1199ms);
    EXPECT_EQ(replies, 0);
    delays.advance(1ms);
    EXPECT_EQ(replies, 1);
}

TEST_F(AppTerminationTest, ASecondRequestDuringTheWorkWaitsForIt) {
    AppTermination::Done finishWork;
    int runs = 0;
    AppTermination::work = [&](AppTermination::Done done) {
        ++runs;
        finishWork = done;
    };
    AppTermination::requestQuit();
    testing::drainMainLoop();
    ASSERT_EQ(runs, 1);
    AppTermination::requestQuit();
    testing::drainMainLoop();
    EXPECT_EQ(exits, 0) << "a second quit must not cut the flush short";
    finishWork();
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(runs, 1);
    // Once the work is over, a further request terminates at once.
    AppTermination::requestQuit();
    testing::drainMainLoop();
    EXPECT_EQ(exits, 3);
}

TEST_F(AppTerminationTest, ASecondRequestDuringTheWorkStillEndsAtTheLimit) {
    AppTermination::work = [](AppTermination::Done) {};
    AppTermination::requestQuit();
    testing::drainMainLoop();
    AppTermination::requestQuit();
    testing::drainMainLoop();
    EXPECT_EQ(exits, 0);
    delays.advance(3s);
    EXPECT_EQ(exits, 2);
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

}  // namespace
}  // namespace morrowlake
