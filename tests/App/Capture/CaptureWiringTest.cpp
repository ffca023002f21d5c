#include "App/Capture/CaptureWiring.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Shell/ServiceThreads.hpp"
#include "Collectors/Framework/CaptureController.hpp"
#include "Collectors/Framework/CollectorSupervisor.hpp"
#include "Collectors/Framework/CollectorsStateKeys.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CaptureExclusions.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/FakeCaptureCollectors.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

using testing::CallLog;
using testing::runToEnd;
using Calls = std::vector<std::string>;


Settings startingSettings() {
    Settings settings = Settings::defaultSettings();
    settings.roots = {"/srv/alpha", "/srv/beta"};
    return settings;
}

class CaptureWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::qtApplication();
        database = Database::openInMemory();
        state = std::make_shared<CollectorStateStore>(database);
        events = std::make_shared<EventStore>(database, clock, Calendar::current());
        supervisor = std::make_shared<CollectorSupervisor>(context(), state);
    }

    ActorContext context() { return {threads.executor(), threads.blocking(), timers}; }

    std::shared_ptr<CaptureWiring> makeWiring(Settings settings = startingSettings(),
                                              std::function<Environment()> environment = {}) {
        CaptureWiring::Services services{context(), clock, factory, std::chrono::seconds(30), std::move(environment)};
        return std::make_shared<CaptureWiring>(AppPaths(folder), database, events, state, supervisor,
                                               std::move(settings), std::move(services));
    }

    // Registered and started, with the call log emptied.
    std::shared_ptr<CaptureWiring> runningWiring() {
        auto wiring = makeWiring();
        EXPECT_TRUE(runToEnd(wiring->registerCollectors()));
        EXPECT_TRUE(runToEnd(onExecutor(threads.executor(), supervisor->startAll())));
        log->take();
        return wiring;
    }

    testing::ManualDelays delays;
    ServiceThreads threads{1, 1};  // one worker: the manual timers are not thread-safe
    std::shared_ptr<testing::ManualTimers> timers = std::make_shared<testing::ManualTimers>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at(1'780'000'000));
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<testing::FakeCaptureFactory> factory = std::make_shared<testing::FakeCaptureFactory>(log);
    std::filesystem::path folder = "/nonexistent/morrowlake-test";
    std::shared_ptr<Database> database;
    std::shared_ptr<CollectorStateStore> state;
    std::shared_ptr<EventStore> events;
    std::shared_ptr<CollectorSupervisor> supervisor;
};

struct ApplyCase {
    const char* name;
    std::function<void(Settings&)> change;
    Calls calls;
};

TEST_F(CaptureWiringTest, ApplyForwardsEachChangedSettingToItsCollectorAndEndsWithOneRefresh) {
    const std::vector<ApplyCase> cases = {
        {"capture switch off pauses every pausable collector",
         [](Settings& s) { s.captureEnabled = false; },
         {"session.setPaused(1)", "window.setPaused(1)", "wifi.setPaused(1)", "devices.setPaused(1)",
          "power.setPaused(1)", "vpn.setPaused(1)", "file#1.setPaused(1)", "claude.setPaused(1)",
          "codex#1.setPaused(1)", "file#1.noisy"}},
        {"idle threshold", [](Settings& s) { s.idleThresholdSeconds = 900; },
         {"session.setIdleThreshold(900)", "file#1.noisy"}},
        {"window poll interval only", [](Settings& s) { s.windowPollSeconds = 30; },
         {"window.apply(30)", "file#1.noisy"}},
        {"window ignore rules", [](Settings& s) { s.ignoredDomains.push_back("example.org"); },
         {"window.apply(20)", "file#1.noisy"}},
        {"private browsing markers", [](Settings& s) { s.extraPrivateMarkers.push_back("Secret"); },
         {"window.apply(20)", "file#1.noisy"}},
        {"Wi-Fi switch", [](Settings& s) { s.wifiTrackingEnabled = true; }, {"wifi.setEnabled(1)", "file#1.noisy"}},
        {"device minimum", [](Settings& s) { s.deviceUsageMinimumSeconds = 120; },
         {"devices.setMinimumSeconds(120)", "file#1.noisy"}},
        {"device switch", [](Settings& s) { s.deviceUsageEnabled = false; }, {"devices.setEnabled(0)", "file#1.noisy"}},
        {"power switch", [](Settings& s) { s.powerTrackingEnabled = false; }, {"power.setEnabled(0)", "file#1.noisy"}},
        {"VPN switch", [](Settings& s) { s.vpnTrackingEnabled = true; }, {"vpn.setEnabled(1)", "file#1.noisy"}},
        {"a new root replaces the file collector", [](Settings& s) { s.roots.push_back("/srv/gamma"); },
         {"file#1.stop", "file#2.start", "file#2.noisy"}},
        {"reordered roots replace the file collector",
         [](Settings& s) { s.roots = {"/srv/beta", "/srv/alpha"}; },
         {"file#1.stop", "file#2.start", "file#2.noisy"}},
        {"an ignore class changes window rules and replaces the file collector",
         [](Settings& s) { s.ignoredDirectoryNames.push_back("scratch"); },
         {"window.apply(20)", "file#1.stop", "file#2.start", "file#2.noisy"}},
        {"Codex switch", [](Settings& s) { s.codexWatchingEnabled = false; },
         {"codex#1.stop", "codex#2.start", "file#1.noisy"}},
        {"Codex switch and folder at once replace the reader once",
         [](Settings& s) {
             s.codexWatchingEnabled = false;
             s.codexSessionsDirectory = "/srv/codex";
         },
         {"codex#1.stop", "codex#2.start", "file#1.noisy"}},
        {"Codex folder", [](Settings& s) { s.codexSessionsDirectory = "/srv/codex"; },
         {"codex#1.stop", "codex#2.start", "file#1.noisy"}},
        {"accent colour only refreshes", [](Settings& s) { s.accentHex = "#FF0000"; }, {"file#1.noisy"}},
        {"nothing changed only refreshes", [](Settings&) {}, {"file#1.noisy"}},
    };
    for (const ApplyCase& row : cases) {
        SCOPED_TRACE(row.name);
        SetUp();
        factory = std::make_shared<testing::FakeCaptureFactory>(log);
        auto wiring = runningWiring();
        Settings next = wiring->settings;
        row.change(next);
        ASSERT_TRUE(runToEnd(wiring->apply(next)));
        EXPECT_EQ(log->take(), row.calls);
        EXPECT_EQ(wiring->settings, next);
    }
}

