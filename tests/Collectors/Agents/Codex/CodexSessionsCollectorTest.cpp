#include "Collectors/Agents/Codex/CodexSessionsCollector.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include "Collectors/Agents/AgentWorkTracker.hpp"
#include "Collectors/Files/FSEventsSource.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Agents/Codex/CodexReingest.hpp"
#include "Core/Events/CaptureExclusions.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/FakeFileEventSource.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/CodexSessionFixtures.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using namespace morrowlake::testing::codex;
namespace fs = std::filesystem;

namespace {

using Parser = CodexSessionParser;
constexpr int64_t day = 86'400;

using morrowlake::testing::FakeFileEventSource;

struct PromptRow {
    int64_t ts;
    std::optional<std::string> cwd;
    std::string payload;
    bool operator==(const PromptRow&) const = default;
};

struct WorkRow {
    std::string session;
    int64_t start;
    std::optional<int64_t> end;
    int64_t last;
    bool operator==(const WorkRow&) const = default;
};

class CodexSessionsCollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.path() / "sessions");
        root = fs::canonical(temp.path() / "sessions").string();
    }

    std::shared_ptr<CodexSessionsCollector> make(bool enabled = true, bool withState = true, bool withTracker = true,
                                                 std::shared_ptr<CodexReingest> repair = nullptr) {
        return std::make_shared<CodexSessionsCollector>(test.context(), root, source, events,
                                                        withState ? state : nullptr, withTracker ? tracker : nullptr,
                                                        std::move(repair), clock, enabled);
    }

    // The session of two days ago: injected context, another role, a turn with its id, a
    // duplicated prompt, a replayed turn and an open turn without id.
    std::string recentSession() const {
        const double s = T;
        return joined({sessionMeta(s, "/srv/proj", "sess-1"),
                       responseItem(s + 1, "<environment_context>\n  <cwd>/srv/proj</cwd>"),
                       responseItem(s + 2, "hello", "assistant"),
                       responseItem(s + 3, "system rules", "developer"),
                       taskStarted(s + 10, "turn-1"),
                       responseItem(s + 11, "fix the tests"),
                       userMessage(s + 12, "fix the tests"),
                       tokenCount(s + 100),
                       taskComplete(s + 200, "turn-1"),
                       taskStarted(s - 60, "replayed"),
                       taskStarted(s + 300, std::nullopt),
                       userMessage(s + 301, "second"),
                       tokenCount(s + 400)});
    }

    void writeTree() {
        write(sessionFile(root, "2025/01/02", "recent"), recentSession());
        setModified(sessionFile(root, "2025/01/02", "recent"), nowSeconds - 2 * day);
        write(sessionFile(root, "2025/01/02", "subagent"),
              joined({sessionMeta(T, "/srv/proj", "child", "subagent"), responseItem(T + 1, "delegated"),
                      taskStarted(T + 5, "sub-turn"), taskComplete(T + 50, "sub-turn")}));
        setModified(sessionFile(root, "2025/01/02", "subagent"), nowSeconds - 2 * day);
        write(sessionFile(root, "2024/12/15", "old"),
              joined({sessionMeta(T - 18 * day, "/srv/old", "old"), responseItem(T - 18 * day + 1, "long ago")}));
        setModified(sessionFile(root, "2024/12/15", "old"), nowSeconds - 20 * day);
        // Never read: hidden entries, other extensions and a link out of the tree.
        const std::string stray = joined({sessionMeta(T, "/srv/stray", "x"), responseItem(T + 1, "stray")});
        write(fs::path(root) / "2025/01/02/.rollout-hidden.jsonl", stray);
        write(fs::path(root) / ".tmp/rollout-hidden-folder.jsonl", stray);
        write(fs::path(root) / "2025/01/02/rollout-other.json", stray);
        write(outside.path() / "rollout-outside.jsonl", stray);
        fs::create_symlink(outside.path() / "rollout-outside.jsonl", fs::path(root) / "2025/01/02/rollout-link.jsonl");
    }

    std::vector<PromptRow> prompts() {
        return database->read([](Connection& db) {
            std::vector<PromptRow> all;
            for (const Row& row : db.rows("SELECT ts, \"key\", payload FROM events WHERE source = 'codex' ORDER BY ts"))
                all.push_back(PromptRow{row.get<int64_t>(0), row.optional<std::string>(1), row.get<std::string>(2)});
            return all;
        });
    }
    std::vector<WorkRow> work() {
        return database->read([](Connection& db) {
            std::vector<WorkRow> all;
            for (const Row& row : db.rows("SELECT session_id, start_ts, end_ts, last_ts FROM agent_work "
                                          "WHERE tool = 'codex' ORDER BY start_ts"))
                all.push_back(WorkRow{row.get<std::string>(0), row.get<int64_t>(1), row.optional<int64_t>(2),
                                      row.get<int64_t>(3)});
            return all;
        });
    }
    std::optional<Parser::State> storedCursor(const std::string& relative) {
        auto text = state->string(CollectorStateKeys::codexFile(relative));
        if (!text) return std::nullopt;
        return nlohmann::json::parse(*text).get<Parser::State>();
    }
    void change(const std::string& path, int64_t flags, bool isDirectory = false) {
        source->feed.yield(FileChange(path, clock->now(), isDirectory, FileChangeFlags{flags}));
    }
    CollectorStatus status(const std::shared_ptr<CodexSessionsCollector>& c) { return test.run(c->status()); }
    int64_t scans(const std::shared_ptr<CodexSessionsCollector>& c) { return test.run(c->fullScanCount()); }

    morrowlake::testing::AsyncTest test;
    morrowlake::testing::ScopedLogRecording logs;
    morrowlake::testing::TemporaryDirectory temp, outside;
    std::string root;
    const int64_t nowSeconds = unixSeconds(SystemClock().now());
    const double T = static_cast<double>(nowSeconds - 2 * day);  // session times of the recent files
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(nowSeconds)));
    Calendar calendar = Calendar::inTimeZone("UTC");
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<EventStore> events = std::make_shared<EventStore>(database, clock, calendar);
    std::shared_ptr<AgentWorkStore> workStore = std::make_shared<AgentWorkStore>(database, calendar);
    std::shared_ptr<CollectorStateStore> state = std::make_shared<CollectorStateStore>(database);
    std::shared_ptr<AgentWorkTracker> tracker = std::make_shared<AgentWorkTracker>(test.context(), workStore, clock);
    std::shared_ptr<FakeFileEventSource> source = std::make_shared<FakeFileEventSource>();
};

}  // namespace

