// Capture's status model on its own with recorded operations, and over a started application
// model with recording collectors, whose state it follows.

#include "App/Features/Capture/CaptureStatusModel.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Model/AppModel.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/FakeFolderChooser.hpp"

namespace morrowlake {
namespace {

using testing::run;
using testing::value;
namespace fs = std::filesystem;

MainTask<void> recordedStep(std::shared_ptr<std::vector<std::string>> calls, std::string call) {
    calls->push_back(std::move(call));
    co_return;
}

class CaptureStatusModelTest : public testing::AppModelFixture {
protected:
    void TearDown() override {
        Permissions::setFolderChooser(nullptr);
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
    }

    // Operations that write down each call, in order.
    CaptureStatusModel::Operations recording() {
        CaptureStatusModel::Operations operations;
        auto calls = this->calls;
        operations.start = [calls] { return recordedStep(calls, "start"); };
        operations.refresh = [calls] { return recordedStep(calls, "refresh"); };
        operations.pause = [calls](PauseDuration duration) {
            return recordedStep(calls, duration == PauseDuration::oneHour ? "pause an hour" : "pause until tomorrow");
        };
        operations.resume = [calls] { return recordedStep(calls, "resume"); };
        operations.addRoots = [calls](std::vector<fs::path> folders) {
            std::string call = "add";
            for (const fs::path& folder : folders) call += " " + folder.filename().string();
            return recordedStep(calls, call);
        };
        operations.removeRoot = [calls](std::string path) { return recordedStep(calls, "remove " + path); };
        operations.relaunch = [calls] { calls->push_back("relaunch"); };
        operations.blocking = [this] { return threads->blocking(); };
        return operations;
    }
    // A started model with the capture calls so far dropped.
    CaptureStatusModel& started() {
        model = makeModel();
        run(model->bootstrap());
        EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        EXPECT_TRUE(model->captureWiring());
        captureCalls->take();
        return model->captureStatus();
    }

    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<AppModel> model;
};

TEST_F(CaptureStatusModelTest, AChangedValueNotifiesOnceAndAnEqualOneNobody) {
    CaptureStatusModel capture({});
    int changes = 0;
    int refreshes = 0;
    QObject::connect(&capture, &CaptureStatusModel::changed, [&changes] { ++changes; });
    QObject::connect(&capture, &CaptureStatusModel::refreshed, [&refreshes] { ++refreshes; });
    EXPECT_EQ(capture.value(), CaptureStatusModel::Status{});
    EXPECT_EQ(capture.value().summary, CaptureSummary::starting);

    CaptureStatusModel::Status paused;
    paused.ready = true;
    paused.running = true;
    paused.paused = true;
    capture.setValue(paused);
    capture.setValue(paused);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(capture.value(), paused);

    capture.noteRefreshed();
    capture.noteRefreshed();
    EXPECT_EQ(refreshes, 2) << "every refresh, though nothing changed";
    EXPECT_EQ(changes, 1);
}

TEST_F(CaptureStatusModelTest, EachOperationReachesItsOwnerAndShowingStartsBeforeItRefreshes) {
    CaptureStatusModel capture(recording());
    run(capture.showing());
    run(capture.pause(PauseDuration::oneHour));
    run(capture.pause(PauseDuration::untilTomorrow));
    run(capture.resume());
    run(capture.removeRoot("/home/ada/code"));
    run(capture.refresh());
    capture.relaunch();
    EXPECT_EQ(*calls, (std::vector<std::string>{"start", "refresh", "pause an hour", "pause until tomorrow", "resume",
                                                "remove /home/ada/code", "refresh", "relaunch"}));

    // An owner that gave none of them: each does nothing, and nothing is redacted.
    CaptureStatusModel bare({});
    run(bare.showing());
    run(bare.pause(PauseDuration::oneHour));
    bare.relaunch();
    EXPECT_EQ(value(bare.redactAlreadyRecorded()), RedactionResult{});
}

TEST_F(CaptureStatusModelTest, TheReviewedFoldersAreAddedInTheChoosersOrderAndNoneAddNothing) {
    auto chooser = std::make_shared<testing::FakeFolderChooser>();
    Permissions::setFolderChooser(chooser);
    const fs::path code = folder / "code";
    const fs::path notes = folder / "notes";
    for (const fs::path& made : {code, notes}) fs::create_directories(made);
    CaptureStatusModel capture(recording());

    chooser->answer = {};
    run(capture.addReviewedFolders());
    EXPECT_EQ(chooser->openings, 1);
    EXPECT_TRUE(calls->empty()) << "nothing chosen, nothing added";

    chooser->answer = {notes, code};
    run(capture.addReviewedFolders());
    EXPECT_EQ(chooser->lastButton, "Watch");
    EXPECT_TRUE(chooser->asked.empty()) << "cheap folders are not asked about";
    EXPECT_EQ(*calls, std::vector<std::string>{"add notes code"});
}

TEST_F(CaptureStatusModelTest, ItsValueFollowsTheStartTheStatusesTheSwitchAndTheWiringsPause) {
    model = makeModel();
    CaptureStatusModel& capture = model->captureStatus();
    EXPECT_FALSE(capture.value().ready);
    EXPECT_EQ(capture.value().summary, CaptureSummary::starting);
    EXPECT_FALSE(capture.value().running);
    int changes = 0;
    QObject::connect(&capture, &CaptureStatusModel::changed, [&changes] { ++changes; });

    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(capture.value().ready);
    EXPECT_TRUE(capture.value().running) << "the wiring exists";
    EXPECT_EQ(capture.value().collectors, model->collectorStatuses());
    EXPECT_EQ(capture.value().summary, model->captureSummary());

    const std::map<CollectorKind, CollectorStatus> statuses = {
        {CollectorKind::window, CollectorStatus::makeMissingPermission("Accessibility")},
        {CollectorKind::session, CollectorStatus::makeRunning()},
    };
    model->setCollectorStatuses(statuses);
    EXPECT_EQ(capture.value().collectors, statuses);
    EXPECT_EQ(capture.value().summary, model->captureSummary());

    ASSERT_TRUE(value(model->updateSettings([](Settings& settings) { settings.captureEnabled = false; })));
    EXPECT_EQ(capture.value().summary, CaptureSummary::off);
    ASSERT_TRUE(value(model->updateSettings([](Settings& settings) { settings.captureEnabled = true; })));

    // The pause is the wiring's own fact: the model hears of it from the wiring.
    run(model->pauseCapture(PauseDuration::oneHour));
    EXPECT_TRUE(capture.value().paused);
    EXPECT_TRUE(capture.value().pausedUntil.has_value());
    EXPECT_EQ(capture.value().summary, CaptureSummary::paused);
    run(model->resumeCapture());
    EXPECT_FALSE(capture.value().paused);
    EXPECT_FALSE(capture.value().pausedUntil.has_value());

    // The noisy folders too.
    ASSERT_TRUE(captureFactory->lastFile);
    captureFactory->lastFile->noisy = {{(folder / "code").string(), "node_modules", 0, 0}};
    run(model->captureWiring()->refresh());
    ASSERT_EQ(capture.value().noisyDirectories.size(), 1u);
    EXPECT_EQ(capture.value().noisyDirectories[0].dir, "node_modules");

    // A refresh is told even when it changed nothing; setting the same tick is none.
    int refreshes = 0;
    QObject::connect(&capture, &CaptureStatusModel::refreshed, [&refreshes] { ++refreshes; });
    model->setRefreshTick(model->refreshTick());
    EXPECT_EQ(refreshes, 0);
    run(model->refresh(false));
    EXPECT_EQ(refreshes, 1);

    model->setLoadState(AppModel::LoadState::makeFailed("no"));
    EXPECT_FALSE(capture.value().ready);
    EXPECT_EQ(capture.value().summary, CaptureSummary::stopped);
    model->setLoadState(AppModel::LoadState::makeReady());
}

TEST_F(CaptureStatusModelTest, ItsOperationsRunTheApplicationModels) {
    CaptureStatusModel& capture = started();
    const int tick = model->refreshTick();
    run(capture.pause(PauseDuration::untilTomorrow));
    EXPECT_TRUE(model->captureWiring()->isPaused());
    run(capture.resume());
    EXPECT_FALSE(model->captureWiring()->isPaused());
    run(capture.refresh());
    EXPECT_EQ(model->refreshTick(), tick + 3) << "each ends with a refresh";

    auto chooser = std::make_shared<testing::FakeFolderChooser>();
    Permissions::setFolderChooser(chooser);
    const fs::path code = folder / "code";
    fs::create_directories(code);
    chooser->answer = {code};
    run(capture.addReviewedFolders());
    EXPECT_EQ(model->settings().roots, std::vector<std::string>{code.string()});
    run(capture.removeRoot(code.string()));
    EXPECT_TRUE(model->settings().roots.empty());

    EXPECT_EQ(value(capture.redactAlreadyRecorded()), (RedactionResult{0, 0, std::nullopt}));
    EXPECT_EQ(capture.blocking(), threads->blocking());
    takeSteps();
    capture.relaunch();
    EXPECT_EQ(takeSteps(), std::vector<std::string>{"relaunchOrExplain"});

    // Start-up again is nothing once started.
    run(capture.showing());
    EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
}

TEST_F(CaptureStatusModelTest, WithoutCaptureServicesRedactionSaysCaptureIsStopped) {
    model = makeModel(false);
    run(model->bootstrap());
    ASSERT_FALSE(model->captureWiring());
    CaptureStatusModel& capture = model->captureStatus();
    EXPECT_TRUE(capture.value().ready);
    EXPECT_FALSE(capture.value().running);
    EXPECT_EQ(value(capture.redactAlreadyRecorded()),
              (RedactionResult{0, 0, std::string(AppModel::captureServicesStoppedMessage)}));
}

}  // namespace
}  // namespace morrowlake
