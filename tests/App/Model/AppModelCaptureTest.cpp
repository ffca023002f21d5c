#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Model/AppModel.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using testing::run;
using testing::value;
using Folders = std::vector<std::filesystem::path>;

class AppModelCaptureTest : public testing::AppModelFixture {
protected:
    // A started model whose watched folders are `roots`, with the capture calls so far dropped.
    std::unique_ptr<AppModel> startedModel(std::vector<std::string> roots = {}) {
        auto model = makeModel();
        run(model->bootstrap());
        EXPECT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        EXPECT_TRUE(model->captureWiring());
        if (!roots.empty()) {
            std::function<void(Settings&)> change = [roots](Settings& s) { s.roots = roots; };
            EXPECT_TRUE(value(model->updateSettings(std::move(change))));
            run(model->captureWiring()->apply(model->settings()));
        }
        captureCalls->take();
        return model;
    }

    int fileReplacements() {
        std::vector<std::string> calls = captureCalls->take();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.rfind("file#", 0) == 0 && call.size() > 6 && call.substr(call.size() - 6) == ".start";
        }));
    }

    std::string watched = (folder / "code").string();
    std::string second = (folder / "notes").string();
    std::string third = (folder / "papers").string();
};

TEST_F(AppModelCaptureTest, AddCaptureRootsAppendsNewFoldersAndRestartsFileCaptureOnce) {
    struct Case {
        const char* name;
        Folders chosen;
        std::vector<std::string> roots;  // after
        int replacements;
        bool refreshed;
    };
    const std::vector<Case> cases = {
        {"nothing chosen", {}, {watched}, 0, false},
        {"a folder already watched", {watched}, {watched}, 1, true},
        {"two new and one watched, one twice", {second, watched, third, second}, {watched, second, third}, 1, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto model = startedModel({watched});
        int tick = model->refreshTick();
        Folders chosen = row.chosen;
        run(model->addCaptureRoots([chosen] { return chosen; }));
        EXPECT_EQ(model->settings().roots, row.roots);
        EXPECT_EQ(model->captureWiring()->settings.roots, row.roots);
        EXPECT_EQ(fileReplacements(), row.replacements);
        EXPECT_EQ(model->refreshTick() > tick, row.refreshed);
        run(model->shutdown());
    }
}

TEST_F(AppModelCaptureTest, RemoveCaptureRootComparesExactTextOnly) {
    auto model = startedModel({watched, second});
    std::string otherCase = watched;
    std::transform(otherCase.begin(), otherCase.end(), otherCase.begin(), ::toupper);
    run(model->removeCaptureRoot(otherCase));
    EXPECT_EQ(model->settings().roots, (std::vector<std::string>{watched, second}));
    EXPECT_EQ(fileReplacements(), 0) << "the file collector keeps running";

    run(model->removeCaptureRoot(watched));
    EXPECT_EQ(model->settings().roots, (std::vector<std::string>{second}));
    EXPECT_EQ(fileReplacements(), 1);
    run(model->shutdown());
}

TEST_F(AppModelCaptureTest, ResetIgnoreRulesReachesTheWindowAndFileCollectors) {
    auto model = startedModel();
    std::function<void(Settings&)> narrow = [](Settings& s) {
        s.ignoredDirectoryNames.clear();
        s.ignoredDomains.clear();
    };
    ASSERT_TRUE(value(model->updateSettingsAndRestart(std::move(narrow))));
    captureCalls->take();
    run(model->resetIgnoreRules());
    Settings defaults = Settings::defaultSettings();
    EXPECT_EQ(model->settings().ignoredDirectoryNames, defaults.ignoredDirectoryNames);
    EXPECT_EQ(model->captureWiring()->settings.ignoredDomains, defaults.ignoredDomains);
    std::vector<std::string> calls = captureCalls->take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "window.apply(20)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "file#3.start"), calls.end());
    run(model->shutdown());
}

TEST_F(AppModelCaptureTest, RedactAlreadyRecordedHidesNewlyIgnoredWindowsAndReloadsHistory) {
    auto model = startedModel();
    Instant yesterday = clock->now() - std::chrono::hours(24);
    model->eventStore()->recordWindowSample("Secret", "org.example.secret", "Plan", std::nullopt, std::nullopt,
                                          std::nullopt, true, yesterday);

    // Nothing matches yet: no reload, but the views are refreshed.
    int tick = model->refreshTick();
    RedactionResult none = value(model->redactAlreadyRecorded());
    EXPECT_EQ(none, (RedactionResult{0, 0, std::nullopt}));
    EXPECT_EQ(model->historyRevision(), 0);
    EXPECT_GT(model->refreshTick(), tick);

    std::function<void(Settings&)> ignore = [](Settings& s) { s.ignoredBundleIDs.push_back("org.example.secret"); };
    ASSERT_TRUE(value(model->updateSettingsAndRestart(std::move(ignore))));
    int64_t generation = model->activity.generation();
    RedactionResult hidden = value(model->redactAlreadyRecorded());
    EXPECT_EQ(hidden.windowEvents, 1);
    EXPECT_FALSE(hidden.failure);
    EXPECT_EQ(model->historyRevision(), 1);
    EXPECT_EQ(model->activity.generation(), generation + 1);
    run(model->shutdown());
}

TEST_F(AppModelCaptureTest, WithoutCaptureServicesRedactionIsRefusedAndPausingOnlyRefreshes) {
    auto model = makeModel(false);
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    ASSERT_FALSE(model->captureWiring());
    int tick = model->refreshTick();
    RedactionResult refused = value(model->redactAlreadyRecorded());
    EXPECT_EQ(refused, (RedactionResult{0, 0, "History removal is unavailable while capture services are stopped."}));
    EXPECT_EQ(model->refreshTick(), tick) << "no refresh";

    run(model->pauseCapture(PauseDuration::oneHour));
    run(model->resumeCapture());
    EXPECT_EQ(model->refreshTick(), tick + 2);
}

TEST_F(AppModelCaptureTest, PausingSetsTheDeadlineAndResumingClearsIt) {
    testing::ScopedTimeZone zone("Europe/Berlin");
    // 2024-05-01 23:30 in Berlin (21:30 UTC).
    clock->set(Instant(std::chrono::seconds(1714599000)));
    struct Case {
        PauseDuration duration;
        int64_t deadline;
    };
    for (const Case& row : std::vector<Case>{{PauseDuration::untilTomorrow, 1714600800},  // midnight, 30 min on
                                             {PauseDuration::oneHour, 1714599000 + 3600}}) {
        SCOPED_TRACE(std::string(row.duration.rawValue()));
        auto model = startedModel();
        run(model->pauseCapture(row.duration));
        std::shared_ptr<CaptureWiring> wiring = model->captureWiring();
        EXPECT_TRUE(wiring->isPaused());
        ASSERT_TRUE(wiring->pausedUntil());
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(wiring->pausedUntil()->time_since_epoch()).count(),
                  row.deadline);
        EXPECT_EQ(model->captureSummary(), CaptureSummary::paused);
        std::vector<std::string> calls = captureCalls->take();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "session.setPaused(1)"), calls.end());

        run(model->resumeCapture());
        EXPECT_FALSE(wiring->isPaused());
        EXPECT_FALSE(wiring->pausedUntil());
        run(model->shutdown());
    }
}

TEST_F(AppModelCaptureTest, ShutdownEndsThePresenceSessionAsQuitBeforeStoppingTheCollectors) {
    auto model = startedModel();
    run(model->shutdown());
    std::vector<std::string> calls = captureCalls->take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "session.stop(quit)");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "file#1.stop"), calls.end());
    EXPECT_FALSE(model->captureWiring()->isRefreshLoopRunning());
}

}  // namespace
}  // namespace morrowlake
