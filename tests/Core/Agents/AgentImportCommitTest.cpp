#include "Core/Agents/AgentImportCommit.hpp"

#include <gtest/gtest.h>

#include "Core/Agents/AgentImport.hpp"
#include "Core/Agents/AgentWork.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Events/CaptureExclusions.hpp"
#include "Support/EventFixtures.hpp"
#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;

namespace {

using Action = AgentImport::Action;
constexpr double timeout = 1800;
constexpr const char* folder = "/srv/agents/proj";

class AgentImportCommitTest : public ::testing::Test, protected morrowlake::testing::EventStoreFixture {
protected:
    static Instant time(double seconds) { return instantFromUnixSeconds(seconds); }

    std::vector<AgentWork> work() {
        return database->read([](Connection& db) {
            std::vector<AgentWork> all;
            for (const Row& row : db.rows("SELECT * FROM agent_work ORDER BY id")) all.push_back(AgentWork::fromRow(row));
            return all;
        });
    }
    std::map<std::string, std::string> state() {
        return database->read([](Connection& db) {
            std::map<std::string, std::string> all;
            for (const Row& row : db.rows("SELECT key, value FROM collector_state"))
                all[row.get<std::string>(0)] = row.get<std::string>(1);
            return all;
        });
    }
    void commit(const AgentImport& batch) { AgentImportCommit(database).commit(batch, timeout); }
};

AgentImport promptsAt(std::initializer_list<double> times) {
    AgentImport batch;
    for (double t : times) batch.prompts.push_back(AgentImport::prompt("claude", folder, "s", instantFromUnixSeconds(t)));
    return batch;
}

}  // namespace