TEST_F(CodexSessionsCollectorTest, FirstStartSeedsOldFilesAndImportsTheRecentOnes) {
    writeTree();
    auto collector = make();
    test.run(collector->start());

    EXPECT_EQ(status(collector), CollectorStatus::makeRunning());
    EXPECT_EQ(source->startedRoots, std::vector<std::string>{root});
    const int64_t s = static_cast<int64_t>(T);
    EXPECT_EQ(prompts(), (std::vector<PromptRow>{{s + 11, "/srv/proj", R"({"session_id":"sess-1"})"},
                                                 {s + 301, "/srv/proj", R"({"session_id":"sess-1"})"}}));
    EXPECT_EQ(work(), (std::vector<WorkRow>{{"sub-turn", s + 5, s + 50, s + 50},
                                            {"turn-1", s + 10, s + 200, s + 200},
                                            {"sess-1", s + 300, std::nullopt, s + 400}}));

    // The old file is marked read to its end; the recent one carries its whole cursor.
    const auto oldFile = sessionFile(root, "2024/12/15", "old");
    EXPECT_EQ(storedCursor("2024/12/15/rollout-old.jsonl")->offset, CodexSessionFiles::fileSize(oldFile));
    const std::optional<Parser::State> recent = storedCursor("2025/01/02/rollout-recent.jsonl");
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->offset, static_cast<int64_t>(recentSession().size()));
    EXPECT_EQ(recent->sessionID, "sess-1");
    EXPECT_EQ(recent->openTurnKey, "");
    EXPECT_EQ(state->string(CollectorStateKeys::codexSeeded(root)), std::to_string(nowSeconds));
    EXPECT_EQ(logs.sink->messages(LogLevel::notice),
              std::vector<std::string>{"Skipped 1 Codex session file(s) older than 14 days"});
    for (const auto& [key, cursor] : state->all()) EXPECT_EQ(key.find("hidden"), std::string::npos) << key;
    EXPECT_FALSE(state->string("codex.file.rollout-link.jsonl"));
    EXPECT_EQ(test.run(collector->filesConsideredInLastScan()), 3);

    // Lines appended to the seeded file later are imported (its session line lies before the
    // seeded cursor, so they carry no folder).
    write(oldFile, responseItem(T + 500, "back again"), true);
    change(oldFile.string(), FileChangeFlags::modified);
    test.drain();
    ASSERT_EQ(prompts().size(), 3u);
    EXPECT_EQ(prompts()[2], (PromptRow{s + 500, std::nullopt, "{}"}));

    test.run(collector->stop());
    EXPECT_EQ(status(collector), CollectorStatus::makeStopped());
    EXPECT_EQ(source->stops, 1);
}