TEST_F(CaptureWiringTest, ReplacedFileCollectorTakesTheNewSettingsAndIsPausedWhileCaptureIsOff) {
    auto wiring = runningWiring();
    Settings off = wiring->settings;
    off.captureEnabled = false;
    ASSERT_TRUE(runToEnd(wiring->apply(off)));
    log->take();

    Settings moved = off;
    moved.roots = {"/srv/gamma"};
    ASSERT_TRUE(runToEnd(wiring->apply(moved)));
    // The new collector hears of the pause when the controller takes it in, before it starts;
    // the old one hears nothing after its stop.
    Calls fileCalls;
    for (const std::string& call : log->take())
        if (call.rfind("file#", 0) == 0 && (fileCalls.empty() || fileCalls.back() != call)) fileCalls.push_back(call);
    EXPECT_EQ(fileCalls, (Calls{"file#1.stop", "file#2.setPaused(1)", "file#2.start", "file#2.noisy"}));
    ASSERT_TRUE(factory->lastFile);
    EXPECT_EQ(factory->lastFile->settings.roots, moved.roots);
    EXPECT_EQ(wiring->file, factory->lastFile);
    auto kinds = runToEnd(onExecutor(threads.executor(), supervisor->stopAll()));
    EXPECT_TRUE(kinds);
    Calls stopped = log->take();
    EXPECT_EQ(std::count(stopped.begin(), stopped.end(), "file#2.stop"), 1);
    EXPECT_EQ(std::count(stopped.begin(), stopped.end(), "file#1.stop"), 0);
}

TEST_F(CaptureWiringTest, ASecondApplyStartedMeanwhileComparesAgainstTheFirstOnesSettings) {
    auto wiring = runningWiring();
    Settings next = wiring->settings;
    next.idleThresholdSeconds = 900;
    next.vpnTrackingEnabled = true;
    auto marking = [](MainTask<void> task, std::shared_ptr<bool> done) -> MainTask<void> {
        co_await std::move(task);
        *done = true;
    };
    auto firstDone = std::make_shared<bool>(false);
    // The first starts on the next turn, after the second has stored its settings.
    MainTask<void>::startDetached(marking(wiring->apply(next), firstDone));
    ASSERT_TRUE(runToEnd(wiring->apply(next)));
    testing::turnUntil([&] { return *firstDone; });
    ASSERT_TRUE(*firstDone);
    Calls calls = log->take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "session.setIdleThreshold(900)"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "vpn.setEnabled(1)"), 1);
}

TEST_F(CaptureWiringTest, TurningCodexOffOpensItsExclusionWindow) {
    auto wiring = runningWiring();
    Settings next = wiring->settings;
    next.codexWatchingEnabled = false;
    ASSERT_TRUE(runToEnd(wiring->apply(next)));
    std::optional<std::string> windows = state->string(CaptureExclusions::key("codex"));
    ASSERT_TRUE(windows) << "no Codex exclusion window stored";
    EXPECT_NE(windows->find("1780000000"), std::string::npos) << *windows;
}

