#include "Collectors/Agents/Claude/ClaudeInboxCollector.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "Collectors/Agents/AgentWorkTracker.hpp"
#include "Collectors/Agents/Claude/ClaudeInboxFiles.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Agents/Claude/InboxLock.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CaptureExclusions.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/HookScriptProcess.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
constexpr const char* workdir = "/srv/agents/proj";

std::string hookLine(const json& event, int64_t ts = now) {
    return json{{"ts", ts}, {"event", event}}.dump() + "\n";
}
std::string promptLine(const std::string& session, int64_t ts = now) {
    return hookLine({{"hook_event_name", "UserPromptSubmit"}, {"session_id", session}, {"cwd", workdir},
                     {"prompt", "do the thing"}},
                    ts);
}
std::string stopLine(const std::string& session, int64_t ts = now) {
    return hookLine({{"hook_event_name", "Stop"}, {"session_id", session}}, ts);
}

class ClaudeInboxCollectorTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(inbox().parent_path()); }

    fs::path data() const { return folder_.path() / "data"; }
    fs::path inbox() const { return data() / "inbox" / "claude.jsonl"; }
    void append(const std::string& text) const { std::ofstream(inbox(), std::ios::app) << text; }

    std::shared_ptr<ClaudeInboxCollector> make(bool withState = true, bool withAgents = true, double poll = 60) {
        return std::make_shared<ClaudeInboxCollector>(test_.context(), inbox(), events_, withState ? state_ : nullptr,
                                                      withAgents ? tracker_ : nullptr, poll);
    }

    // Runs the io_context (real time passes: watches and the lock's pauses are real) until
    // the condition holds, with a generous deadline.
    bool settle(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            test_.io().restart();
            test_.io().run_one_for(std::chrono::milliseconds(10));
        }
        return condition();
    }
    template <typename T>
    T await(asio::awaitable<T> operation) {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
        bool done = false;
        asio::co_spawn(test_.io(), std::move(operation), [&](std::exception_ptr error, auto... value) {
            if (error) std::rethrow_exception(error);
            if constexpr (!std::is_void_v<T>) result.emplace(std::move(value)...);
            done = true;
        });
        EXPECT_TRUE(settle([&] { return done; })) << "the operation did not finish";
        if constexpr (!std::is_void_v<T>) return std::move(*result);
    }

    std::vector<Event> prompts() {
        return database_->read([](Connection& db) {
            std::vector<Event> all;
            for (const Row& row : db.rows("SELECT * FROM events WHERE kind = 'prompt' ORDER BY id"))
                all.push_back(Event::fromRow(row));
            return all;
        });
    }
    std::vector<AgentWork> work() {
        return database_->read([](Connection& db) {
            std::vector<AgentWork> all;
            for (const Row& row : db.rows("SELECT * FROM agent_work ORDER BY id")) all.push_back(AgentWork::fromRow(row));
            return all;
        });
    }

    testing::TemporaryDirectory folder_;
    testing::AsyncTest test_;
    testing::ScopedLogRecording logs_;
    std::shared_ptr<Database> database_ = Database::openInMemory();
    std::shared_ptr<FixedClock> clock_ = std::make_shared<FixedClock>(Instant(std::chrono::seconds(now)));
    std::shared_ptr<EventStore> events_ = std::make_shared<EventStore>(database_, clock_, Calendar::inTimeZone("UTC"));
    std::shared_ptr<CollectorStateStore> state_ = std::make_shared<CollectorStateStore>(database_);
    std::shared_ptr<AgentWorkStore> workStore_ = std::make_shared<AgentWorkStore>(database_, Calendar::inTimeZone("UTC"));
    std::shared_ptr<AgentWorkTracker> tracker_ = std::make_shared<AgentWorkTracker>(test_.context(), workStore_, clock_);
};

