// The main window's model told when its window shows and hides, over start-up operations that
// count their calls and can be held open.

#include "App/Features/MainWindow/MainWindowModel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "App/Shell/MainTask.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

// What start-up and the trackers' load were asked, and a gate that holds start-up open when set.
struct StartCalls {
    int bootstraps = 0;
    int bootstrapsEnded = 0;
    int trackerLoads = 0;
    std::shared_ptr<MainEvent> gate;
};

MainTask<void> countedStart(std::shared_ptr<StartCalls> calls) {
    ++calls->bootstraps;
    if (std::shared_ptr<MainEvent> gate = calls->gate) co_await gate->wait();
    ++calls->bootstrapsEnded;
}

class MainWindowModelTest : public ::testing::Test {
protected:
    void SetUp() override { testing::qtApplication(); }
    void TearDown() override {
        if (calls->gate) calls->gate->set();
        testing::drainMainLoop();
    }

    std::unique_ptr<MainWindowModel> makeModel() {
        MainWindowModel::Operations operations;
        operations.bootstrap = [calls = calls] { return countedStart(calls); };
        operations.loadSavedTrackers = [calls = calls] { ++calls->trackerLoads; };
        return std::make_unique<MainWindowModel>(std::move(operations), "/tmp/settings.json");
    }
    // Lets the held start-up end.
    void open() {
        std::shared_ptr<MainEvent> gate = std::exchange(calls->gate, nullptr);
        gate->set();
        testing::drainMainLoop();
    }

    std::shared_ptr<StartCalls> calls = std::make_shared<StartCalls>();
};

TEST_F(MainWindowModelTest, AShowingStartsUpOnceThenLoadsTheSavedTrackers) {
    std::unique_ptr<MainWindowModel> model = makeModel();
    EXPECT_FALSE(model->isShown());
    calls->gate = std::make_shared<MainEvent>();
    model->shown();
    testing::drainMainLoop();
    EXPECT_TRUE(model->isShown());
    EXPECT_EQ(calls->bootstraps, 1);
    EXPECT_TRUE(model->isStarting());
    model->shown();
    testing::drainMainLoop();
    EXPECT_EQ(calls->bootstraps, 1) << "a second word of the same showing starts nothing";
    EXPECT_EQ(calls->trackerLoads, 0) << "the trackers wait for start-up";

    open();
    EXPECT_EQ(calls->bootstrapsEnded, 1);
    EXPECT_FALSE(model->isStarting());
    EXPECT_EQ(calls->trackerLoads, 1);
}

TEST_F(MainWindowModelTest, HidingLetsStartUpEndButSkipsTheTrackersUntilTheWindowComesBack) {
    std::unique_ptr<MainWindowModel> model = makeModel();
    calls->gate = std::make_shared<MainEvent>();
    model->shown();
    testing::drainMainLoop();
    EXPECT_EQ(calls->bootstraps, 1);
    EXPECT_TRUE(model->isStarting());
    model->hidden();
    EXPECT_FALSE(model->isShown());
    EXPECT_FALSE(model->isStarting());
    open();
    EXPECT_EQ(calls->bootstrapsEnded, 1) << "start-up ran to its end";
    EXPECT_EQ(calls->trackerLoads, 0) << "the window was gone";

    model->shown();
    testing::drainMainLoop();
    EXPECT_EQ(calls->bootstraps, 2) << "coming back runs start-up again";
    EXPECT_FALSE(model->isStarting());
    EXPECT_EQ(calls->trackerLoads, 1);
}

TEST_F(MainWindowModelTest, StartUpOutlivesTheModel) {
    std::unique_ptr<MainWindowModel> model = makeModel();
    calls->gate = std::make_shared<MainEvent>();
    model->shown();
    testing::drainMainLoop();
    model.reset();
    open();
    EXPECT_EQ(calls->bootstrapsEnded, 1);
    EXPECT_EQ(calls->trackerLoads, 0);
}

}  // namespace
}  // namespace morrowlake
