#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include "Access/AccessJSON.hpp"
#include "Support/AccessFixtures.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;

const std::vector<std::string> fiveNotes = {
    "clipped_start_ts, clipped_end_ts and clipped_seconds are restricted to the requested local dates. Union "
    "clipped intervals for elapsed time; adding them counts concurrent agents more than once.",
    "total_seconds is the legacy sum of full interval durations ON THIS PAGE, including time outside the range. "
    "page_clipped_seconds is the sum clipped to this range, still cumulative and page-only. Follow next_cursor "
    "until absent; do not add page unions.",
    "An interval is one burst of work: Claude Code pairs UserPromptSubmit → Stop on its session, Codex pairs "
    "task_started → task_complete on its turn. end_ts is null while the agent is open in storage (possibly stale). "
    "A burst nobody has mentioned for 30 minutes is bounded at last activity + that timeout; effective_end_ts "
    "exposes that bound.",
    "Agent work is recorded whether or not the user was at the machine. It is also what lets a place be named from "
    "away weight (docs/PLACES.md § naming guard).",
    "Prompts are listed by time and place only: Morrowlake does not keep what was typed.",
};

// Today is 2024-04-05, now 15:00 in Berlin.
class AccessQueriesAgentWorkTest : public ::testing::Test {
protected:
    AccessFixture fixture;
    const AccessQueries queries = fixture.queries(AccessFixture::on());
    const int64_t now = fixture.at(2024, 4, 5, 15);
    const int64_t dayStart = fixture.at(2024, 4, 5), dayEnd = fixture.at(2024, 4, 6);

    int64_t work(const std::string& tool, int64_t start, std::optional<int64_t> end,
                 std::optional<std::string> session = std::nullopt, std::optional<int64_t> last = std::nullopt,
                 int64_t prompts = 0) {
        return fixture.database->write([&](Connection& db) {
            return *db.insert(
                "INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
                "VALUES (?, '/home/u/src', ?, ?, ?, ?, ?)",
                {tool, session, start, end, last, prompts});
        });
    }
    void prompt(const std::string& tool, int64_t ts, std::optional<std::string> payload = std::nullopt) {
        fixture.insert(EventKind::prompt, tool, ts, "/home/u/src", std::move(payload));
    }
    AccessAgentWorkResponse today(std::optional<int64_t> limit = std::nullopt,
                                  std::optional<std::string> cursor = std::nullopt,
                                  std::optional<std::string> tool = std::nullopt) const {
        return queries.agentWork("2024-04-05", "2024-04-05", tool, limit, cursor);
    }
};

TEST_F(AccessQueriesAgentWorkTest, IntervalArithmetic) {
    const AccessAgentInterval::Range range{dayStart, dayEnd};
    struct Case {
        std::string name;
        AgentWork work;
        std::optional<AccessAgentInterval::Range> range;
        bool isOpen;
        int64_t seconds, effectiveEnd, clippedStart, clippedEnd, clippedSeconds;
    };
    auto closed = [](int64_t start, int64_t end) {
        return AgentWork(7, "claude", "/w", std::nullopt, start, end, std::nullopt, 3);
    };
    auto open = [](int64_t start, std::optional<int64_t> last) {
        return AgentWork(7, "claude", "/w", std::nullopt, start, std::nullopt, last, 3);
    };
    const int64_t S = dayStart, E = dayEnd;
    const std::vector<Case> table = {
        {"from 23:00 the day before to 00:30", closed(S - 3600, S + 1800), range, false, 5400, S + 1800, S, S + 1800,
         1800},
        {"from 23:30 to 01:30 the day after", closed(E - 1800, E + 3600), range, false, 5400, E + 3600, E - 1800, E, 1800},
        {"ending at S", closed(S - 600, S), range, false, 600, S, S, S, 0},
        {"starting at E", closed(E, E + 60), range, false, 60, E + 60, E, E, 0},
        {"open, active 10 minutes ago", open(now - 3600, now - 600), range, true, 3600, now, now - 3600, now, 3600},
        {"open, active 2 hours ago", open(now - 3 * 3600, now - 2 * 3600), range, true, 5400, now - 2 * 3600 + 1800,
         now - 3 * 3600, now - 2 * 3600 + 1800, 5400},
        {"open, last activity unknown", open(now - 600, std::nullopt), range, true, 600, now, now - 600, now, 600},
        {"open, started after now", open(now + 600, std::nullopt), range, true, 0, now, now + 600, now + 600, 0},
        {"an end before the start", closed(now, now - 60), range, false, 0, now - 60, now, now, 0},
        {"no range", closed(S - 3600, S + 1800), std::nullopt, false, 5400, S + 1800, S - 3600, S + 1800, 5400},
        {"no range, started after now", open(now + 600, std::nullopt), std::nullopt, true, 0, now, now + 600, now + 600,
         0},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        AccessAgentInterval interval(row.work, now, std::nullopt, row.range);
        EXPECT_EQ(interval.isOpen, row.isOpen);
        EXPECT_EQ(interval.endTs, row.work.endTs);
        EXPECT_EQ(interval.seconds, row.seconds);
        EXPECT_EQ(interval.effectiveEndTs, row.effectiveEnd);
        EXPECT_EQ(interval.clippedStartTs, row.clippedStart);
        EXPECT_EQ(interval.clippedEndTs, row.clippedEnd);
        EXPECT_EQ(interval.clippedSeconds, row.clippedSeconds);
        EXPECT_EQ(interval.id, 7);
        EXPECT_EQ(interval.prompts, 3);
        EXPECT_FALSE(interval.promptEvents);
    }
    // A last activity at the end of 64 bits does not wrap round.
    AccessAgentInterval far(open(0, std::numeric_limits<int64_t>::max()), now, std::nullopt, std::nullopt);
    EXPECT_EQ(far.effectiveEndTs, now);

    EXPECT_FALSE(AccessQueries::bounds({}, now));
    EXPECT_EQ(AccessQueries::bounds({closed(S, S + 60), open(S - 100, S + 10), closed(S + 200, S + 100)}, now),
              (AccessAgentInterval::Range{S - 100, S + 1810}));
    EXPECT_EQ(AccessQueries::bounds({open(now + 600, std::nullopt)}, now), (AccessAgentInterval::Range{now + 600, now + 600}));
}