TEST_F(ClaudeInboxCollectorTest, HookLinesBecomePromptsAndWorkIntervalsThenTheWatchSeesMore) {
    const std::map<std::string, std::string> environment{{"MORROWLAKE_HOME", data().string()}};
    for (const char* input :
         {R"({"hook_event_name":"UserPromptSubmit","session_id":"s","cwd":"/srv/agents/proj","prompt":"fix it"})",
          R"({"hook_event_name":"Stop","session_id":"s"})", R"({"hook_event_name":"Notification","session_id":"s"})"}) {
        ASSERT_EQ(testing::HookScriptProcess::run(input, environment).exitCode, 0);
    }
    auto collector = make();
    await(collector->start());

    auto recorded = prompts();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].source, "claude");
    EXPECT_EQ(recorded[0].key, workdir);
    EXPECT_EQ(recorded[0].payload.value_or("").find("fix it"), std::string::npos) << "no prompt text is stored";
    auto intervals = work();
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(intervals[0].tool, "claude");
    EXPECT_EQ(intervals[0].sessionID, "s");
    EXPECT_EQ(intervals[0].prompts, 1);
    EXPECT_FALSE(intervals[0].isOpen());

    EXPECT_FALSE(fs::exists(ClaudeInboxFiles::stagedURL(inbox()))) << "committed and removed";
    EXPECT_EQ(fs::file_size(inbox()), 0u);
    const auto stored = state_->json<ClaudeInboxCheckpoint>(ClaudeInboxCollector::checkpointKey);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->identity);
    EXPECT_EQ(state_->string(CollectorStateKeys::claudeInboxOffset), "0");
    EXPECT_EQ(await(collector->status()), CollectorStatus::makeRunning());
    EXPECT_EQ(collector->currentOffset(), 0);

    // The staged inbox was replaced: the watch follows the new one.
    ASSERT_EQ(testing::HookScriptProcess::run(
                  R"({"hook_event_name":"UserPromptSubmit","session_id":"t","cwd":"/srv/agents/proj","prompt":"more"})",
                  environment)
                  .exitCode,
              0);
    EXPECT_TRUE(settle([&] { return prompts().size() == 2; }));
    EXPECT_EQ(work().size(), 2u);
    await(collector->stop());
}

TEST_F(ClaudeInboxCollectorTest, FailedCommitKeepsTheInputAndTheNextPassStoresItOnce) {
    append(promptLine("a") + stopLine("a") + promptLine("b"));
    database_->write([](Connection& db) { db.execute("ALTER TABLE agent_work RENAME TO agent_work_gone"); });
    auto collector = make();
    await(collector->start());
    EXPECT_EQ(await(collector->status()), CollectorStatus::makeError("Could not save agent activity; will retry"));
    EXPECT_TRUE(await(collector->snapshot()).importFailed);
    EXPECT_TRUE(prompts().empty()) << "nothing of the failed pass is stored";
    const auto errors = logs_.sink->formats(LogLevel::error);
    ASSERT_FALSE(errors.empty());
    for (const std::string& line : errors)
        EXPECT_EQ(line, "Could not import Claude activity; input retained for retry: %{private}s");
    for (const LogRecord& record : logs_.sink->records()) {
        if (record.level != LogLevel::error) continue;
        EXPECT_EQ(record.extraFields, (std::vector<std::pair<std::string, std::string>>{
                                          {"MORROWLAKE_FAILURE_TYPE", "DatabaseError"}}))
            << "the reason is kept";
    }
    EXPECT_TRUE(fs::exists(ClaudeInboxFiles::stagedURL(inbox())));

    database_->write([](Connection& db) { db.execute("ALTER TABLE agent_work_gone RENAME TO agent_work"); });
    append(promptLine("c"));
    await(collector->tick());  // the staged file, then (another pass) the new inbox
    await(collector->tick());
    EXPECT_EQ(prompts().size(), 3u);
    EXPECT_EQ(work().size(), 3u);
    EXPECT_EQ(await(collector->status()), CollectorStatus::makeRunning());
    EXPECT_FALSE(await(collector->snapshot()).importFailed);
    await(collector->stop());
}