TEST_F(CodexSessionsCollectorTest, FileEventsImportOnlyTheirSessionFile) {
    auto collector = make();
    test.run(collector->start());
    const auto file = sessionFile(root, "2025/01/03", "live");
    const std::string meta = sessionMeta(T, "/srv/live", "live-1");
    const std::string prompt = responseItem(T + 1, "go");
    write(file, meta + prompt.substr(0, 10));
    change(file.string(), FileChangeFlags::created | FileChangeFlags::modified);
    test.drain();
    EXPECT_TRUE(prompts().empty());
    EXPECT_EQ(storedCursor("2025/01/03/rollout-live.jsonl")->offset, static_cast<int64_t>(meta.size()));

    // A change of another kind of file is ignored; the finished line arrives with the next event.
    write(file, prompt.substr(10), true);
    change(fs::path(root) / "2025/01/03/notes.txt", FileChangeFlags::modified);
    change(fs::path(root) / "2025/01/03/.rollout-live.jsonl", FileChangeFlags::modified);
    test.drain();
    EXPECT_TRUE(prompts().empty());
    change(file.string(), FileChangeFlags::modified);
    test.drain();
    EXPECT_EQ(prompts().size(), 1u);
    EXPECT_EQ(scans(collector), 1);
}

TEST_F(CodexSessionsCollectorTest, BurstsOfLostEventsCollapseIntoOneRecoveryScan) {
    auto collector = make();
    test.run(collector->start());
    ASSERT_EQ(scans(collector), 1);
    for (int i = 0; i < 100; ++i) change(root, FileChangeFlags::kernelDropped | FileChangeFlags::mustScanSubDirs, true);
    change(root + "/2025/01/04", FileChangeFlags::created, true);
    test.drain();
    EXPECT_EQ(scans(collector), 1) << "the scan waits a quarter second";
    // A file written meanwhile is caught by that scan, not by an event of its own.
    write(sessionFile(root, "2025/01/04", "burst"), sessionMeta(T, "/srv/b", "b") + responseItem(T + 1, "caught"));
    test.advance(CodexSessionsCollector::recoveryDelay);
    EXPECT_EQ(scans(collector), 2);
    EXPECT_EQ(prompts().size(), 1u);
    test.advance(10);
    EXPECT_EQ(scans(collector), 2);
}

TEST_F(CodexSessionsCollectorTest, APauseConsumesWithoutRecording) {
    writeTree();
    auto collector = make();
    test.run(collector->start());
    ASSERT_EQ(prompts().size(), 2u);
    ASSERT_EQ(work().back().end, std::nullopt);

    test.run(collector->setPaused(true));
    EXPECT_TRUE(test.run(collector->isPaused()));
    EXPECT_NE(work().back().end, std::nullopt) << "pausing closes the open Codex work";

    const auto file = sessionFile(root, "2025/01/02", "recent");
    write(file, joined({userMessage(T + 600, "while paused"), taskStarted(T + 601, "turn-p")}), true);
    change(file.string(), FileChangeFlags::modified);
    test.drain();
    EXPECT_EQ(prompts().size(), 2u);
    EXPECT_EQ(work().size(), 3u);
    EXPECT_EQ(storedCursor("2025/01/02/rollout-recent.jsonl")->offset, CodexSessionFiles::fileSize(file))
        << "the cursor advances past what was consumed";

    test.run(collector->setPaused(false));
    EXPECT_FALSE(test.run(collector->isPaused()));
    EXPECT_EQ(prompts().size(), 2u) << "what came during the pause is never imported";
    write(file, userMessage(T + 700, "after the pause"), true);
    change(file.string(), FileChangeFlags::modified);
    test.drain();
    EXPECT_EQ(prompts().size(), 3u);
}