TEST_F(AgentImportCommitTest, PromptEventsCarryTimeFolderAndSessionOnly) {
    const Event withSession = AgentImport::prompt("codex", folder, "abc", time(1'700'000'012.9));
    EXPECT_EQ(withSession, (Event{std::nullopt, 1'700'000'012, EventKind::prompt, "codex", std::string(folder),
                                  std::string(R"({"session_id":"abc"})"), 1'700'000'012, 1}));
    const Event bare = AgentImport::prompt("claude", std::nullopt, std::nullopt, time(1'700'000'000));
    EXPECT_EQ(bare.payload, "{}");
    EXPECT_EQ(bare.key, std::nullopt);

    AgentImport batch;
    batch.prompts = {withSession, bare};
    // The commit stores kind prompt and one sample whatever the event holds.
    Event odd = bare;
    odd.kind = EventKind::window;
    odd.samples = 9;
    batch.prompts.push_back(odd);
    commit(batch);
    const std::vector<Event> stored = rows();
    ASSERT_EQ(stored.size(), 3u);
    Event expected = withSession;
    expected.id = stored[0].id;
    EXPECT_EQ(stored[0], expected);
    EXPECT_EQ(stored[2].kind, EventKind::prompt);
    EXPECT_EQ(stored[2].samples, 1);
}

TEST_F(AgentImportCommitTest, ActionsFollowTheIntervalRules) {
    const double t = 1'700'000'000;
    struct Case {
        const char* name;
        std::vector<Action> actions;
        std::vector<AgentWork> expected;  // ids are compared as stored: 1, 2, …
    };
    const Case cases[] = {
        {"two begins 10 s apart make one interval",
         {Action::begin("claude", folder, "s", time(t), true), Action::begin("claude", folder, "s", time(t + 10.7), true)},
         {AgentWork(1, "claude", folder, "s", t, {}, t + 10, 2)}},
        {"a begin without a folder is skipped", {Action::begin("claude", std::nullopt, "s", time(t), true)}, {}},
        {"a begin with an empty folder is skipped", {Action::begin("claude", "", "s", time(t), true)}, {}},
        {"a begin in a temporary folder is skipped", {Action::begin("claude", "/tmp/scratch", "s", time(t), true)}, {}},
        {"a touch without an open interval opens one in its folder",
         {Action::touch("codex", "s", time(t), folder)},
         {AgentWork(1, "codex", folder, "s", t, {}, t, 0)}},
        {"a touch without an open interval or folder does nothing", {Action::touch("codex", "s", time(t), std::nullopt)}, {}},
        {"a touch of an open interval keeps its folder",
         {Action::begin("codex", folder, "s", time(t), true), Action::touch("codex", "s", time(t + 60), "/srv/other")},
         {AgentWork(1, "codex", folder, "s", t, {}, t + 60, 1)}},
        {"an end without an open interval does nothing", {Action::end("claude", "s", time(t))}, {}},
        {"a late end closes at last activity + time-out",
         {Action::begin("claude", folder, "s", time(t), true), Action::end("claude", "s", time(t + 5000))},
         {AgentWork(1, "claude", folder, "s", t, t + 1800, t + 1800, 1)}},
        {"a late begin closes at 1800 s and opens anew",
         {Action::begin("claude", folder, "s", time(t), true), Action::begin("claude", folder, "s", time(t + 1801), true)},
         {AgentWork(1, "claude", folder, "s", t, t + 1800, t + 1800, 1), AgentWork(2, "claude", folder, "s", t + 1801, {}, t + 1801, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM agent_work");
        AgentImport batch = promptsAt({t});
        batch.actions = c.actions;
        batch.checkpoints = {{"codex.file.a", "42"}};
        commit(batch);
        EXPECT_EQ(work(), c.expected);
        // Skipped actions are silent: the prompts and checkpoints of the batch are stored.
        EXPECT_EQ(state().at("codex.file.a"), "42");
    }
    EXPECT_EQ(rows().size(), std::size(cases));
}

TEST_F(AgentImportCommitTest, TemporaryFoldersCountWhenTheEnvironmentAllowsThem) {
    morrowlake::testing::TemporaryDirectory home;
    morrowlake::testing::ScopedEnvironment allow("MORROWLAKE_ALLOW_TEMP_ROOTS", "1");
    morrowlake::testing::ScopedEnvironment container("MORROWLAKE_HOME", home.path().c_str());
    AgentImport batch;
    batch.actions = {Action::begin("claude", "/tmp/scratch/", "s", time(1000), true)};
    commit(batch);
    EXPECT_EQ(work(), (std::vector<AgentWork>{AgentWork(1, "claude", "/tmp/scratch", "s", 1000, {}, 1000, 1)}));
}

TEST_F(AgentImportCommitTest, AFailingStatementLeavesNothingOfTheBatch) {
    const double t = 1'700'000'000;
    AgentImport first = promptsAt({t});
    first.actions = {Action::begin("claude", folder, "s", time(t), true)};
    first.checkpoints = {{"claude.inbox.checkpoint.v2", "old"}};
    commit(first);
    const auto eventsBefore = rows();
    const auto workBefore = work();
    const auto stateBefore = state();

    sql("CREATE TRIGGER refuse_checkpoints BEFORE UPDATE ON collector_state BEGIN SELECT RAISE(ABORT, 'full'); END");
    AgentImport second = promptsAt({t + 60, t + 61});
    second.actions = {Action::touch("claude", "s", time(t + 60), std::nullopt),
                      Action::begin("codex", folder, "x", time(t + 61), true), Action::end("claude", "s", time(t + 62))};
    second.checkpoints = {{"a.first", "1"}, {"claude.inbox.checkpoint.v2", "new"}};
    EXPECT_THROW(commit(second), DatabaseError);

    EXPECT_EQ(rows(), eventsBefore);
    EXPECT_EQ(work(), workBefore);
    EXPECT_EQ(state(), stateBefore);
}

TEST_F(AgentImportCommitTest, EmptyBatchesTouchNothingAndCheckpointsAloneAreWritten) {
    morrowlake::testing::TemporaryDirectory folder;
    const auto file = folder / "db.sqlite";
    Database::open(file, std::nullopt);
    AgentImportCommit readOnly(Database::openReadOnly(file, std::nullopt));
    EXPECT_NO_THROW(readOnly.commit(AgentImport{}, timeout));
    AgentImport checkpointOnly;
    checkpointOnly.checkpoints = {{"claude.inbox_offset", "10"}};
    EXPECT_THROW(readOnly.commit(checkpointOnly, timeout), DatabaseError);  // so the empty one never wrote

    commit(checkpointOnly);
    EXPECT_EQ(state(), (std::map<std::string, std::string>{{"claude.inbox_offset", "10"}}));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(work().empty());
}

TEST_F(AgentImportCommitTest, ErasedHistoryDropsPromptsAndIntervalsButTheCheckpointMoves) {
    const double t = 1'700'000'000;
    eraseHistory(t - 100, t + 100);
    AgentImport batch = promptsAt({t, t + 100});
    batch.actions = {Action::begin("claude", folder, "s", time(t), true)};
    batch.checkpoints = {{"claude.inbox_offset", "7"}};
    commit(batch);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].ts, t + 100);
    EXPECT_TRUE(work().empty());
    EXPECT_EQ(state().at("claude.inbox_offset"), "7");
}

TEST_F(AgentImportCommitTest, ExcludedWindowsDropExactlyWhatLiesInsideThem) {
    // Windows [1000, 1600) and [2500, …); times are floored to the second before the test.
    const CaptureExclusions exclusions{{{1000, 1600}, {2500, std::nullopt}}};
    AgentImport batch = promptsAt({999.9, 1000, 1599.9, 1600, 2499.9, 2500});
    batch.actions = {
        Action::begin("claude", folder, "a", time(999.9), true),       // kept
        Action::begin("claude", folder, "b", time(1000), true),        // dropped
        Action::touch("claude", "a", time(1599.99), std::nullopt),     // dropped
        Action::touch("claude", "a", time(1600), std::nullopt),        // kept
        Action::begin("claude", folder, "c", time(2499.5), true),      // kept
        Action::end("claude", "c", time(2500)),                        // dropped
    };
    batch.checkpoints = {{"claude.inbox_offset", "99"}};
    commit(batch.excluding(exclusions));

    std::vector<int64_t> promptTimes;
    for (const Event& event : rows()) promptTimes.push_back(event.ts);
    EXPECT_EQ(promptTimes, (std::vector<int64_t>{999, 1600, 2499}));
    EXPECT_EQ(work(), (std::vector<AgentWork>{AgentWork(1, "claude", folder, "a", 999, {}, 1600, 1),
                                              AgentWork(2, "claude", folder, "c", 2499, {}, 2499, 1)}));
    EXPECT_EQ(state().at("claude.inbox_offset"), "99");
}