TEST_F(ClaudeInboxCollectorTest, StoredCheckpointDecidesWhereReadingStarts) {
    const std::string first = promptLine("one");
    struct Case {
        const char* name;
        std::optional<std::string> v2;
        std::optional<std::string> legacy;
        size_t expected;
    };
    const std::vector<Case> cases = {
        {"legacy offset", std::nullopt, std::to_string(first.size()), 1},
        {"negative legacy offset", std::nullopt, "-3", 2},
        {"v2 wins", json{{"offset", first.size()}}.dump(), "0", 1},
        {"v2 without offset counts as nothing", R"({"identity":"1:2:3.0"})", std::to_string(first.size()), 1},
        {"nothing stored", std::nullopt, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database_->write([](Connection& db) { db.execute("DELETE FROM events"); });
        state_->set(c.v2, ClaudeInboxCollector::checkpointKey);
        state_->set(c.legacy, CollectorStateKeys::claudeInboxOffset);
        fs::remove(ClaudeInboxFiles::stagedURL(inbox()));
        testing::writeFile(inbox(), first + promptLine("two") + "{\"partial");
        auto collector = make(true, false);
        await(collector->tick());
        EXPECT_EQ(prompts().size(), c.expected);
        EXPECT_EQ(collector->ingestionPassCount(), 1);
        EXPECT_EQ(state_->string(CollectorStateKeys::claudeInboxOffset),
                  std::to_string(first.size() + promptLine("two").size()));
    }
}

TEST_F(ClaudeInboxCollectorTest, WithoutStateOrTrackerOnlyPromptsAreKept) {
    append(promptLine("a") + stopLine("a"));
    auto collector = make(false, false);
    await(collector->start());
    EXPECT_EQ(prompts().size(), 1u);
    EXPECT_TRUE(work().empty());
    EXPECT_TRUE(state_->all().empty()) << "no checkpoint without a state store";
    EXPECT_TRUE(await(collector->snapshot()).checkpoint.identity) << "the checkpoint in memory still advances";
    await(collector->stop());
}

TEST_F(ClaudeInboxCollectorTest, ExclusionWindowsDropPromptsButTheCheckpointMoves) {
    state_->updateCaptureExclusions(CaptureExclusions::key("claude"), now,
                                    [](CaptureExclusions& list) { list.open(now - 10); });
    append(promptLine("a") + promptLine("b", now - 100));
    auto collector = make();
    await(collector->start());
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].ts, now - 100);
    EXPECT_TRUE(state_->string(ClaudeInboxCollector::checkpointKey));
    await(collector->stop());
}

TEST_F(ClaudeInboxCollectorTest, BusyLockGivesANoticeAndReadsNothing) {
    append(promptLine("a"));
    fs::create_directory(InboxLock::lockURL(inbox()));  // a hook script holds it
    auto collector = make();
    await(collector->start());
    EXPECT_EQ(await(collector->status()), CollectorStatus::makeNotice("Inbox busy; will retry"));
    EXPECT_TRUE(await(collector->snapshot()).importFailed);
    EXPECT_TRUE(prompts().empty());
    EXPECT_TRUE(fs::is_directory(InboxLock::lockURL(inbox()))) << "the holder keeps it";

    fs::remove(InboxLock::lockURL(inbox()));
    await(collector->tick());
    EXPECT_EQ(prompts().size(), 1u);
    await(collector->stop());
}

// A FIFO left at the staged path fails the pass at once instead of blocking it; once it is
// gone the inbox is read again.
TEST_F(ClaudeInboxCollectorTest, AStagedFileThatIsNotRegularFailsThePassWithoutBlocking) {
    ASSERT_EQ(::mkfifo(ClaudeInboxFiles::stagedURL(inbox()).c_str(), 0600), 0);
    append(promptLine("a"));
    auto collector = make();
    await(collector->start());
    EXPECT_EQ(await(collector->status()), CollectorStatus::makeError("Could not save agent activity; will retry"));
    EXPECT_TRUE(prompts().empty());

    fs::remove(ClaudeInboxFiles::stagedURL(inbox()));
    await(collector->tick());
    EXPECT_EQ(prompts().size(), 1u);
    EXPECT_EQ(await(collector->status()), CollectorStatus::makeRunning());
    await(collector->stop());
}

// Reads are bounded: an inbox larger than one read is taken in further passes at once, not
// at the next poll.
TEST_F(ClaudeInboxCollectorTest, ALargeInboxIsImportedInOneRunOfPasses) {
    const std::string junk = std::string(size_t{1} << 20, 'x') + "\n";
    std::string contents;
    for (int i = 0; i < 33; ++i) contents += junk;
    append(contents + promptLine("late"));
    auto collector = make();
    await(collector->start());
    const auto recorded = prompts();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_FALSE(fs::exists(ClaudeInboxFiles::stagedURL(inbox()))) << "read to its end, committed and removed";
    await(collector->stop());
}