TEST_F(CaptureWiringTest, RegisterSupervisesEightKindsAndClearsTheReadersOldStatuses) {
    state->set("{\"running\":{}}", CollectorsStateKeys::collectorStatus("claudeInbox"));
    state->set("{\"running\":{}}", CollectorsStateKeys::collectorStatus("codexSessions"));
    auto sink = testing::RecordingLogSink::install();
    auto wiring = makeWiring();
    ASSERT_TRUE(runToEnd(wiring->registerCollectors()));

    std::vector<CollectorKind> kinds;
    ASSERT_TRUE(runToEnd([](std::shared_ptr<CollectorSupervisor> s, std::vector<CollectorKind>* out,
                            asio::any_io_executor executor) -> MainTask<void> {
        *out = co_await onExecutor(executor, s->registeredKinds());
    }(supervisor, &kinds, threads.executor())));
    std::vector<CollectorKind> expected = {CollectorKind::session, CollectorKind::window, CollectorKind::file,
                                           CollectorKind::agents,  CollectorKind::wifi,   CollectorKind::devices,
                                           CollectorKind::power,   CollectorKind::vpn};
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, expected);
    EXPECT_FALSE(state->string(CollectorsStateKeys::collectorStatus("claudeInbox")));
    EXPECT_FALSE(state->string(CollectorsStateKeys::collectorStatus("codexSessions")));
    EXPECT_TRUE(wiring->isRefreshLoopRunning());
    bool summary = false;
    for (const std::string& message : sink->messages())
        if (message.rfind("Collectors registered. Always ignore: ", 0) == 0 &&
            message.find("private browsing on") != std::string::npos)
            summary = true;
    EXPECT_TRUE(summary);
}

TEST_F(CaptureWiringTest, PersistedTimedPauseShowsAfterRegister) {
    Instant deadline = clock->now() + std::chrono::hours(1);
    state->setDate(deadline, CollectorsStateKeys::capturePausedUntil);
    auto wiring = makeWiring();
    std::vector<CaptureWiring::Field> heard;
    QObject::connect(wiring.get(), &CaptureWiring::changed, [&heard](CaptureWiring::Field field) {
        heard.push_back(field);
    });
    ASSERT_TRUE(runToEnd(wiring->registerCollectors()));
    EXPECT_TRUE(wiring->isPaused());
    ASSERT_TRUE(wiring->pausedUntil());
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(*wiring->pausedUntil() - deadline).count(), 0);
    Calls calls = log->take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "codex#1.setPaused(1)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "session.setPaused(1)"), calls.end());

    // An unchanged refresh tells nobody.
    heard.clear();
    ASSERT_TRUE(runToEnd(wiring->refresh()));
    EXPECT_TRUE(heard.empty());
}

TEST_F(CaptureWiringTest, RefreshLoopRunsEveryIntervalUntilShutdownForQuit) {
    auto wiring = runningWiring();
    factory->lastFile->noisy = {NoisyDirectory{"/srv/alpha", "build", 1780000900, 1780000000}};
    delays.advance(std::chrono::seconds(29));
    EXPECT_EQ(log->take(), Calls{});
    delays.advance(std::chrono::seconds(1));
    testing::turnUntil([&] { return !wiring->noisyDirectories().empty(); });
    EXPECT_EQ(wiring->noisyDirectories().size(), 1u);
    testing::turnUntil([&] { return delays.pendingCount() != 0; });
    EXPECT_EQ(delays.pendingCount(), 1u) << "the next pass is scheduled";
    log->take();

    ASSERT_TRUE(runToEnd(wiring->shutdownForQuit()));
    EXPECT_EQ(log->take(), Calls{"session.stop(quit)"});
    EXPECT_FALSE(wiring->isRefreshLoopRunning());
    delays.advance(std::chrono::seconds(120));
    testing::drainMainLoop();
    EXPECT_EQ(log->take(), Calls{});
}

TEST_F(CaptureWiringTest, RefreshLoopEndsWhenTheWiringGoes) {
    auto wiring = runningWiring();
    wiring.reset();
    delays.advance(std::chrono::seconds(30));
    testing::drainMainLoop();
    EXPECT_EQ(log->take(), Calls{});
}

TEST(CaptureWiringFlushTest, FlushIntervalTakesAPositiveNumberOfAtMostAnHour) {
    struct Case {
        std::optional<std::string> text;
        double seconds;
    };
    const std::vector<Case> cases = {
        {"15", 15},   {"0.5", 0.5},  {"3600", 3600}, {"3601", 60}, {"inf", 60}, {"nan", 60}, {"1e400", 60},
        {"0", 60},    {"-3", 60},    {"", 60},       {"abc", 60},  {"15s", 60}, {std::nullopt, 60},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text.value_or("<unset>"));
        Environment environment;
        if (row.text) environment["MORROWLAKE_FILE_FLUSH_SECONDS"] = *row.text;
        EXPECT_EQ(CaptureWiring::flushInterval(environment), row.seconds);
    }
}

TEST_F(CaptureWiringTest, EveryNewFileCollectorReadsTheFlushIntervalAfresh) {
    std::string flush = "15";
    auto wiring = makeWiring(startingSettings(), [&flush] {
        return Environment{{"MORROWLAKE_FILE_FLUSH_SECONDS", flush}};
    });
    EXPECT_EQ(factory->lastFile->flushInterval, 15);
    flush = "2";
    ASSERT_TRUE(runToEnd(wiring->replaceFileCollector(wiring->settings)));
    EXPECT_EQ(factory->lastFile->flushInterval, 2);
}

}  // namespace
}  // namespace morrowlake
