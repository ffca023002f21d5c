#include "Collectors/Agents/AgentsCollector.hpp"

#include <gtest/gtest.h>

#include "Collectors/Framework/NoopCollector.hpp"
#include "Support/AsyncTest.hpp"

using namespace morrowlake;

namespace {

class AgentsCollectorTest : public ::testing::Test {
protected:
    std::shared_ptr<NoopCollector> source(CollectorKind kind, CollectorStatus whenStarted = CollectorStatus::makeRunning()) {
        return std::make_shared<NoopCollector>(test.context(), kind, CollectorStatus::makeStopped(), whenStarted);
    }
    std::shared_ptr<AgentsCollector> composite(std::vector<std::shared_ptr<Collector>> sources) {
        return std::make_shared<AgentsCollector>(test.context(), std::move(sources));
    }
    int starts(const std::shared_ptr<NoopCollector>& c) { return test.run(c->startCount()); }
    int stops(const std::shared_ptr<NoopCollector>& c) { return test.run(c->stopCount()); }

    morrowlake::testing::AsyncTest test;
};

}  // namespace

TEST_F(AgentsCollectorTest, FoldsTheReadersStatusesIntoOne) {
    using S = CollectorStatus;
    struct Case {
        const char* name;
        std::vector<S> statuses;  // Claude Code reader, then Codex reader
        S expected;
    };
    const Case cases[] = {
        {"one running, one switched off", {S::makeRunning(), S::makeDisabled()}, S::makeRunning()},
        {"a failing reader is named alone", {S::makeRunning(), S::makeError("x")}, S::makeNotice("Codex: error: x")},
        {"both stopped", {S::makeStopped(), S::makeStopped()},
         S::makeNotice("Claude Code: stopped \u00B7 Codex: stopped")},
        {"permission and remark",
         {S::makeMissingPermission("Full Disk Access"), S::makeNotice("paused")},
         S::makeNotice("Claude Code: needs Full Disk Access \u00B7 Codex: paused")},
        {"both switched off", {S::makeDisabled(), S::makeDisabled()}, S::makeDisabled()},
        {"no sources", {}, S::makeDisabled()},
    };
    const CollectorKind kinds[] = {CollectorKind::claudeInbox, CollectorKind::codexSessions};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Collector>> sources;
        for (size_t i = 0; i < c.statuses.size(); ++i) sources.push_back(source(kinds[i], c.statuses[i]));
        auto agents = composite(sources);
        test.run(agents->start());
        EXPECT_EQ(test.run(agents->status()), c.expected);
        EXPECT_EQ(test.run(agents->status()).text, c.expected.text);
    }
}

TEST_F(AgentsCollectorTest, StartsOnceAndStopsAlways) {
    auto claude = source(CollectorKind::claudeInbox, CollectorStatus::makeError("broken"));
    auto codex = source(CollectorKind::codexSessions);
    auto agents = composite({claude, codex});
    EXPECT_EQ(agents->kind(), CollectorKind::agents);

    // Not started: stopped, whatever the sources say.
    test.run(claude->setStatus(CollectorStatus::makeError("broken")));
    EXPECT_EQ(test.run(agents->status()), CollectorStatus::makeStopped());

    test.run(agents->stop());
    EXPECT_EQ(stops(claude), 1);
    EXPECT_EQ(stops(codex), 1);
    test.run(agents->start());
    test.run(agents->start());
    EXPECT_EQ(starts(claude), 1);
    EXPECT_EQ(starts(codex), 1);
    test.run(agents->stop());
    EXPECT_EQ(test.run(agents->status()), CollectorStatus::makeStopped());
    EXPECT_EQ(stops(codex), 2);
}

TEST_F(AgentsCollectorTest, ReplaceSwapsTheSourceOfTheSameKind) {
    auto claude = source(CollectorKind::claudeInbox);
    auto oldCodex = source(CollectorKind::codexSessions);
    auto agents = composite({claude, oldCodex});

    // Not started: the old one is stopped, the new one stays unstarted.
    auto idleCodex = source(CollectorKind::codexSessions, CollectorStatus::makeError("y"));
    test.run(agents->replace(idleCodex));
    EXPECT_EQ(stops(oldCodex), 1);
    EXPECT_EQ(starts(idleCodex), 0);

    test.run(agents->start());
    EXPECT_EQ(test.run(agents->status()), CollectorStatus::makeNotice("Codex: error: y"));

    // Started: stopped, replaced in second place, started.
    auto newCodex = source(CollectorKind::codexSessions, CollectorStatus::makeMissingPermission("z"));
    test.run(agents->replace(newCodex));
    EXPECT_EQ(stops(idleCodex), 1);
    EXPECT_EQ(starts(newCodex), 1);
    EXPECT_EQ(test.run(agents->status()), CollectorStatus::makeNotice("Codex: needs z"));

    // Another kind is appended and started.
    auto extra = source(CollectorKind::file, CollectorStatus::makeStopped());
    test.run(agents->replace(extra));
    EXPECT_EQ(starts(extra), 1);
    EXPECT_EQ(test.run(agents->status()), CollectorStatus::makeNotice("Codex: needs z \u00B7 Files: stopped"));
    EXPECT_EQ(starts(claude), 1);
    EXPECT_EQ(stops(claude), 0);
}
