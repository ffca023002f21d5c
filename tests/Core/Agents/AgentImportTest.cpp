#include "Core/Agents/AgentImport.hpp"

#include <gtest/gtest.h>

#include "Core/Events/CaptureExclusions.hpp"

using namespace morrowlake;

namespace {

Event prompt(int64_t ts) {
    Event event;
    event.ts = ts;
    event.kind = EventKind::prompt;
    event.source = "codex";
    event.lastTs = ts;
    event.samples = 1;
    return event;
}

}  // namespace

TEST(AgentImportTest, ExcludingDropsItemsInsideWindowsAndKeepsCheckpoints) {
    AgentImport batch;
    for (int64_t ts : {99, 100, 130, 160}) batch.prompts.push_back(prompt(ts));
    batch.actions = {
        AgentImport::Action::begin("codex", "/w", "s", instantFromUnixSeconds(99.99), true),
        AgentImport::Action::touch("codex", "s", instantFromUnixSeconds(100.0), "/w"),
        AgentImport::Action::touch("codex", "s", instantFromUnixSeconds(159.9), std::nullopt),
        AgentImport::Action::end("codex", "s", instantFromUnixSeconds(160.0)),
        AgentImport::Action::end("codex", "t", instantFromUnixSeconds(250.0)),
    };
    batch.checkpoints = {{"codex.file.a", "10"}};

    const CaptureExclusions exclusions{{{100, 160}, {250, std::nullopt}}};
    const AgentImport kept = batch.excluding(exclusions);
    ASSERT_EQ(kept.prompts.size(), 2u);
    EXPECT_EQ(kept.prompts[0].ts, 99);
    EXPECT_EQ(kept.prompts[1].ts, 160);
    EXPECT_EQ(kept.actions, (std::vector<AgentImport::Action>{batch.actions[0], batch.actions[3]}));
    EXPECT_EQ(kept.checkpoints, batch.checkpoints);

    EXPECT_EQ(batch.excluding(CaptureExclusions{}), batch);
    // Everything inside: only the checkpoints remain.
    const AgentImport none = batch.excluding(CaptureExclusions{{{0, std::nullopt}}});
    EXPECT_TRUE(none.prompts.empty());
    EXPECT_TRUE(none.actions.empty());
    EXPECT_EQ(none.checkpoints, batch.checkpoints);
}