TEST_F(CodexSessionsCollectorTest, APauseWithoutARunOnlyChangesTheFlag) {
    auto collector = make();
    test.run(collector->setPaused(true));
    EXPECT_TRUE(test.run(collector->isPaused()));
    EXPECT_EQ(scans(collector), 0);
    test.run(collector->setPaused(false));
    EXPECT_FALSE(test.run(collector->isPaused()));
}

TEST_F(CodexSessionsCollectorTest, TheCursorRoundTripsAcrossRuns) {
    writeTree();
    auto first = make();
    test.run(first->start());
    const auto cached = test.run(first->persistedCursors());
    test.run(first->stop());
    ASSERT_EQ(prompts().size(), 2u);
    for (const auto& [key, cursor] : cached) {
        const auto text = state->string(key);
        ASSERT_TRUE(text) << key;
        EXPECT_EQ(nlohmann::json::parse(*text).get<Parser::State>(), cursor) << key;
    }

    // A new process reads the stored cursors: nothing twice, and the open turn continues.
    auto second = make();
    test.run(second->start());
    EXPECT_EQ(prompts().size(), 2u);
    EXPECT_EQ(work().size(), 3u);
    const auto file = sessionFile(root, "2025/01/02", "recent");
    write(file, joined({tokenCount(T + 900), taskComplete(T + 950, std::nullopt)}), true);
    test.run(second->scan());
    const int64_t s = static_cast<int64_t>(T);
    EXPECT_EQ(work().back(), (WorkRow{"sess-1", s + 300, s + 950, s + 950}));
}

TEST_F(CodexSessionsCollectorTest, ImportsOfOneFileNeverOverlap) {
    auto collector = make();
    test.run(collector->start());
    const auto file = sessionFile(root, "2025/01/05", "busy");
    write(file, sessionMeta(T, "/srv/busy", "busy") + responseItem(T + 1, "once"));
    std::vector<std::shared_ptr<bool>> done;
    for (int i = 0; i < 3; ++i) done.push_back(test.spawn(collector->ingest(file)));
    test.drain();
    for (auto& flag : done) EXPECT_TRUE(*flag);
    EXPECT_EQ(prompts().size(), 1u);
}

TEST_F(CodexSessionsCollectorTest, AFailedImportKeepsItsPlaceAndIsRetriedByTheNextScan) {
    auto collector = make();
    test.run(collector->start());
    const auto file = sessionFile(root, "2025/01/06", "retry");
    write(file, sessionMeta(T, "/srv/r", "r") + responseItem(T + 1, "retry me"));
    database->write([](Connection& db) { db.execute("ALTER TABLE events RENAME TO events_away"); });
    test.run(collector->ingest(file));
    EXPECT_EQ(status(collector), CollectorStatus::makeError("Could not import agent activity; will retry"));
    EXPECT_FALSE(storedCursor("2025/01/06/rollout-retry.jsonl"));
    EXPECT_EQ(logs.sink->messages(LogLevel::error),
              std::vector<std::string>{"Could not import Codex activity; read position retained for retry: <private>"});
    EXPECT_EQ(logs.sink->records().back().extraFields.at(0),
              std::make_pair(std::string("MORROWLAKE_FAILURE_TYPE"), std::string("DatabaseError")))
        << "the reason is kept";

    database->write([](Connection& db) { db.execute("ALTER TABLE events_away RENAME TO events"); });
    clock->advance(std::chrono::seconds(600));  // the file is older than the last scan now
    test.run(collector->scan());
    EXPECT_EQ(prompts().size(), 1u);
    EXPECT_EQ(status(collector), CollectorStatus::makeRunning());
    test.run(collector->scan());
    EXPECT_EQ(prompts().size(), 1u);
}

