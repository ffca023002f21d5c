// The Privacy pane's model as the application model gives it, over a real data folder: it
// follows where the database key is kept, and its erase stops, erases and says when the
// restart could not be scheduled.

#include "App/Features/Settings/Privacy/PrivacyPaneModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Model/AppModel.hpp"
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

using testing::run;
using testing::value;

class PrivacyPaneModelTest : public testing::AppModelFixture {
protected:
    void TearDown() override {
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
    }
    bool recorded(const std::string& step) {
        const std::vector<std::string> taken = takeSteps();
        return std::find(taken.begin(), taken.end(), step) != taken.end();
    }

    std::unique_ptr<AppModel> model;
};

TEST_F(PrivacyPaneModelTest, AKeyKeptInAFileIsFollowed) {
    keyringMissing = true;
    model = makeModel();
    PrivacyPaneModel& pane = model->privacyPane();
    EXPECT_EQ(pane.paths().container(), paths.container());
    EXPECT_FALSE(pane.keyKeptInFile());
    run(model->bootstrap());
    ASSERT_TRUE(model->loadState().offersKeyFile);
    EXPECT_FALSE(pane.keyKeptInFile()) << "only offered so far";
    run(model->keepKeyInFile());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_TRUE(pane.keyKeptInFile());
}

TEST_F(PrivacyPaneModelTest, TheEraseSaysWhenTheRestartCouldNotBeScheduledAndTheRestartIsDue) {
    model = makeModel();
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    model->dismissOnboarding();
    relaunchLaunches = false;
    PrivacyPaneModel& pane = model->privacyPane();
    ASSERT_TRUE(std::filesystem::exists(paths.databaseURL()));
    takeSteps();
    EXPECT_EQ(value(pane.eraseEverythingAndRelaunch()),
              "Everything was erased, but Morrowlake could not restart itself. Quit and reopen Morrowlake.");
    EXPECT_TRUE(recorded("erase"));
    EXPECT_TRUE(pane.requiresRelaunch()) << "the pane offers the restart";
    pane.relaunch();
    EXPECT_TRUE(recorded("relaunchOrExplain"));
}

}  // namespace
}  // namespace morrowlake