TEST_F(ClaudeInboxCollectorTest, PauseConsumesWithoutRecordingAndClosesOpenWork) {
    auto collector = make();
    await(collector->setPaused(false));  // no change at all
    EXPECT_EQ(await(collector->snapshot()).generation, 0);
    await(collector->setPaused(true));  // before the first start: no pass
    EXPECT_EQ(collector->ingestionPassCount(), 0);
    await(collector->setPaused(false));
    EXPECT_FALSE(await(collector->snapshot()).paused);

    append(promptLine("open"));
    await(collector->start());
    ASSERT_EQ(work().size(), 1u);
    EXPECT_TRUE(work()[0].isOpen());

    await(collector->setPaused(true));
    EXPECT_FALSE(work()[0].isOpen()) << "pausing closes Claude's open intervals";
    const int64_t generation = await(collector->snapshot()).generation;
    await(collector->setPaused(true));
    EXPECT_EQ(await(collector->snapshot()).generation, generation) << "a second pause changes nothing";

    append(promptLine("while paused"));
    await(collector->tick());
    EXPECT_EQ(prompts().size(), 1u) << "consumed, not recorded";
    EXPECT_EQ(fs::file_size(inbox()), 0u);

    // A resume whose pass cannot get the lock stays pending until a pass succeeds.
    append(promptLine("backlog"));
    fs::create_directory(InboxLock::lockURL(inbox()));
    await(collector->setPaused(false));
    auto snapshot = await(collector->snapshot());
    EXPECT_TRUE(snapshot.paused);
    EXPECT_TRUE(snapshot.resumePending);
    fs::remove(InboxLock::lockURL(inbox()));
    await(collector->tick());
    snapshot = await(collector->snapshot());
    EXPECT_FALSE(snapshot.paused);
    EXPECT_FALSE(snapshot.resumePending);
    EXPECT_EQ(prompts().size(), 1u) << "the backlog read by the resuming passes is not recorded";

    append(promptLine("after"));
    await(collector->tick());
    EXPECT_EQ(prompts().size(), 2u);
    await(collector->stop());
}

TEST_F(ClaudeInboxCollectorTest, StartStopAndRunsKeepTheirPromises) {
    auto collector = make(true, true, 0.25);
    EXPECT_EQ(collector->pollInterval(), 1.0);
    EXPECT_EQ(make(true, true, std::nan(""))->pollInterval(), 1.0);

    await(collector->start());
    await(collector->start());
    auto snapshot = await(collector->snapshot());
    EXPECT_TRUE(snapshot.started);
    EXPECT_TRUE(snapshot.hasDirectoryWatcher);
    EXPECT_FALSE(snapshot.hasFileWatcher) << "no inbox file yet";
    EXPECT_EQ(test_.timers().pendingSleeps(), std::vector<double>{1.0}) << "one poll loop";
    const int64_t passes = collector->ingestionPassCount();
    test_.advance(1.0);
    EXPECT_TRUE(settle([&] { return collector->ingestionPassCount() == passes + 1; })) << "the poll runs a pass";

    // The hook script creates the inbox: the folder watch arms the file watch and a pass runs.
    ASSERT_EQ(testing::HookScriptProcess::run(
                  R"({"hook_event_name":"UserPromptSubmit","session_id":"s","cwd":"/srv/agents/proj","prompt":"x"})",
                  {{"MORROWLAKE_HOME", data().string()}})
                  .exitCode,
              0);
    EXPECT_TRUE(settle([&] { return prompts().size() == 1; }));
    EXPECT_TRUE(await(collector->snapshot()).hasFileWatcher);

    await(collector->stop());
    snapshot = await(collector->snapshot());
    EXPECT_FALSE(snapshot.started || snapshot.hasFileWatcher || snapshot.hasDirectoryWatcher || snapshot.hasPollTask);
    EXPECT_EQ(await(collector->status()), CollectorStatus::makeStopped());
    const int64_t stoppedAt = collector->ingestionPassCount();
    append(promptLine("late"));
    await(collector->tick());
    EXPECT_EQ(collector->ingestionPassCount(), stoppedAt) << "no pass after stop";

    // A new run keeps the checkpoint it has in memory; the stored one is not read again.
    state_->set(json{{"offset", 999999}}.dump(), ClaudeInboxCollector::checkpointKey);
    await(collector->start());
    EXPECT_TRUE(await(collector->snapshot()).hasFileWatcher);
    EXPECT_EQ(prompts().size(), 2u);
    await(collector->stop());
}

TEST_F(ClaudeInboxCollectorTest, RequestsDuringAPassCoalesceIntoOneMore) {
    append(promptLine("a"));
    auto collector = make();
    auto first = test_.spawn(collector->ingest());
    test_.io().restart();
    test_.io().run_one();  // the loop is under way; it suspends at its first store call
    std::vector<std::shared_ptr<bool>> ticks;
    for (int i = 0; i < 3; ++i) ticks.push_back(test_.spawn(collector->tick()));
    EXPECT_TRUE(settle([&] { return *first && *ticks[0] && *ticks[1] && *ticks[2]; }));
    EXPECT_EQ(collector->ingestionPassCount(), 2);
    EXPECT_EQ(prompts().size(), 1u);
}

}  // namespace
}  // namespace morrowlake