TEST_F(CodexSessionsCollectorTest, AVanishedFileSettles) {
    auto collector = make();
    test.run(collector->start());
    const auto file = sessionFile(root, "2025/01/07", "gone");
    write(file, sessionMeta(T, "/srv/g", "g"));
    test.run(collector->ingest(file));
    fs::remove(file);
    change(file.string(), FileChangeFlags::removed);
    test.drain();
    EXPECT_EQ(status(collector), CollectorStatus::makeRunning());
}

// A FIFO named like a session file is never opened for reading (that would wait for a writer
// for good), neither after a real file it replaced nor when it is new; it has nothing to import.
TEST_F(CodexSessionsCollectorTest, AFileThatIsNotRegularIsNeverRead) {
    auto collector = make();
    test.run(collector->start());
    const auto replaced = sessionFile(root, "2025/01/08", "replaced");
    write(replaced, sessionMeta(T, "/srv/f", "f") + responseItem(T + 1, "before"));
    test.run(collector->ingest(replaced));
    ASSERT_EQ(prompts().size(), 1u);
    fs::remove(replaced);
    ASSERT_EQ(::mkfifo(replaced.c_str(), 0600), 0);
    const auto fresh = sessionFile(root, "2025/01/08", "fresh");
    ASSERT_EQ(::mkfifo(fresh.c_str(), 0600), 0);
    fs::create_directories(fs::path(root) / "2025/01/08/rollout-folder.jsonl");

    for (const auto& path : {replaced, fresh, fs::path(root) / "2025/01/08/rollout-folder.jsonl"}) {
        change(path.string(), FileChangeFlags::modified);
    }
    test.drain();
    test.run(collector->scan());
    EXPECT_EQ(status(collector), CollectorStatus::makeRunning());
    EXPECT_EQ(prompts().size(), 1u);
    EXPECT_TRUE(logs.sink->messages(LogLevel::error).empty());
    test.run(collector->stop());
}

// Each pass reads a bounded window; a file larger than one read is taken in further passes
// of the same import, so its last prompt arrives with this change.
TEST_F(CodexSessionsCollectorTest, AFileLargerThanOneReadIsImportedInOnePassRun) {
    auto collector = make();
    test.run(collector->start());
    const auto file = sessionFile(root, "2025/01/09", "large");
    std::string contents = sessionMeta(T, "/srv/large", "large");
    const std::string junk = std::string(size_t{1} << 20, 'x') + "\n";
    for (int i = 0; i < 33; ++i) contents += junk;
    write(file, contents + responseItem(T + 1, "at the end"));
    change(file.string(), FileChangeFlags::modified);
    test.drain();
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].cwd, "/srv/large");
    EXPECT_EQ(storedCursor("2025/01/09/rollout-large.jsonl")->offset, CodexSessionFiles::fileSize(file));
    test.run(collector->stop());
}

TEST_F(CodexSessionsCollectorTest, StartingDisabledOrTwice) {
    workStore->begin("codex", "/srv/proj", "open", clock->now(), false, 1800);
    auto disabled = make(false);
    test.run(disabled->start());
    EXPECT_EQ(status(disabled), CollectorStatus::makeDisabled());
    EXPECT_EQ(source->starts, 0);
    EXPECT_EQ(scans(disabled), 0);
    EXPECT_TRUE(workStore->openWork().empty());

    auto collector = make();
    test.run(collector->start());
    test.run(collector->start());
    EXPECT_EQ(source->starts, 1);
    EXPECT_EQ(scans(collector), 1);
}

TEST_F(CodexSessionsCollectorTest, AMissingFolderIsWatchedOnceItAppears) {
    fs::remove(root);
    auto collector = make();
    test.run(collector->start());
    EXPECT_EQ(status(collector), CollectorStatus::makeRunning());
    EXPECT_EQ(source->starts, 0);
    EXPECT_EQ(logs.sink->formats(LogLevel::debug),
              std::vector<std::string>{"No Codex sessions directory at %{private}s yet"});
    EXPECT_TRUE(state->string(CollectorStateKeys::codexSeeded(root))) << "seeding marks even a missing folder";

    write(sessionFile(root, "2025/01/08", "late"), sessionMeta(T, "/srv/l", "l") + responseItem(T + 1, "late"));
    test.advance(CodexSessionsCollector::standardRescanInterval);
    EXPECT_EQ(source->starts, 1);
    EXPECT_EQ(prompts().size(), 1u) << "a file created after the first start is imported in full";
}

