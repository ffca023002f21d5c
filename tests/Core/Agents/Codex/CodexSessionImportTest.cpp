#include "Core/Agents/Codex/CodexSessionImport.hpp"

#include <gtest/gtest.h>

#include "Core/Agents/Codex/CodexSessionError.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CaptureExclusions.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Support/CodexSessionFixtures.hpp"
#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using namespace morrowlake::testing::codex;

namespace {

using Parser = CodexSessionParser;
using Action = AgentImport::Action;
using Signal = Parser::TaskSignal;

class CodexSessionImportTest : public ::testing::Test {
protected:
    std::shared_ptr<Database> database = Database::openInMemory();
    CollectorStateStore state{database};
    morrowlake::testing::TemporaryDirectory tree;
    std::filesystem::path file = sessionFile(tree.path(), "2025/01/02", "a");
    const std::string key = "codex.file.2025/01/02/rollout-a.jsonl";
};

}  // namespace

TEST_F(CodexSessionImportTest, TaskSignalsBecomeActionsByTheTable) {
    Parser::Result result;
    result.state.cwd = "/srv/after";
    result.state.sessionID = "session";
    result.tasks = {Signal::started("t1", atUnix(t0), "/srv/own"), Signal::started(std::nullopt, atUnix(t0 + 1), std::nullopt),
                    Signal::activity("t1", atUnix(t0 + 2)), Signal::activity(std::nullopt, atUnix(t0 + 3)),
                    Signal::completed("t1", atUnix(t0 + 4), "/srv/ignored"), Signal::completed(std::nullopt, atUnix(t0 + 5), "/x")};
    EXPECT_EQ(CodexSessionImport::actions(result),
              (std::vector<Action>{Action::begin("codex", "/srv/own", "t1", atUnix(t0), false),
                                   Action::begin("codex", "/srv/after", "session", atUnix(t0 + 1), false),
                                   Action::touch("codex", "t1", atUnix(t0 + 2), "/srv/after"),
                                   Action::touch("codex", "session", atUnix(t0 + 3), "/srv/after"),
                                   Action::end("codex", "t1", atUnix(t0 + 4)),
                                   Action::end("codex", "session", atUnix(t0 + 5))}));
}

TEST_F(CodexSessionImportTest, APassBuildsPromptsActionsAndTheCheckpoint) {
    write(file, sessionMeta(t0, "/srv/a", "s1") + responseItem(t0 + 1, "hello") + taskStarted(t0 + 2, "t1"));
    const CodexSessionImport::Pass pass = CodexSessionImport::prepare(file, key, Parser::State{}, true, true, &state);
    ASSERT_EQ(pass.batch.prompts.size(), 1u);
    EXPECT_EQ(pass.batch.prompts[0], AgentImport::prompt("codex", "/srv/a", "s1", atUnix(t0 + 1)));
    EXPECT_EQ(pass.batch.actions, (std::vector<Action>{Action::begin("codex", "/srv/a", "t1", atUnix(t0 + 2), false)}));
    ASSERT_EQ(pass.batch.checkpoints.count(key), 1u);
    EXPECT_EQ(nlohmann::json::parse(pass.batch.checkpoints.at(key)).get<Parser::State>(), pass.result.state);

    // Not recording (paused): the checkpoint alone. Without a tracker: no actions.
    const auto paused = CodexSessionImport::prepare(file, key, Parser::State{}, false, true, &state);
    EXPECT_TRUE(paused.batch.prompts.empty());
    EXPECT_TRUE(paused.batch.actions.empty());
    EXPECT_EQ(paused.batch.checkpoints, pass.batch.checkpoints);
    EXPECT_TRUE(CodexSessionImport::prepare(file, key, Parser::State{}, true, false, &state).batch.actions.empty());

    // Without a store: no checkpoint. From the end: nothing changes, nothing to write.
    EXPECT_TRUE(CodexSessionImport::prepare(file, key, Parser::State{}, true, true, nullptr).batch.checkpoints.empty());
    const auto settled = CodexSessionImport::prepare(file, key, pass.result.state, true, true, &state);
    EXPECT_EQ(settled.batch, AgentImport{});

    EXPECT_THROW(CodexSessionImport::prepare(tree.path() / "gone.jsonl", key, Parser::State{}, true, true, &state),
                 FileError);
}

