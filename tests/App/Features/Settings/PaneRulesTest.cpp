#include "App/Features/Settings/PaneRules.hpp"

#include <gtest/gtest.h>

#include <QObject>

#include <chrono>
#include <memory>
#include <vector>

#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

using namespace std::chrono_literals;
using testing::drainMainLoop;

// A model call that ends when the test lets it, and says that it did.
MainTask<int> slowCall(std::shared_ptr<MainEvent> release, std::shared_ptr<bool> ended) {
    co_await release->wait();
    *ended = true;
    co_return 7;
}

TEST(PaneRulesTest, AControlsTaskOutlivesItsPaneButWritesBackOnlyWhileItLives) {
    testing::qtApplication();
    for (bool paneGoes : {false, true}) {
        SCOPED_TRACE(paneGoes ? "pane destroyed meanwhile" : "pane still shown");
        auto release = std::make_shared<MainEvent>();
        auto ended = std::make_shared<bool>(false);
        auto applied = std::make_shared<std::vector<int>>();
        auto pane = std::make_unique<QObject>();
        PaneRules::start(pane.get(), slowCall(release, ended), [applied](int result) { applied->push_back(result); });
        drainMainLoop();
        EXPECT_EQ(PaneRules::tasksUnderWay(), 1);
        if (paneGoes) pane.reset();
        release->set();
        drainMainLoop();
        EXPECT_TRUE(*ended) << "the model call runs to its end";
        EXPECT_EQ(PaneRules::tasksUnderWay(), 0);
        EXPECT_EQ(*applied, paneGoes ? std::vector<int>{} : std::vector<int>{7});
    }
}

MainTask<void> recording(std::shared_ptr<std::vector<int>> saved, int value) {
    saved->push_back(value);
    co_return;
}

TEST(PaneRulesTest, ADebouncedSaveKeepsTheLastChangeAndIsFlushedWhenItsPaneGoes) {
    testing::ManualDelays delays;
    auto saved = std::make_shared<std::vector<int>>();
    auto save = [saved](int value) { return DebouncedSave::Save([saved, value] { return recording(saved, value); }); };

    {
        DebouncedSave debounce(300ms);
        debounce.schedule(save(1));
        delays.advance(200ms);
        debounce.schedule(save(2));
        delays.advance(200ms);
        EXPECT_EQ(*saved, std::vector<int>{}) << "the delay starts again with each change";
        EXPECT_TRUE(debounce.isPending());
        delays.advance(100ms);
        drainMainLoop();
        EXPECT_EQ(*saved, std::vector<int>{2});
        EXPECT_FALSE(debounce.isPending());

        debounce.schedule(save(3));
    }
    drainMainLoop();
    EXPECT_EQ(*saved, (std::vector<int>{2, 3})) << "a pending save is made when its pane goes";
    delays.advance(1s);
    drainMainLoop();
    EXPECT_EQ(*saved, (std::vector<int>{2, 3})) << "and only once";

    DebouncedSave idle(300ms);
    idle.flush();
    drainMainLoop();
    EXPECT_EQ(saved->size(), 2u) << "nothing waiting, nothing saved";
}

}  // namespace
}  // namespace morrowlake