TEST_F(AccessQueriesAgentWorkTest, TheRangeTakesOverlappingIntervalsOnly) {
    const int64_t S = dayStart, E = dayEnd;
    work("claude", S - 600, S);                   // ends at S
    work("claude", E, E + 60);                    // starts at E
    work("claude", S - 7200, std::nullopt, std::nullopt, S - 1801);  // open, idle past S
    const int64_t across = work("claude", S - 3600, S + 1800);
    const int64_t stillOpen = work("codex", S - 100, std::nullopt, std::nullopt, S - 1700);  // reaches S + 100
    AccessAgentWorkResponse page = today();
    ASSERT_EQ(page.intervals.size(), 2u);
    EXPECT_EQ(page.intervals[0].id, across);
    EXPECT_EQ(page.intervals[1].id, stillOpen);
    EXPECT_EQ(page.intervals[1].effectiveEndTs, S + 100);
    EXPECT_EQ(page.totalSeconds, 5400 + 200);
    EXPECT_EQ(page.pageClippedSeconds, 1800 + 100);
    EXPECT_EQ(page.notes, fiveNotes);
    EXPECT_TRUE(page.omitted.empty());
    EXPECT_FALSE(page.truncated);
}

TEST_F(AccessQueriesAgentWorkTest, TwoAgentsAtOnceCountTwiceAndAToolFilters) {
    work("claude", fixture.at(2024, 4, 5, 10), fixture.at(2024, 4, 5, 11));
    work("codex", fixture.at(2024, 4, 5, 10), fixture.at(2024, 4, 5, 11));
    AccessAgentWorkResponse both = today();
    EXPECT_EQ(both.totalSeconds, 7200);
    EXPECT_EQ(both.pageClippedSeconds, 7200);
    EXPECT_EQ(today(std::nullopt, std::nullopt, "").intervals.size(), 2u);
    AccessAgentWorkResponse codex = today(std::nullopt, std::nullopt, "codex");
    ASSERT_EQ(codex.intervals.size(), 1u);
    EXPECT_EQ(codex.intervals[0].tool, "codex");
    EXPECT_EQ(codex.totalSeconds, 3600);
}

TEST_F(AccessQueriesAgentWorkTest, PagesMeetAtTheLimitAndContinueWithinOneStart) {
    const int64_t start = fixture.at(2024, 4, 5, 9);
    std::vector<int64_t> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(work("claude", start, start + 60));
    ids.insert(ids.begin(), work("codex", start - 60, start));
    AccessAgentWorkResponse whole = today(4);
    EXPECT_EQ(whole.intervals.size(), 4u);
    EXPECT_FALSE(whole.truncated);
    EXPECT_FALSE(whole.nextCursor);

    AccessAgentWorkResponse cut = today(2);
    ASSERT_EQ(cut.intervals.size(), 2u);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.nextCursor, std::to_string(start) + "." + std::to_string(ids[1]));
    EXPECT_EQ(cut.totalSeconds, 120);
    AccessAgentWorkResponse rest = today(2, cut.nextCursor);
    ASSERT_EQ(rest.intervals.size(), 2u);
    EXPECT_EQ(rest.intervals[0].id, ids[2]);
    EXPECT_EQ(rest.intervals[1].id, ids[3]);
    EXPECT_FALSE(rest.truncated);
    EXPECT_FALSE(rest.nextCursor);
    EXPECT_EQ(today(0).intervals.size(), 1u);
    EXPECT_EQ(today(5000).intervals.size(), 4u);

    // An empty page reads no prompts and still explains itself.
    AccessAgentWorkResponse none = queries.agentWork("2024-04-01", "2024-04-01", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(none.intervals.empty());
    EXPECT_EQ(none.totalSeconds, 0);
    EXPECT_EQ(none.pageClippedSeconds, 0);
    EXPECT_EQ(none.notes, fiveNotes);
}