TEST_F(CodexSessionsCollectorTest, FailuresBecomeTheStatus) {
    source->failure = std::make_exception_ptr(std::runtime_error("inotify watch limit reached"));
    auto collector = make();
    test.run(collector->start());
    EXPECT_EQ(status(collector), CollectorStatus::makeError("inotify watch limit reached"));
    EXPECT_EQ(logs.sink->formats(LogLevel::error),
              std::vector<std::string>{"Could not watch the Codex sessions directory: %{private}s"});
    source->failure = nullptr;
    test.advance(CodexSessionsCollector::standardRescanInterval);
    EXPECT_EQ(status(collector), CollectorStatus::makeRunning());

    // A seeding whose store fails ends the run.
    auto broken = std::make_shared<CodexSessionsCollector>(test.context(), temp.path() / "other", source, events,
                                                           state, tracker, nullptr, clock, true);
    database->write([](Connection& db) { db.execute("ALTER TABLE collector_state RENAME TO gone"); });
    test.run(broken->start());
    EXPECT_EQ(status(broken),
              CollectorStatus::makeError("Could not prepare agent checkpoints; restart capture to retry"));
}

TEST_F(CodexSessionsCollectorTest, SwitchingOffLeavesAGap) {
    const auto off = atUnix(T + 100);
    CodexSessionsCollector::recordSwitch(false, *state, off);
    CodexSessionsCollector::recordSwitch(false, *state, atUnix(T + 150));
    CaptureExclusions windows = state->captureExclusions("codex");
    EXPECT_EQ(windows.windows, (std::vector<CaptureExclusions::Window>{{static_cast<int64_t>(T) + 100, std::nullopt}}));
    CodexSessionsCollector::recordSwitch(true, *state, atUnix(T + 200.7));
    windows = state->captureExclusions("codex");
    EXPECT_EQ(windows.windows, (std::vector<CaptureExclusions::Window>{
                                   {static_cast<int64_t>(T) + 100, static_cast<int64_t>(T) + 200}}));

    write(sessionFile(root, "2025/01/09", "gap"),
          joined({sessionMeta(T, "/srv/gap", "g"), responseItem(T + 50, "before"), responseItem(T + 120, "during"),
                  responseItem(T + 250, "after")}));
    auto collector = make();
    test.run(collector->start());
    const int64_t s = static_cast<int64_t>(T);
    ASSERT_EQ(prompts().size(), 2u);
    EXPECT_EQ(prompts()[0].ts, s + 50);
    EXPECT_EQ(prompts()[1].ts, s + 250);
}

TEST_F(CodexSessionsCollectorTest, WithoutAStoreOrATracker) {
    writeTree();
    auto collector = make(true, false, false);
    test.run(collector->start());
    EXPECT_EQ(prompts().size(), 3u) << "no seeding without a store: the old file is read too";
    EXPECT_TRUE(work().empty());
    EXPECT_TRUE(state->all().empty());
    EXPECT_EQ(test.run(collector->persistedCursors()).size(), 3u);
}

