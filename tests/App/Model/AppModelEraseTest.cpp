#include "App/Model/AppModel.hpp"

#include <gtest/gtest.h>

#include "Collectors/Framework/CollectorSupervisor.hpp"
#include "Collectors/Framework/NoopCollector.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/RecordingLogSink.hpp"

namespace morrowlake {
namespace {

using testing::run;
using testing::value;

class AppModelEraseTest : public testing::AppModelFixture {};

TEST_F(AppModelEraseTest, ErasingStopsTheServicesThenRestartsOrExplains) {
    struct Case {
        const char* name;
        std::vector<std::string> failures;
        bool relaunchLaunches;
        std::optional<std::string> failedWith;  // none: the restart is under way
        std::vector<std::string> steps;
    };
    EraseEverything::Result erased;
    erased.removed = {"morrowlake.sqlite", "settings.json"};
    EraseEverything::Result unfinished = erased;
    unfinished.failures = {"morrowlake.sqlite: Device or resource busy"};
    const Case cases[] = {
        {"everything erased", {}, true, std::nullopt, {"erase", "relaunch"}},
        {"the restart could not be launched",
         {},
         false,
         "Everything was erased, but Morrowlake could not restart itself. Quit and reopen Morrowlake.",
         {"erase", "relaunch"}},
        {"the erase did not finish",
         unfinished.failures,
         true,
         "Erasing did not finish: " + unfinished.summary() + " Capture is stopped; restart Morrowlake to continue.",
         {"erase"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eraseResult = erased;
        eraseResult.failures = c.failures;
        relaunchLaunches = c.relaunchLaunches;
        auto model = makeModel();
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        auto collector = std::make_shared<NoopCollector>(threads->context(), CollectorKind::power,
                                                         CollectorStatus::makeStopped(), CollectorStatus::makeRunning());
        run(onExecutor(threads->executor(), model->supervisor()->registerCollector(collector)));
        model->access().token = "secret-token";
        model->access().isRevealingToken = true;
        takeSteps();
        auto log = testing::RecordingLogSink::install();

        std::string answer = value(model->eraseEverythingAndRelaunch());

        EXPECT_EQ(value(onExecutor(threads->executor(), collector->stopCount())), 1) << "shut down first";
        EXPECT_EQ(takeSteps(), c.steps);
        EXPECT_FALSE(model->access().token);
        EXPECT_FALSE(model->access().isRevealingToken);
        EXPECT_TRUE(model->requiresRelaunch());
        auto errors = log->messages(LogLevel::error);
        bool logged = std::find(errors.begin(), errors.end(), "Erase everything left the app stopped: <private>") !=
                      errors.end();
        if (c.failedWith) {
            EXPECT_EQ(answer, *c.failedWith);
            EXPECT_EQ(model->loadState(), AppModel::LoadState::makeFailed(*c.failedWith));
            EXPECT_TRUE(logged);
            // The failure view's retry restarts the application instead of starting here.
            run(model->retryBootstrap());
            EXPECT_EQ(takeSteps(), (std::vector<std::string>{"relaunchOrExplain"}));
            EXPECT_EQ(model->loadState(), AppModel::LoadState::makeFailed(*c.failedWith));
        } else {
            EXPECT_EQ(answer, erased.summary());
            EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
            EXPECT_FALSE(logged);
        }
    }
}

}  // namespace
}  // namespace morrowlake
