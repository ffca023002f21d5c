#include "Core/Agents/AgentWork.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "Core/Database/Database.hpp"
#include "Core/Settings/Defaults.hpp"
#include "Support/TestTime.hpp"

using namespace morrowlake;

namespace {


AgentWork open(int64_t start, int64_t last) { return AgentWork({}, "claude", "/w", {}, start, {}, last, 0); }

}  // namespace

TEST(AgentWorkTest, OpenIntervalsCountUpToTheTimeoutNeverPastNow) {
    ASSERT_EQ(Defaults::agentWorkTimeoutSeconds, 1800);
    struct Case {
        const char* name;
        AgentWork work;
        int64_t now;
        int64_t seconds;
        int64_t provisionalEnd;  // with a time-out of 600.9
    };
    const Case cases[] = {
        {"closed uses its end", AgentWork({}, "codex", "/w", {}, 100, 400, {}, 0), 10'000, 300, 400},
        {"open, now first", open(100, 200), 500, 400, 500},
        {"open, time-out first", open(100, 200), 10'000, 1900, 800},
        {"open at exactly last + 1800", open(100, 200), 2000, 1900, 800},
        {"now before the start", open(100, 100), 50, 0, 50},
        {"closed backwards", AgentWork({}, "codex", "/w", {}, 400, 100, {}, 0), 10'000, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.work.seconds(at(c.now)), c.seconds);
        EXPECT_EQ(c.work.provisionalEnd(at(c.now), 600.9), c.provisionalEnd);
    }
}

TEST(AgentWorkTest, LastActivityFallsBackToEndThenStart) {
    EXPECT_EQ(AgentWork({}, "claude", "/w", {}, 10, 50, {}, 0).lastTs, 50);
    EXPECT_EQ(AgentWork({}, "claude", "/w", {}, 10, {}, {}, 0).lastTs, 10);
    EXPECT_EQ(AgentWork({}, "claude", "/w", {}, 10, 50, 30, 0).lastTs, 30);
    EXPECT_TRUE(AgentWork({}, "claude", "/w", {}, 10, {}, {}, 0).isOpen());
    EXPECT_FALSE(AgentWork({}, "claude", "/w", {}, 10, 50, {}, 0).isOpen());
}

TEST(AgentWorkTest, CoversTheFolderAndWhatLiesBelowIt) {
    struct Case {
        const char* workdir;
        const char* path;
        bool covers;
    };
    const Case cases[] = {
        {"/a/proj", "/a/proj", true},      {"/a/proj", "/a/proj/src/x.c", true}, {"/a/proj", "/a/projX", false},
        {"/a/proj", "/a/pro", false},      {"/a/proj", "/a", false},             {"", "", false},
        {"", "/a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.workdir) + " / " + c.path);
        EXPECT_EQ(AgentWork({}, "claude", c.workdir, {}, 0, {}, {}, 0).covers(c.path), c.covers);
    }
}

TEST(AgentWorkTest, ReadsRowsWithNullColumns) {
    auto database = Database::openInMemory();
    const auto rows = database->write([](Connection& db) {
        db.execute("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
                   "VALUES ('codex', NULL, NULL, 100, NULL, NULL, NULL)");
        db.execute("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
                   "VALUES ('claude', '/w', 's', 100, 300, NULL, 4)");
        return db.rows("SELECT * FROM agent_work ORDER BY id");
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(AgentWork::fromRow(rows[0]), AgentWork(1, "codex", "", std::nullopt, 100, std::nullopt, 100, 0));
    EXPECT_EQ(AgentWork::fromRow(rows[1]), AgentWork(2, "claude", "/w", "s", 100, 300, 300, 4));
}

TEST(AgentWorkTest, TimeoutsAreCutTowardZeroAndMustBeFinite) {
    EXPECT_EQ(wholeSeconds(1800.99), 1800);
    EXPECT_EQ(wholeSeconds(-0.5), 0);
    EXPECT_THROW(wholeSeconds(std::numeric_limits<double>::infinity()), std::invalid_argument);
    EXPECT_THROW(wholeSeconds(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(wholeSeconds(1e19), std::invalid_argument);
}
