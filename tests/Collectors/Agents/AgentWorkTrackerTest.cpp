#include "Collectors/Agents/AgentWorkTracker.hpp"

#include <gtest/gtest.h>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;

namespace {

using Spans = std::vector<AgentSpan>;
constexpr int64_t t0 = 1'700'000'000;
constexpr const char* folder = "/srv/agents/proj";

Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

// Parameters, not captures: a coroutine lambda's captures die with the lambda temporary.
asio::awaitable<void> nextOf(LatestStream<Spans>* stream) { co_await stream->next(); }

class AgentWorkTrackerTest : public ::testing::Test {
protected:
    std::shared_ptr<AgentWorkTracker> makeTracker(double timeout = 1800) {
        return std::make_shared<AgentWorkTracker>(test.context(), store, clock, timeout);
    }
    Spans now(const std::shared_ptr<AgentWorkTracker>& t) { return test.run(t->openSpansNow()); }
    // An open row written behind the tracker's back: visible only after a refresh.
    void insertOpen(const char* tool, const char* session, int64_t start, int64_t last) {
        database->write([&](Connection& db) {
            db.execute("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
                       "VALUES (?, '/side', ?, ?, NULL, ?, 0)",
                       {tool, session, start, last});
        });
    }
    std::vector<AgentWork> stored() {
        return database->read([](Connection& db) {
            std::vector<AgentWork> all;
            for (const Row& row : db.rows("SELECT * FROM agent_work ORDER BY id")) all.push_back(AgentWork::fromRow(row));
            return all;
        });
    }
    void breakTable() {
        database->write([](Connection& db) { db.execute("ALTER TABLE agent_work RENAME TO agent_work_gone"); });
    }

    morrowlake::testing::AsyncTest test;
    morrowlake::testing::ScopedLogRecording logs;
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<AgentWorkStore> store = std::make_shared<AgentWorkStore>(database, Calendar::inTimeZone("UTC"));
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(instant(t0));
};

}  // namespace

TEST_F(AgentWorkTrackerTest, BeginsOnlyInRealFolders) {
    auto tracker = makeTracker();
    test.run(tracker->begin("claude", std::nullopt, "s", instant(t0), true));
    test.run(tracker->begin("claude", "", "s", instant(t0), true));
    test.run(tracker->begin("claude", "/tmp/build", "s", instant(t0), true));
    test.run(tracker->begin("claude", "/tmp/other/", "s", instant(t0), true));
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(logs.sink->formats(LogLevel::debug),
              std::vector<std::string>{"An agent was working in a temporary location; not recording it as a place"});

    test.run(tracker->begin("claude", folder, "s", instant(t0), true));
    EXPECT_EQ(now(tracker), (Spans{{"claude", folder, t0}}));
    EXPECT_EQ(tracker->importTimeout(), 1800);
}

TEST_F(AgentWorkTrackerTest, TemporaryFoldersAreRecordedWhenTheEnvironmentAllowsThem) {
    morrowlake::testing::TemporaryDirectory container;
    morrowlake::testing::ScopedEnvironment allow("MORROWLAKE_ALLOW_TEMP_ROOTS", "1");
    morrowlake::testing::ScopedEnvironment home("MORROWLAKE_HOME", container.path().c_str());
    auto tracker = makeTracker();
    test.run(tracker->begin("codex", "/tmp/build", std::nullopt, instant(t0), false));
    EXPECT_EQ(now(tracker), (Spans{{"codex", "/tmp/build", t0}}));
}

TEST_F(AgentWorkTrackerTest, RefreshesOnlyAfterEffectiveChanges) {
    auto tracker = makeTracker();
    insertOpen("codex", "side", t0 - 10, t0 - 10);

    // A touch without an open interval does not refresh…
    test.run(tracker->touch("claude", "s", instant(t0)));
    EXPECT_TRUE(now(tracker).empty());
    // …an end without one does.
    test.run(tracker->end("claude", "s", instant(t0)));
    EXPECT_EQ(now(tracker), (Spans{{"codex", "/side", t0 - 10}}));

    insertOpen("codex", "later", t0 - 5, t0 - 5);
    test.run(tracker->sweep());  // closes nothing: no refresh
    EXPECT_EQ(now(tracker).size(), 1u);
    test.run(tracker->refreshAfterImport());
    EXPECT_EQ(now(tracker).size(), 2u);

    test.run(tracker->begin("claude", folder, "s", instant(t0), true));
    test.run(tracker->touch("claude", "s", instant(t0 + 60)));
    EXPECT_EQ(now(tracker).size(), 3u);
    for (const LogRecord& record : logs.sink->records()) EXPECT_NE(record.category, "collectors") << record.message;
}

TEST_F(AgentWorkTrackerTest, SweepAndSuspendCloseWork) {
    auto tracker = makeTracker();
    test.run(tracker->begin("claude", folder, "a", instant(t0 - 1801), true));
    test.run(tracker->begin("claude", folder, "b", instant(t0 - 1800), true));
    test.run(tracker->begin("codex", folder, "c", instant(t0 - 10), true));
    test.run(tracker->sweep());
    EXPECT_EQ(logs.sink->messages(LogLevel::notice), std::vector<std::string>{"Closed 1 stale agent work interval(s)"});
    EXPECT_EQ(now(tracker), (Spans{{"claude", folder, t0 - 1800}, {"codex", folder, t0 - 10}}));

    test.run(tracker->suspend("claude"));
    EXPECT_EQ(now(tracker), (Spans{{"codex", folder, t0 - 10}}));
    EXPECT_EQ(stored()[1].endTs, t0);  // closed as by an end signal at the pause time
}