TEST_F(CodexSessionsCollectorTest, ARequiredReingestClearsAndReimportsTheWindow) {
    writeTree();
    // A long session: begun before the window, still written to inside it.
    const double early = static_cast<double>(nowSeconds - 30 * day);
    const auto longRun = sessionFile(root, "2024/12/05", "long");
    write(longRun, joined({sessionMeta(early, "/srv/long", "long"), responseItem(early + 1, "old prompt"),
                           taskStarted(early + 2, "old-turn"), taskComplete(early + 90, "old-turn"),
                           responseItem(T + 5, "recent prompt")}));
    auto first = make();
    test.run(first->start());
    test.run(first->stop());
    ASSERT_EQ(prompts().size(), 4u);
    ASSERT_EQ(work().size(), 4u);

    int rebuilds = 0;
    auto repair = std::make_shared<CodexReingest>(events, workStore, state, clock, 14, [&] { ++rebuilds; });
    auto second = make(true, true, true, repair);
    test.run(second->start());
    EXPECT_EQ(prompts().size(), 4u) << "deleted and imported again, not doubled";
    EXPECT_EQ(work().size(), 4u) << "history before the window is kept, not imported twice";
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(storedCursor("2024/12/15/rollout-old.jsonl")->offset,
              CodexSessionFiles::fileSize(sessionFile(root, "2024/12/15", "old")))
        << "files outside the window keep their cursor";

    // The marker holds: the next start does not run it again.
    test.run(second->stop());
    auto third = make(true, true, true, repair);
    test.run(third->start());
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(CodexSessionsCollectorTest, ASessionRunInAFolderReachesTheEncryptedDatabase) {
    const fs::path dataFolder = temp.path() / "data";
    fs::create_directories(dataFolder);
    auto encrypted = Database::open(dataFolder / "morrowlake.sqlite", DatabaseKey::random());
    auto liveEvents = std::make_shared<EventStore>(encrypted, SystemClock::shared(), calendar);
    auto liveState = std::make_shared<CollectorStateStore>(encrypted);
    auto liveWork = std::make_shared<AgentWorkStore>(encrypted, calendar);

    // One thread runs the actors and polls, as the application's pool would run them.
    asio::io_context io;
    auto guard = asio::make_work_guard(io);
    auto runToEnd = [&io](asio::awaitable<void> operation) {
        bool done = false;
        asio::co_spawn(io, std::move(operation), [&done](std::exception_ptr) { done = true; });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done && std::chrono::steady_clock::now() < giveUp) io.run_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(done);
    };
    // Manual timers, moved on as the polling goes (the recovery scan waits a quarter second).
    auto timers = std::make_shared<morrowlake::testing::ManualTimers>();
    const ActorContext context{io.get_executor(), io.get_executor(), timers};
    auto liveTracker = std::make_shared<AgentWorkTracker>(context, liveWork, SystemClock::shared());
    auto watcher = std::make_shared<FSEventsSource>(0.2, "com.morrowlake.fsevents.codex");
    auto collector = std::make_shared<CodexSessionsCollector>(context, root, watcher, liveEvents, liveState,
                                                              liveTracker, nullptr, SystemClock::shared(), true);
    runToEnd(collector->start());

    // Codex makes the day's folder and appends to its session file as the session runs.
    const double now = static_cast<double>(unixSeconds(SystemClock().now()));
    const auto file = sessionFile(root, "2025/01/10", "live");
    write(file, sessionMeta(now, "/srv/live", "live-session") + taskStarted(now + 1, "turn-9"));
    write(file, responseItem(now + 2, "make it so") + taskComplete(now + 30, "turn-9"), true);

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int64_t promptCount = 0, intervalCount = 0;
    while (std::chrono::steady_clock::now() < giveUp) {
        io.run_for(std::chrono::milliseconds(50));
        timers->advance(0.25);
        promptCount = encrypted->read([](Connection& db) {
            return *db.value<int64_t>("SELECT COUNT(*) FROM events WHERE source = 'codex' AND kind = 'prompt'");
        });
        intervalCount = encrypted->read([](Connection& db) {
            return *db.value<int64_t>("SELECT COUNT(*) FROM agent_work WHERE tool = 'codex' AND end_ts IS NOT NULL");
        });
        if (promptCount == 1 && intervalCount == 1) break;
    }
    runToEnd(collector->stop());
    guard.reset();
    collector.reset();
    io.run_for(std::chrono::milliseconds(20));

    EXPECT_EQ(promptCount, 1);
    EXPECT_EQ(intervalCount, 1);
    EXPECT_EQ(liveWork->work(static_cast<int64_t>(now), static_cast<int64_t>(now) + 60).at(0).sessionID, "turn-9");
}

