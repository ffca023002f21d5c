#include "Core/Agents/Codex/CodexReingest.hpp"

#include <gtest/gtest.h>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/CodexSessionFixtures.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using namespace morrowlake::testing::codex;
namespace fs = std::filesystem;

namespace {

constexpr int64_t now = 1'736'000'000;
constexpr int64_t day = 86'400;

class CodexReingestTest : public ::testing::Test {
protected:
    CodexReingest make(CodexReingest::Rebuild rebuild = {}) {
        return CodexReingest(events, work, state, clock, 14, std::move(rebuild));
    }
    void addWork(const char* tool, int64_t start) {
        AgentWork interval;
        interval.tool = tool;
        interval.workdir = "/srv/proj";
        interval.startTs = start;
        interval.endTs = start + 60;
        interval.lastTs = start + 60;
        work->record(interval);
    }
    int64_t count(const std::string& sql) {
        return database->read([&](Connection& db) { return *db.value<int64_t>(sql); });
    }
    std::string folder() const { return fs::canonical(root).string(); }

    morrowlake::testing::ScopedLogRecording logs;
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(now)));
    Calendar calendar = Calendar::inTimeZone("UTC");
    std::shared_ptr<EventStore> events = std::make_shared<EventStore>(database, clock, calendar);
    std::shared_ptr<AgentWorkStore> work = std::make_shared<AgentWorkStore>(database, calendar);
    std::shared_ptr<CollectorStateStore> state = std::make_shared<CollectorStateStore>(database);
    morrowlake::testing::TemporaryDirectory tree;
    fs::path root = tree.path() / "sessions";
};

}  // namespace

TEST_F(CodexReingestTest, TheWindowStartsBeforeTheEarlierOfNowAndTheSeeding) {
    fs::create_directories(root);
    auto reingest = make();
    EXPECT_EQ(reingest.windowStart(root), now - 14 * day);
    state->set(std::to_string(now - 3 * day), CollectorStateKeys::codexSeeded(folder()));
    EXPECT_EQ(reingest.windowStart(root), now - 17 * day);
    state->set(std::to_string(now + 5 * day), CollectorStateKeys::codexSeeded(folder()));
    EXPECT_EQ(reingest.windowStart(root), now - 14 * day);
    state->set(std::string("soon"), CollectorStateKeys::codexSeeded(folder()));
    EXPECT_EQ(reingest.windowStart(root), now - 14 * day);
}

TEST_F(CodexReingestTest, RunsOnceAndReplacesOnlyTheCodexDataOfTheWindow) {
    const int64_t windowStart = now - 14 * day;
    addWork("codex", now - 30 * day);  // older history stays
    addWork("codex", now - 2 * day);
    addWork("codex", windowStart);
    addWork("claude", now - 2 * day);
    events->recordPrompt("codex", "/srv/proj", "s", Instant(std::chrono::seconds(now - 30 * day)));
    events->recordPrompt("codex", "/srv/proj", "s", Instant(std::chrono::seconds(now - day)));
    events->recordPrompt("claude", "/srv/proj", "s", Instant(std::chrono::seconds(now - day)));

    const std::vector<std::pair<std::string, int64_t>> files = {
        {"2025/01/02/rollout-at-start.jsonl", windowStart},      // cleared
        {"2025/01/02/rollout-second-early.jsonl", windowStart - 1},  // kept
        {"2025/01/03/rollout-new.jsonl", now - day},             // cleared
        {"2025/01/03/.rollout-hidden.jsonl", now},               // never
        {"2025/01/03/rollout-c.json", now},                      // never
    };
    for (const auto& [relative, modified] : files) {
        write(root / relative, "{}\n");
        setModified(root / relative, static_cast<double>(modified));
        state->set(std::string(R"({"offset":3})"), CollectorStateKeys::codexFile(relative));
    }
    int rebuilds = 0;
    auto reingest = make([&] { ++rebuilds; });

    const std::optional<CodexReingest::Report> report = reingest.runIfNeeded(root);
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (CodexReingest::Report{2, 1, 2}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM agent_work WHERE tool = 'codex'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM agent_work WHERE tool = 'claude'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM events WHERE source = 'codex'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM events WHERE source = 'claude'"), 1);
    for (const auto& [relative, modified] : files) {
        const bool cleared = relative.find("rollout-at-start") != std::string::npos ||
                             relative.find("rollout-new") != std::string::npos;
        EXPECT_EQ(state->string(CollectorStateKeys::codexFile(relative)).has_value(), !cleared) << relative;
    }
    EXPECT_EQ(state->string(CollectorStateKeys::codexReingest), std::to_string(now));
    EXPECT_EQ(logs.sink->messages(LogLevel::notice),
              std::vector<std::string>{"Codex re-ingest: dropped 2 interval(s), 1 prompt(s), 2 cursor(s) cleared"});

    // Done once: the second call changes nothing.
    addWork("codex", now - day);
    EXPECT_EQ(reingest.runIfNeeded(root), std::nullopt);
    EXPECT_EQ(count("SELECT COUNT(*) FROM agent_work WHERE tool = 'codex'"), 2);

    reingest.rebuildDays();
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(CodexReingestTest, AMissingFolderStillDeletesAndMarks) {
    addWork("codex", now - day);
    auto reingest = make();
    EXPECT_EQ(reingest.runIfNeeded(tree.path() / "missing"), (CodexReingest::Report{1, 0, 0}));
    EXPECT_TRUE(state->string(CollectorStateKeys::codexReingest).has_value());
    EXPECT_EQ(CodexReingest::Report({3, 12, 2}).summary(), "3 interval(s), 12 prompt(s), 2 cursor(s) cleared");
}

TEST_F(CodexReingestTest, RebuildDaysClosesStaleIntervalsAndSurvivesAFailingRebuild) {
    work->begin("codex", "/srv/proj", "s", Instant(std::chrono::seconds(now - 2 * day)), false, 1800);
    auto reingest = make([] { throw std::runtime_error("back-fill failed"); });
    reingest.rebuildDays();
    EXPECT_TRUE(work->openWork().empty());
    // The wiring's form, without back-fills yet.
    CodexReingest wired(database, state, clock, calendar);
    EXPECT_EQ(wired.windowDays(), 14);
    wired.rebuildDays();
}
