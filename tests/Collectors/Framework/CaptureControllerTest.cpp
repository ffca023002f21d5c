#include "Collectors/Framework/CaptureController.hpp"

#include "Collectors/Framework/CollectorsStateKeys.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CaptureExclusions.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/RecordingLogSink.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace morrowlake {
namespace {

class PauseRecorder final : public PausableCollector {
public:
    explicit PauseRecorder(CollectorKind kind) : kind_(kind) {}
    CollectorKind kind() const override { return kind_; }
    asio::awaitable<CollectorStatus> status() override { co_return CollectorStatus::makeRunning(); }
    asio::awaitable<void> start() override { co_return; }
    asio::awaitable<void> stop() override { co_return; }
    asio::awaitable<void> setPaused(bool paused) override {
        told.push_back(paused);
        co_return;
    }
    std::vector<bool> told;

private:
    CollectorKind kind_;
};

// Counts the writer's commits while it lives.
class CommitCounter {
public:
    explicit CommitCounter(std::shared_ptr<Database> database) : database_(std::move(database)) {
        database_->write([this](Connection& db) { sqlite3_commit_hook(db.handle(), &CommitCounter::onCommit, this); });
        commits = 0;
    }
    ~CommitCounter() {
        database_->write([](Connection& db) { sqlite3_commit_hook(db.handle(), nullptr, nullptr); });
    }
    int commits = 0;

private:
    static int onCommit(void* self) {
        ++static_cast<CommitCounter*>(self)->commits;
        return 0;
    }
    std::shared_ptr<Database> database_;
};

class CaptureControllerTest : public ::testing::Test {
protected:
    Instant local(int year, int month, int day, int hour, int minute, int second = 0) {
        return *calendar.date(year, month, day, hour, minute, second);
    }
    std::shared_ptr<CaptureController> make(bool enabled = true) {
        return std::make_shared<CaptureController>(test.context(), state, clock, calendar, enabled);
    }
    // The stored all-tools windows as "start..end" ("start.." while open), as a reader sees them.
    std::vector<std::string> windows() {
        std::vector<std::string> result;
        for (const auto& window : state->captureExclusions("claude").windows)
            result.push_back(std::to_string(window.start) + ".." + (window.end ? std::to_string(*window.end) : ""));
        return result;
    }
    std::optional<std::string> storedDeadline() { return state->string(CollectorsStateKeys::capturePausedUntil); }
    // Moves the wall clock and the continuous clock on together.
    void elapse(double seconds) {
        clock->advance(std::chrono::duration<double>(seconds));
        test.advance(seconds);
    }

    testing::AsyncTest test;
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant{});
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<CollectorStateStore> state = std::make_shared<CollectorStateStore>(database);
    std::shared_ptr<PauseRecorder> session = std::make_shared<PauseRecorder>(CollectorKind::session);
    std::shared_ptr<PauseRecorder> window = std::make_shared<PauseRecorder>(CollectorKind::window);
};

TEST_F(CaptureControllerTest, ResumeDates) {
    auto controller = make();
    struct Case {
        Instant now;
        PauseDuration duration;
        Instant expected;
    };
    const Case cases[] = {
        {local(2024, 3, 5, 23, 30), PauseDuration::untilTomorrow, local(2024, 3, 6, 0, 0)},
        {local(2024, 3, 5, 0, 10), PauseDuration::untilTomorrow, local(2024, 3, 6, 0, 0)},
        {local(2024, 3, 30, 12, 0), PauseDuration::untilTomorrow, local(2024, 3, 31, 0, 0)},  // 23-hour day next
        {local(2024, 3, 5, 23, 30), PauseDuration::oneHour, local(2024, 3, 6, 0, 30)},
    };
    for (const auto& c : cases) {
        clock->set(c.now);
        EXPECT_EQ(controller->resumeDate(c.duration), c.expected) << calendar.format(c.now, "yyyy-MM-dd HH:mm");
    }
}