TEST_F(CodexSessionsCollectorTest, AResumeWaitsForAFailingFileToImport) {
    auto collector = make();
    test.run(collector->start());
    write(sessionFile(root, "2025/01/11", "fine"), sessionMeta(T, "/srv/f", "f"));
    // A session file whose cursor cannot be stored: its import keeps failing. (A folder by a
    // session file's name is not a session file: it is never read.)
    const fs::path stuck = sessionFile(root, "2025/01/11", "stuck");
    write(stuck, sessionMeta(T, "/srv/s", "s") + responseItem(T + 1, "written during the pause"));
    database->write([](Connection& db) {
        db.execute("CREATE TRIGGER stuck BEFORE INSERT ON collector_state WHEN NEW.key LIKE '%rollout-stuck%' "
                   "BEGIN SELECT RAISE(ABORT, 'stuck'); END");
    });

    test.run(collector->setPaused(true));
    test.run(collector->setPaused(false));
    EXPECT_TRUE(test.run(collector->isPaused())) << "the resume stays pending";
    EXPECT_EQ(status(collector), CollectorStatus::makeError("Could not import agent activity; will retry"));

    const int64_t before = scans(collector);
    clock->advance(std::chrono::seconds(600));
    test.run(collector->scan());
    EXPECT_EQ(scans(collector), before + 1);
    EXPECT_EQ(test.run(collector->filesConsideredInLastScan()), 2) << "scans are forced while resuming";
    EXPECT_TRUE(test.run(collector->isPaused()));

    database->write([](Connection& db) { db.execute("DROP TRIGGER stuck"); });
    test.run(collector->scan());
    EXPECT_FALSE(test.run(collector->isPaused()));
    EXPECT_EQ(status(collector), CollectorStatus::makeRunning());
    EXPECT_TRUE(prompts().empty()) << "lines read while resuming are not recorded";
}

// Over a database file reopened for every start, as the application opens it at launch:
// what earlier rules stored in the window is replaced by the re-import, older history stays,
// and a later start changes nothing.
TEST_F(CodexSessionsCollectorTest, OnADatabaseFileTheReingestReplacesOnlyTheWindowAndOnlyOnce) {
    writeTree();
    const fs::path file = temp.path() / "data" / "morrowlake.sqlite";
    fs::create_directories(file.parent_path());
    const DatabaseKey key = DatabaseKey::random();
    const int64_t windowStart = nowSeconds - 14 * day;
    auto startReader = [&](bool reingests) {
        std::shared_ptr<Database> db = Database::open(file, key);
        auto fileState = std::make_shared<CollectorStateStore>(db);
        auto fileWork = std::make_shared<AgentWorkStore>(db, calendar);
        auto repair = reingests ? std::make_shared<CodexReingest>(db, fileState, clock, calendar) : nullptr;
        auto reader = std::make_shared<CodexSessionsCollector>(
            test.context(), root, source, std::make_shared<EventStore>(db, clock, calendar), fileState,
            std::make_shared<AgentWorkTracker>(test.context(), fileWork, clock), repair, clock, true);
        test.run(reader->start());
        test.run(reader->stop());
        return repair ? repair->lastWindowStart() : std::nullopt;
    };
    auto stored = [&] {
        return Database::open(file, key)->read([](Connection& db) {
            std::vector<WorkRow> all;
            for (const Row& row : db.rows("SELECT session_id, start_ts, end_ts, last_ts FROM agent_work "
                                          "WHERE tool = 'codex' ORDER BY start_ts, session_id"))
                all.push_back(WorkRow{row.get<std::string>(0), row.get<int64_t>(1), row.optional<int64_t>(2),
                                      row.get<int64_t>(3)});
            return all;
        });
    };

    // A start under earlier rules, whose intervals of the window came out wrong, and a
    // session from before the window.
    startReader(false);
    // Closed as the re-ingest closes what its re-import leaves open, so both sides compare.
    AgentWorkStore(Database::open(file, key), calendar).closeStale(clock->now(), 1800);
    const std::vector<WorkRow> imported = stored();
    ASSERT_EQ(imported.size(), 3u);
    {
        std::shared_ptr<Database> db = Database::open(file, key);
        db->write([](Connection& connection) { connection.execute("UPDATE agent_work SET end_ts = end_ts + 777"); });
        AgentWorkStore(db, calendar)
            .record(AgentWork(std::nullopt, "codex", "/srv/older", "older", windowStart - 3 * day,
                              windowStart - 3 * day + 600, windowStart - 3 * day + 600, 2));
    }

    EXPECT_EQ(startReader(true), windowStart);
    std::vector<WorkRow> expected{{"older", windowStart - 3 * day, windowStart - 3 * day + 600, windowStart - 3 * day + 600}};
    expected.insert(expected.end(), imported.begin(), imported.end());
    EXPECT_EQ(stored(), expected);

    EXPECT_EQ(startReader(true), std::nullopt) << "the marker holds";
    EXPECT_EQ(stored(), expected);
}