TEST_F(AccessQueriesAgentWorkTest, PromptsBelongByTimeToolAndSession) {
    const int64_t ten = fixture.at(2024, 4, 5, 10), eleven = fixture.at(2024, 4, 5, 11);
    const int64_t withSession = work("claude", ten, eleven, "s1", std::nullopt, 9);
    const int64_t without = work("claude", ten + 1800, fixture.at(2024, 4, 5, 12));
    const int64_t empty = work("codex", fixture.at(2024, 4, 5, 13), fixture.at(2024, 4, 5, 14));
    prompt("claude", ten - 1, R"({"session_id":"s1"})");   // before the start
    prompt("claude", ten, R"({"session_id":"s1"})");       // at the start
    prompt("claude", ten + 1800, R"({"session_id":"s2"})");  // another session
    prompt("codex", ten + 1900);                           // another tool
    prompt("claude", ten + 2400, "not json");              // no session it can give
    prompt("claude", eleven);                              // at the end, no payload
    prompt("claude", eleven + 1, R"({"session_id":"s1"})");  // after the end

    AccessAgentWorkResponse page = today();
    ASSERT_EQ(page.intervals.size(), 3u);
    const AccessAgentInterval& first = page.intervals[0];
    EXPECT_EQ(first.id, withSession);
    EXPECT_EQ(first.prompts, 9);
    ASSERT_TRUE(first.promptEvents);
    EXPECT_EQ(*first.promptEvents, (std::vector<AccessAgentPrompt>{{ten, "claude", "/home/u/src", "s1"},
                                                                     {ten + 2400, "claude", "/home/u/src", std::nullopt},
                                                                     {eleven, "claude", "/home/u/src", std::nullopt}}));
    // Without a session of its own an interval takes every prompt of its tool in its time.
    const AccessAgentInterval& second = page.intervals[1];
    EXPECT_EQ(second.id, without);
    ASSERT_TRUE(second.promptEvents);
    std::vector<int64_t> times;
    for (const AccessAgentPrompt& matched : *second.promptEvents) times.push_back(matched.ts);
    EXPECT_EQ(times, (std::vector<int64_t>{ten + 1800, ten + 2400, eleven, eleven + 1}));
    EXPECT_EQ((*second.promptEvents)[0].sessionID, "s2");
    // An interval without prompts still has the key.
    EXPECT_EQ(page.intervals[2].id, empty);
    EXPECT_EQ(page.intervals[2].promptEvents, std::vector<AccessAgentPrompt>{});
    const std::string json = AccessJSON::string(page);
    EXPECT_NE(json.find(R"("prompt_events":[],"prompts":0)"), std::string::npos) << json;
    EXPECT_EQ(AccessJSON::decoder().decode<AccessAgentWorkResponse>(json), page);
}

TEST_F(AccessQueriesAgentWorkTest, AnIntervalListsAtMostTwoHundredPromptsTheEarliest) {
    const int64_t ten = fixture.at(2024, 4, 5, 10);
    work("claude", ten, ten + 3600, std::nullopt, std::nullopt, 250);
    work("claude", ten, ten + 3600);
    fixture.database->write([&](Connection& db) {
        for (int i = 0; i < 250; ++i) {
            db.execute("INSERT INTO events (ts, kind, source, key) VALUES (?, 'prompt', 'claude', '/w')", {ten + 10 * i});
        }
    });
    AccessAgentWorkResponse page = today();
    ASSERT_EQ(page.intervals.size(), 2u);
    for (const AccessAgentInterval& interval : page.intervals) {
        ASSERT_TRUE(interval.promptEvents);
        ASSERT_EQ(interval.promptEvents->size(), 200u);
        EXPECT_EQ(interval.promptEvents->front().ts, ten);
        EXPECT_EQ(interval.promptEvents->back().ts, ten + 10 * 199);
    }
    EXPECT_EQ(page.intervals[0].prompts, 250);
}

TEST_F(AccessQueriesAgentWorkTest, AnOpenIntervalIsWrittenWithoutItsEnd) {
    work("claude", now - 3600, std::nullopt, "s", now - 600);
    const std::string json = AccessJSON::string(today());
    EXPECT_EQ(json.find("\"end_ts\""), std::string::npos) << json;
    EXPECT_NE(json.find(R"("is_open":true)"), std::string::npos);
    EXPECT_NE(json.find(R"("effective_end_ts":)" + std::to_string(now)), std::string::npos);
    EXPECT_EQ(json.find(":null"), std::string::npos);
}

}  // namespace
}  // namespace morrowlake