TEST_F(CaptureControllerTest, ATimedPauseAcrossMidnightEndsAtTheDeadline) {
    testing::ScopedLogRecording logs;
    clock->set(local(2024, 3, 5, 23, 30));
    Instant deadline = local(2024, 3, 6, 0, 0);
    auto controller = make();
    test.run(controller->registerCollectors({session, window}));
    EXPECT_TRUE(session->told.empty());  // registering while capture runs tells nothing

    test.run(controller->pause(PauseDuration::untilTomorrow));
    EXPECT_TRUE(test.run(controller->isPaused()));
    EXPECT_EQ(test.run(controller->pausedUntil()), deadline);
    EXPECT_EQ(storedDeadline(), std::to_string(unixSeconds(deadline)));
    EXPECT_EQ(session->told, std::vector<bool>{true});
    EXPECT_EQ(window->told, std::vector<bool>{true});
    // The controller built with just the state store records the window every reader drops.
    const int64_t now = unixSeconds(clock->now());
    const std::string window = std::to_string(now) + ".." + std::to_string(unixSeconds(deadline));
    EXPECT_EQ(windows(), std::vector<std::string>{window});
    for (const char* tool : {"claude", "codex"}) {
        EXPECT_TRUE(state->captureExclusions(tool).contains(now)) << tool;
        EXPECT_FALSE(state->captureExclusions(tool).contains(unixSeconds(deadline))) << tool;
    }
    EXPECT_EQ(test.timers().pendingSleeps(), std::vector<double>{1800});

    elapse(1799);
    EXPECT_TRUE(test.run(controller->isPaused()));
    elapse(1);
    EXPECT_FALSE(test.run(controller->isPaused()));
    EXPECT_EQ(test.run(controller->pausedUntil()), std::nullopt);
    EXPECT_EQ(storedDeadline(), std::nullopt);
    EXPECT_EQ(session->told, (std::vector<bool>{true, false}));
    EXPECT_EQ(windows(), std::vector<std::string>{window});
    EXPECT_EQ(logs.sink->messages(), (std::vector<std::string>{"Capture paused untilTomorrow", "Capture resumed"}));
}

TEST_F(CaptureControllerTest, RestoreWithAFutureDeadlinePausesAgain) {
    testing::ScopedLogRecording logs;
    clock->set(local(2024, 3, 5, 10, 0));
    Instant deadline = local(2024, 3, 5, 12, 0);
    state->setDate(deadline, CollectorsStateKeys::capturePausedUntil);
    auto controller = make();
    test.run(controller->registerCollectors({session, window}));
    test.run(controller->restore());
    EXPECT_TRUE(test.run(controller->isPaused()));
    EXPECT_EQ(window->told, std::vector<bool>{true});
    EXPECT_TRUE(windows().empty());
    EXPECT_EQ(logs.sink->messages(),
              std::vector<std::string>{"Capture is paused until 2024-03-05 11:00:00 +0000"});
    elapse(7200);
    EXPECT_FALSE(test.run(controller->isPaused()));
    EXPECT_EQ(window->told, (std::vector<bool>{true, false}));
    EXPECT_EQ(storedDeadline(), std::nullopt);
}

TEST_F(CaptureControllerTest, RestoreWithAPastDeadlineRemovesTheKey) {
    testing::ScopedLogRecording logs;
    clock->set(local(2024, 3, 5, 10, 0));
    for (Instant stored : {local(2024, 3, 5, 9, 0), local(2024, 3, 5, 10, 0)}) {
        state->setDate(stored, CollectorsStateKeys::capturePausedUntil);
        auto controller = make();
        test.run(controller->registerCollector(session));
        test.run(controller->restore());
        EXPECT_FALSE(test.run(controller->isPaused()));
        EXPECT_EQ(storedDeadline(), std::nullopt);
    }
    EXPECT_TRUE(session->told.empty());
    EXPECT_TRUE(windows().empty());
    EXPECT_TRUE(logs.sink->messages().empty());
    EXPECT_TRUE(test.timers().pendingSleeps().empty());
}

TEST_F(CaptureControllerTest, SuspensionsNest) {
    auto controller = make();
    test.run(controller->registerCollector(session));
    test.run(controller->suspendForHistoryRemoval());
    test.run(controller->suspendForHistoryRemoval());
    test.run(controller->finishHistoryRemoval());
    EXPECT_EQ(session->told, (std::vector<bool>{true, true, true}));
    test.run(controller->finishHistoryRemoval());
    EXPECT_EQ(session->told.back(), false);
    test.run(controller->finishHistoryRemoval());  // unmatched: stays at zero
    test.run(controller->suspendForHistoryRemoval());
    EXPECT_EQ(session->told.back(), true);
    EXPECT_FALSE(test.run(controller->isPaused()));
}