TEST_F(AgentWorkTrackerTest, EndUsesTheConfiguredTimeout) {
    auto tracker = makeTracker(600);
    test.run(tracker->begin("claude", folder, "s", instant(t0), true));
    test.run(tracker->end("claude", "s", instant(t0 + 5000)));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].endTs, t0 + 600);
    EXPECT_EQ(tracker->importTimeout(), 600);
}

TEST_F(AgentWorkTrackerTest, StoreFailuresAreLoggedAndKeepTheSpans) {
    auto tracker = makeTracker();
    test.run(tracker->begin("claude", folder, "s", instant(t0), true));
    const Spans before = now(tracker);
    breakTable();

    test.run(tracker->begin("claude", folder, "s", instant(t0 + 1), true));
    test.run(tracker->touch("claude", "s", instant(t0 + 2)));
    test.run(tracker->end("claude", "s", instant(t0 + 3)));
    test.run(tracker->suspend("claude"));
    test.run(tracker->sweep());
    test.run(tracker->refreshAfterImport());
    EXPECT_EQ(now(tracker), before);
    EXPECT_EQ(logs.sink->formats(LogLevel::error),
              (std::vector<std::string>{"Could not open an agent work interval: %{private}s",
                                        "Could not extend an agent work interval: %{private}s",
                                        "Could not close an agent work interval: %{private}s",
                                        "Could not close paused agent work: %{private}s"}));
    EXPECT_EQ(logs.sink->formats(LogLevel::debug), std::vector<std::string>{"Agent work sweep failed: %{private}s"});
    EXPECT_EQ(logs.sink->formats(LogLevel::notice), std::vector<std::string>{"Could not read open agent work: %{private}s"})
        << "the previous list stays, and the reason is kept";
    for (const std::string& message : logs.sink->messages(LogLevel::error))
        EXPECT_EQ(message.find("agent_work"), std::string::npos) << message;  // error texts stay private
}

TEST_F(AgentWorkTrackerTest, StreamsStartWithTheCurrentListAndCarryOnlyChanges) {
    auto tracker = makeTracker();
    LatestStream<Spans> stream = test.run(tracker->openSpansStream());
    EXPECT_EQ(test.run(stream.next()), Spans{});

    test.run(tracker->begin("claude", folder, "s", instant(t0), true));
    EXPECT_EQ(test.run(stream.next()), (Spans{{"claude", folder, t0}}));

    // Same open list: nothing is yielded.
    test.run(tracker->begin("claude", folder, "s", instant(t0 + 5), true));
    test.run(tracker->refreshAfterImport());
    auto pending = test.spawn(nextOf(&stream));
    EXPECT_FALSE(*pending);
    test.run(tracker->end("claude", "s", instant(t0 + 10)));
    EXPECT_TRUE(*pending);

    // A late observer starts with the present state.
    LatestStream<Spans> late = test.run(tracker->openSpansStream());
    EXPECT_EQ(test.run(late.next()), Spans{});
}

TEST_F(AgentWorkTrackerTest, ASlowObserverSeesTheNewestEightLists) {
    auto tracker = makeTracker();
    LatestStream<Spans> stream = test.run(tracker->openSpansStream());
    for (int i = 0; i < 10; ++i)
        test.run(tracker->begin("claude", folder, "s" + std::to_string(i), instant(t0 + i), true));
    std::vector<size_t> sizes;
    for (int i = 0; i < 8; ++i) sizes.push_back(test.run(stream.next())->size());
    EXPECT_EQ(sizes, (std::vector<size_t>{3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(AgentWorkTrackerTest, TheSweepLoopRunsUntilStopOrRelease) {
    auto tracker = makeTracker();
    test.run(tracker->begin("claude", folder, "a", instant(t0 - 1801), true));
    test.run(tracker->start(300));
    EXPECT_TRUE(now(tracker).empty());  // the first sweep runs at once

    test.run(tracker->begin("claude", folder, "b", instant(t0), true));
    clock->set(instant(t0 + 1801));
    test.advance(299);
    EXPECT_EQ(now(tracker).size(), 1u);
    test.advance(1);
    EXPECT_TRUE(now(tracker).empty());

    test.run(tracker->begin("claude", folder, "c", instant(t0 + 1801), true));
    clock->set(instant(t0 + 4000));
    test.run(tracker->stop());
    test.advance(600);
    EXPECT_EQ(now(tracker).size(), 1u);

    // A new start replaces the loop; releasing the tracker ends it at its next wake-up.
    test.run(tracker->start(300));
    EXPECT_TRUE(now(tracker).empty());
    std::weak_ptr<AgentWorkTracker> weak = tracker;
    tracker.reset();
    test.advance(300);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(test.timers().pendingSleeps().empty());
}