// A pass reads at most a bounded window and says when the rest is for another pass.
TEST_F(CodexSessionImportTest, APassReadsABoundedWindowAndSaysWhenMoreFollows) {
    const std::string meta = sessionMeta(t0, "/srv/a", "s1");
    const std::string first = responseItem(t0 + 1, "first");
    const std::string second = responseItem(t0 + 10, "second");
    write(file, meta + first + second);
    const size_t window = meta.size() + first.size() + 5;

    const auto one = CodexSessionImport::prepare(file, key, Parser::State{}, true, true, &state, std::nullopt, window);
    EXPECT_TRUE(one.more);
    EXPECT_EQ(one.batch.prompts.size(), 1u);
    EXPECT_EQ(one.result.state.offset, static_cast<int64_t>(meta.size() + first.size()));
    EXPECT_EQ(one.result.fileSize, static_cast<int64_t>(meta.size() + first.size() + second.size()));

    const auto two = CodexSessionImport::prepare(file, key, one.result.state, true, true, &state, std::nullopt, window);
    EXPECT_FALSE(two.more);
    ASSERT_EQ(two.batch.prompts.size(), 1u);
    EXPECT_EQ(two.batch.prompts[0], AgentImport::prompt("codex", "/srv/a", "s1", atUnix(t0 + 10)));
    EXPECT_EQ(two.result.state.offset, two.result.fileSize);

    // A partial last line is no reason for yet another pass.
    write(file, meta + first + second.substr(0, 20));
    const auto cut = CodexSessionImport::prepare(file, key, Parser::State{}, true, true, &state, std::nullopt, window);
    EXPECT_TRUE(cut.more);
    const auto partial = CodexSessionImport::prepare(file, key, cut.result.state, true, true, &state, std::nullopt, window);
    EXPECT_FALSE(partial.more);
    EXPECT_EQ(partial.result.state.offset, cut.result.state.offset);
}

TEST_F(CodexSessionImportTest, ExclusionWindowsDropActivityButKeepTheCheckpoint) {
    write(file, sessionMeta(t0, "/srv/a", "s1") + responseItem(t0 + 10, "in the window") +
                    responseItem(t0 + 100, "after it") + taskStarted(t0 + 20, "t1"));
    state.updateCaptureExclusions(CaptureExclusions::key("codex"), static_cast<int64_t>(t0),
                                  [](CaptureExclusions& w) { w.open(static_cast<int64_t>(t0) + 5, static_cast<int64_t>(t0) + 50); });
    const auto pass = CodexSessionImport::prepare(file, key, Parser::State{}, true, true, &state);
    ASSERT_EQ(pass.batch.prompts.size(), 1u);
    EXPECT_EQ(pass.batch.prompts[0].ts, static_cast<int64_t>(t0) + 100);
    EXPECT_TRUE(pass.batch.actions.empty());
    EXPECT_EQ(pass.batch.checkpoints.count(key), 1u);

    state.updateCaptureExclusions(CaptureExclusions::allToolsKey, static_cast<int64_t>(t0),
                                  [](CaptureExclusions& w) { w.open(static_cast<int64_t>(t0) + 90); });
    EXPECT_TRUE(CodexSessionImport::prepare(file, key, Parser::State{}, true, true, &state).batch.prompts.empty());
}

TEST_F(CodexSessionImportTest, StoredCursorsDecodeOrFail) {
    EXPECT_EQ(CodexSessionImport::storedCursor(state, key), std::nullopt);
    Parser::State cursor;
    cursor.offset = 42;
    cursor.sessionStart = atUnix(t0);
    state.setJSON(cursor, key);
    EXPECT_EQ(CodexSessionImport::storedCursor(state, key), cursor);
    state.set(std::string("{\"cwd\":\"/x\"}"), key);
    try {
        CodexSessionImport::storedCursor(state, key);
        FAIL() << "an undecodable cursor must fail";
    } catch (const CodexSessionError& error) {
        EXPECT_EQ(error.errorCase(), CodexSessionError::Case::undecodableCursor);
        EXPECT_EQ(error.key(), key);
    }
}