TEST_F(CaptureControllerTest, SwitchingCaptureDuringATimedPause) {
    clock->set(local(2024, 3, 5, 10, 0));
    auto controller = make();
    test.run(controller->registerCollector(session));
    test.run(controller->pause(PauseDuration::oneHour));
    const std::string start = std::to_string(unixSeconds(clock->now()));
    const std::string deadline = std::to_string(unixSeconds(local(2024, 3, 5, 11, 0)));

    elapse(600);
    const std::string off = std::to_string(unixSeconds(clock->now()));
    test.run(controller->setEnabled(false));
    EXPECT_TRUE(test.run(controller->isPaused()));
    elapse(600);
    const std::string on = std::to_string(unixSeconds(clock->now()));
    EXPECT_EQ(windows(), (std::vector<std::string>{start + ".." + deadline, off + ".."}));
    {
        CommitCounter counter(database);
        test.run(controller->setEnabled(true));
        EXPECT_EQ(counter.commits, 1);  // closed and reopened in one transaction
    }
    EXPECT_EQ(session->told, (std::vector<bool>{true, true, true}));  // the timed pause still holds
    // Off opened a window without an end; on closes it but keeps the pause's own window to its end.
    EXPECT_EQ(windows(), (std::vector<std::string>{start + ".." + on, off + ".." + on, on + ".." + deadline}));

    // Off again, then the pause ends: collectors stay paused and the open window stays open.
    test.run(controller->setEnabled(false));
    elapse(2400);
    EXPECT_FALSE(test.run(controller->isPaused()));
    EXPECT_EQ(session->told.back(), true);
    EXPECT_EQ(windows().back(), on + "..");
    test.run(controller->setEnabled(true));
    EXPECT_EQ(session->told.back(), false);
    EXPECT_EQ(windows().back(), on + ".." + std::to_string(unixSeconds(clock->now())));
}

TEST_F(CaptureControllerTest, RegisteringWhilePausedTellsEveryCollector) {
    auto controller = make(false);
    test.run(controller->registerCollector(session));
    test.run(controller->registerCollector(window));
    EXPECT_EQ(session->told, (std::vector<bool>{true, true}));
    EXPECT_EQ(window->told, std::vector<bool>{true});
    EXPECT_FALSE(test.run(controller->isPaused()));  // the switch is not a timed pause
    test.run(controller->setEnabled(true));
    EXPECT_EQ(window->told.back(), false);
    test.run(controller->removeAll());
    test.run(controller->setEnabled(false));
    EXPECT_EQ(window->told.size(), 2u);
}

TEST_F(CaptureControllerTest, AReplacedPauseIsEndedOnlyByItsOwnTimer) {
    clock->set(local(2024, 3, 5, 10, 0));
    auto controller = make();
    test.run(controller->registerCollector(session));
    test.run(controller->pause(PauseDuration::oneHour));
    test.run(controller->pause(PauseDuration::untilTomorrow));
    elapse(3600);
    EXPECT_TRUE(test.run(controller->isPaused()));
    EXPECT_EQ(session->told, (std::vector<bool>{true, true}));
    elapse(13 * 3600);
    EXPECT_FALSE(test.run(controller->isPaused()));
    EXPECT_EQ(session->told.back(), false);
}

TEST_F(CaptureControllerTest, ResumeWithoutAPauseStillRunsEveryStep) {
    testing::ScopedLogRecording logs;
    state->set("123", CollectorsStateKeys::capturePausedUntil);
    state->updateCaptureExclusions(CaptureExclusions::allToolsKey, 0,
                                   [](CaptureExclusions& windows) { windows.open(-100); });
    auto controller = make();
    test.run(controller->registerCollector(session));
    test.run(controller->resume());
    EXPECT_EQ(storedDeadline(), std::nullopt);
    EXPECT_EQ(windows(), std::vector<std::string>{"-100..0"});
    EXPECT_EQ(session->told, std::vector<bool>{false});
    EXPECT_EQ(logs.sink->messages(), std::vector<std::string>{"Capture resumed"});
}

TEST_F(CaptureControllerTest, WithoutAStoreEverythingWorksInMemory) {
    auto controller =
        std::make_shared<CaptureController>(test.context(), nullptr, clock, calendar, true);
    test.run(controller->registerCollector(session));
    test.run(controller->pause(PauseDuration::oneHour));
    test.run(controller->restore());
    EXPECT_TRUE(test.run(controller->isPaused()));
    elapse(3600);
    EXPECT_EQ(session->told, (std::vector<bool>{true, false}));
}

TEST_F(CaptureControllerTest, AFailedWindowUpdateIsLoggedAndThePauseHolds) {
    testing::ScopedLogRecording logs;
    database->write([](Connection& db) { db.execute("DROP TABLE collector_state"); });
    auto controller = make();
    test.run(controller->registerCollector(session));
    test.run(controller->pause(PauseDuration::oneHour));
    EXPECT_TRUE(test.run(controller->isPaused()));
    EXPECT_EQ(session->told, std::vector<bool>{true});
    // Both writes need the dropped table; each line carries the store's reason, kept private.
    EXPECT_EQ(logs.sink->messages(LogLevel::error),
              (std::vector<std::string>{"Could not persist the pause: <private>",
                                        "Could not record the pause window for the agent readers: <private>"}));
}

}  // namespace
}  // namespace morrowlake
