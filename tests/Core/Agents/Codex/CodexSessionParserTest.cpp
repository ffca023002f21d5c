#include "Core/Agents/Codex/CodexSessionParser.hpp"

#include <gtest/gtest.h>

#include "Core/Foundation/FileError.hpp"
#include "Support/CodexSessionFixtures.hpp"
#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using namespace morrowlake::testing::codex;

namespace {

using Parser = CodexSessionParser;
using Signal = Parser::TaskSignal;
using Source = Parser::Source;

Parser::Result parse(const std::string& data, const Parser::State& state = {}) { return Parser::parse(data, state); }

Parser::State knownSession(std::optional<std::string> threadSource = "user") {
    Parser::State state;
    state.cwd = "/srv/proj";
    state.sessionID = "sess";
    state.threadSource = std::move(threadSource);
    state.sessionStart = atUnix(t0);
    return state;
}

}  // namespace

TEST(CodexSessionParserTest, LinesPassedOverAreCountedByKind) {
    struct Case {
        const char* name;
        std::string data;
        int64_t malformed, context, subagent, prompts;
    };
    const std::string badTime = R"({"type":"turn_context","timestamp":"yesterday","payload":{"cwd":"/x"}})" "\n";
    const std::vector<Case> cases = {
        {"empty lines", "\n\n\n", 0, 0, 0, 0},
        {"a list", "[1,2]\n", 1, 0, 0, 0},
        {"not JSON", "{oops\n", 1, 0, 0, 0},
        {"no type", R"({"payload":{}})" "\n", 1, 0, 0, 0},
        {"a type that is not a text", R"({"type":3})" "\n", 1, 0, 0, 0},
        {"a timestamp that is not ISO 8601", badTime, 1, 0, 0, 0},
        {"a numeric timestamp", R"({"type":"turn_context","timestamp":12,"payload":{}})" "\n", 1, 0, 0, 0},
        {"unknown types", line("compacted", t0, json::object()) + tokenCount(t0), 0, 0, 0, 0},
        {"assistant and developer roles",
         responseItem(t0, "hi", "assistant") + responseItem(t0, "rules", "developer"), 0, 0, 0, 0},
        {"user prompt without time", responseItem(std::nullopt, "hi") + userMessage(std::nullopt, "hi"), 2, 0, 0, 0},
        {"environment context", responseItem(t0, "  \n<environment_context>cwd</environment_context>"), 0, 1, 0, 0},
        {"instructions and AGENTS.md",
         responseItem(t0, "<user_instructions>x") + userMessage(t0 + 10, "# AGENTS.md\nrules") +
             userMessage(t0 + 20, "<permissions instructions> y"),
         0, 3, 0, 0},
        {"metadata marks injected context",
         responseItem(t0, "plain words", "user", {"other", "environments.environment_context"}), 0, 1, 0, 0},
        {"empty user message", userMessage(t0, ""), 0, 0, 0, 0},
        {"content without input text",
         line("response_item", t0, {{"role", "user"}, {"content", json::array({json{{"type", "image"}}})}}), 0, 0, 0,
         0},
        {"blank input text", responseItem(t0, " \n\t"), 0, 0, 0, 0},
        {"a typed prompt", responseItem(t0, "fix the build"), 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parser::Result result = parse(c.data, knownSession());
        EXPECT_EQ(result.malformedLines, c.malformed);
        EXPECT_EQ(result.skippedContextLines, c.context);
        EXPECT_EQ(result.skippedSubagentPrompts, c.subagent);
        EXPECT_EQ(static_cast<int64_t>(result.prompts.size()), c.prompts);
        EXPECT_EQ(result.state.offset, static_cast<int64_t>(c.data.size())) << "every complete line is consumed";
        EXPECT_EQ(result.fileSize, static_cast<int64_t>(c.data.size()));
    }
}

TEST(CodexSessionParserTest, SessionMetaAndTurnContextFillTheCursor) {
    const std::string data = sessionMeta(t0, "/srv/a", "id-1") +
                             line("session_meta", std::nullopt,
                                  {{"session_id", "sess-2"}, {"id", "ignored"}, {"timestamp", iso(t0 + 60)}}) +
                             turnContext(t0 + 70, "/srv/b");
    const Parser::Result result = parse(data);
    EXPECT_EQ(result.state.cwd, "/srv/b");
    EXPECT_EQ(result.state.sessionID, "sess-2");
    EXPECT_EQ(result.state.threadSource, "user");
    EXPECT_EQ(result.state.sessionStart, atUnix(t0 + 60)) << "the payload's time stands in for a missing line time";
    EXPECT_FALSE(result.state.isSubagentThread());
}

TEST(CodexSessionParserTest, PromptsCarryTheCursorAtTheirLineAndAreCut) {
    std::string longText;
    for (int i = 0; i < 1500; ++i) longText += i % 2 ? "\xC3\xA9" : "a";  // 1500 characters, 2250 bytes
    const std::string data = sessionMeta(t0, "/srv/a", "s1") + responseItem(t0 + 10, "first") +
                             turnContext(t0 + 20, "/srv/b") + userMessage(t0 + 30, longText);
    const Parser::Result result = parse(data);
    ASSERT_EQ(result.prompts.size(), 2u);
    EXPECT_EQ(result.prompts[0], (Parser::Prompt{atUnix(t0 + 10), "first", "/srv/a", "s1", Source::responseItem}));
    const std::string cut = longText.substr(0, 1500);  // 1000 characters: 500 ASCII + 500 two-byte
    EXPECT_EQ(result.prompts[1], (Parser::Prompt{atUnix(t0 + 30), cut, "/srv/b", "s1", Source::userMessage}));
    ASSERT_TRUE(result.state.lastPrompt);
    EXPECT_EQ(*result.state.lastPrompt, (Parser::PromptMark{atUnix(t0 + 30), "userMessage", Parser::digest(cut)}));
}

TEST(CodexSessionParserTest, InputTextJoinsNonBlankItems) {
    const json content = json::array({json{{"type", "input_text"}, {"text", "one"}}, json{{"type", "image"}},
                                      json{{"type", "input_text"}, {"text", "  "}}, "stray",
                                      json{{"type", "input_text"}, {"text", " two "}}});
    EXPECT_EQ(Parser::inputText(content), "one\n two ");
    EXPECT_EQ(Parser::inputText(json::object()), std::nullopt);
    EXPECT_EQ(Parser::inputText(json::array()), std::nullopt);
}

TEST(CodexSessionParserTest, UserMessageWithinTwoSecondsOfAResponseItemCountsOnce) {
    struct Case {
        double userAt;
        std::vector<Source> expected;
    };
    for (const Case& c : {Case{t0 + 2.4, {Source::responseItem}},
                          Case{t0 - 1.5, {Source::responseItem}},
                          Case{t0 + 3.0, {Source::responseItem, Source::userMessage}}}) {
        SCOPED_TRACE(c.userAt - t0);
        const Parser::Result result =
            parse(userMessage(c.userAt, "any text") + responseItem(t0 + 0.5, "typed"), knownSession());
        std::vector<Source> sources;
        for (const auto& prompt : result.prompts) sources.push_back(prompt.source);
        EXPECT_EQ(sources, c.expected);
    }
    // Sorted by time, equal times in file order.
    const Parser::Result ordered = parse(
        responseItem(t0 + 9, "late") + responseItem(t0, "a") + responseItem(t0, "b"), knownSession());
    ASSERT_EQ(ordered.prompts.size(), 3u);
    EXPECT_EQ(ordered.prompts[0].text, "a");
    EXPECT_EQ(ordered.prompts[1].text, "b");
    EXPECT_EQ(ordered.prompts[2].text, "late");
    EXPECT_EQ(ordered.state.lastPrompt->ts, atUnix(t0 + 9));
}

TEST(CodexSessionParserTest, RepeatsOfThePreviousPassAreDropped) {
    struct Case {
        const char* name;
        std::string line;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"other source within 2 s", userMessage(t0 + 1.5, "different"), false},
        {"same source and text within 2 s", responseItem(t0 + 2.0, "same"), false},
        {"same source, other text", responseItem(t0 + 1, "other"), true},
        {"same text beyond 2 s", responseItem(t0 + 2.5, "same"), true},
    };
    Parser::State state = knownSession();
    state.lastPrompt = Parser::PromptMark{atUnix(t0), "responseItem", Parser::digest("same")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parser::Result result = parse(c.line, state);
        EXPECT_EQ(result.prompts.size(), c.kept ? 1u : 0u);
        if (!c.kept) {
            EXPECT_EQ(result.state.lastPrompt, state.lastPrompt) << "the mark stays without a prompt";
        }
    }
}

TEST(CodexSessionParserTest, TurnsBecomeTaskSignals) {
    struct Case {
        const char* name;
        std::string data;
        std::vector<Signal> expected;
        std::optional<std::string> openTurnKey;
        int64_t replayed = 0;
    };
    const std::vector<Case> cases = {
        {"started and completed with ids",
         taskStarted(t0 + 10, "t1") + tokenCount(t0 + 20) + taskComplete(t0 + 30, "t1"),
         {Signal::started("t1", atUnix(t0 + 10), "/srv/proj"), Signal::activity("t1", atUnix(t0 + 20)),
          Signal::completed("t1", atUnix(t0 + 30), "/srv/proj")},
         std::nullopt},
        {"without ids the key is the empty text",
         taskStarted(t0 + 10, std::nullopt) + tokenCount(t0 + 15) + taskComplete(t0 + 30, std::nullopt),
         {Signal::started(std::nullopt, atUnix(t0 + 10), "/srv/proj"), Signal::activity(std::nullopt, atUnix(t0 + 15)),
          Signal::completed(std::nullopt, atUnix(t0 + 30), "/srv/proj")},
         std::nullopt},
        {"payload times in seconds and milliseconds",
         taskStarted(t0 + 10, "t1", json(t0 + 5)) + taskComplete(t0 + 30, "t1", json((t0 + 25) * 1000)),
         {Signal::started("t1", atUnix(t0 + 5), "/srv/proj"), Signal::completed("t1", atUnix(t0 + 25), "/srv/proj")},
         std::nullopt},
        {"zero, negative and text payload times fall back to the line",
         taskStarted(t0 + 10, "t1", json(0)) + taskComplete(t0 + 30, "t1", json("soon")) +
             taskStarted(t0 + 40, "t2", json(-5)),
         {Signal::started("t1", atUnix(t0 + 10), "/srv/proj"), Signal::completed("t1", atUnix(t0 + 30), "/srv/proj"),
          Signal::started("t2", atUnix(t0 + 40), "/srv/proj")},
         "t2"},
        {"an open turn with later lines ends the pass with activity",
         taskStarted(t0 + 10, "t1") + responseItem(t0 + 12, "go") + tokenCount(t0 + 40) + tokenCount(t0 + 20),
         {Signal::started("t1", atUnix(t0 + 10), "/srv/proj"), Signal::activity("t1", atUnix(t0 + 40))},
         "t1"},
        {"an open turn without id gives activity without id",
         taskStarted(t0 + 10, std::nullopt) + tokenCount(t0 + 11),
         {Signal::started(std::nullopt, atUnix(t0 + 10), "/srv/proj"), Signal::activity(std::nullopt, atUnix(t0 + 11))},
         ""},
        {"a completion of another turn leaves the open one",
         taskStarted(t0 + 10, "t2") + taskComplete(t0 + 30, "t1"),
         {Signal::started("t2", atUnix(t0 + 10), "/srv/proj"), Signal::completed("t1", atUnix(t0 + 30), "/srv/proj")},
         "t2"},
        {"a replayed turn (10 s before the session start)",
         taskStarted(t0 - 10, "old") + tokenCount(t0 - 9),
         {},
         std::nullopt,
         1},
        {"4 s before the session start is accepted",
         taskStarted(t0 - 4, "near"),
         {Signal::started("near", atUnix(t0 - 4), "/srv/proj")},
         "near"},
        {"a task without any time is malformed", taskStarted(std::nullopt, "t1"), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parser::Result result = parse(c.data, knownSession());
        EXPECT_EQ(result.tasks, c.expected);
        EXPECT_EQ(result.state.openTurnKey, c.openTurnKey);
        EXPECT_EQ(result.replayedTurns, c.replayed);
    }
    EXPECT_EQ(parse(taskStarted(std::nullopt, "t1"), knownSession()).malformedLines, 1);
}

TEST(CodexSessionParserTest, ATurnStaysOpenAcrossPasses) {
    const Parser::Result first = parse(taskStarted(t0 + 10, "t1"), knownSession());
    EXPECT_EQ(first.state.openTurnKey, "t1");
    const Parser::Result second = parse(tokenCount(t0 + 50) + taskComplete(t0 + 60, "t1"), first.state);
    EXPECT_EQ(second.tasks, (std::vector<Signal>{Signal::activity("t1", atUnix(t0 + 50)),
                                                 Signal::completed("t1", atUnix(t0 + 60), "/srv/proj")}));
    EXPECT_EQ(second.state.openTurnKey, std::nullopt);
}

TEST(CodexSessionParserTest, SubagentSessionsSignalButYieldNoPrompts) {
    const std::string data = sessionMeta(t0, "/srv/a", "child", "subagent") + responseItem(t0 + 1, "do x") +
                             userMessage(t0 + 2, "do x") + taskStarted(t0 + 3, "t1");
    const Parser::Result result = parse(data);
    EXPECT_TRUE(result.state.isSubagentThread());
    EXPECT_TRUE(result.prompts.empty());
    EXPECT_EQ(result.skippedSubagentPrompts, 2);
    EXPECT_EQ(result.tasks, (std::vector<Signal>{Signal::started("t1", atUnix(t0 + 3), "/srv/a")}));
}

TEST(CodexSessionParserTest, AFinalPartialLineIsResumedOnTheNextPass) {
    morrowlake::testing::TemporaryDirectory tree;
    const auto file = sessionFile(tree.path(), "2025/01/02", "a");
    const std::string complete = sessionMeta(t0, "/srv/a", "s1");
    const std::string prompt = responseItem(t0 + 5, "hello");
    write(file, complete + prompt.substr(0, 20));

    const Parser::Result first = Parser::parse(file, Parser::State{});
    EXPECT_EQ(first.state.offset, static_cast<int64_t>(complete.size()));
    EXPECT_EQ(first.fileSize, static_cast<int64_t>(complete.size() + 20));
    EXPECT_TRUE(first.prompts.empty());
    EXPECT_EQ(first.malformedLines, 0);

    write(file, prompt.substr(20), true);
    const Parser::Result second = Parser::parse(file, first.state);
    ASSERT_EQ(second.prompts.size(), 1u);
    EXPECT_EQ(second.prompts[0].text, "hello");
    EXPECT_EQ(second.state.offset, static_cast<int64_t>(complete.size() + prompt.size()));
}

TEST(CodexSessionParserTest, AShorterFileIsReadAgainFromItsStart) {
    morrowlake::testing::TemporaryDirectory tree;
    const auto file = sessionFile(tree.path(), "2025/01/02", "b");
    const std::string prompt = responseItem(t0 + 5, "hello");
    write(file, prompt);
    Parser::State cursor = knownSession();
    cursor.offset = 10'000;
    cursor.lastPrompt = Parser::PromptMark{atUnix(t0 + 5), "responseItem", Parser::digest("hello")};

    const Parser::Result result = Parser::parse(file, cursor);
    EXPECT_EQ(result.state.offset, static_cast<int64_t>(prompt.size()));
    EXPECT_EQ(result.state.sessionID, "sess") << "the other cursor fields stay";
    EXPECT_TRUE(result.prompts.empty()) << "the re-read prompt matches the last mark";

    EXPECT_THROW(Parser::parse(tree.path() / "missing.jsonl", Parser::State{}), FileError);
}

TEST(CodexSessionParserTest, EpochAndDigest) {
    EXPECT_EQ(Parser::epoch(json(1'700'000'000.5)), atUnix(1'700'000'000.5));
    EXPECT_EQ(Parser::epoch(json(1'700'000'000'500)), atUnix(1'700'000'000.5)) << "milliseconds";
    EXPECT_EQ(Parser::epoch(json(32'503'680'000.0)), std::nullopt) << "seconds past what an instant holds";
    EXPECT_EQ(Parser::epoch(json(1e300)), std::nullopt);
    EXPECT_EQ(Parser::epoch(json(0)), std::nullopt);
    EXPECT_EQ(Parser::epoch(json("1700000000")), std::nullopt);

    EXPECT_EQ(Parser::digest(""), "cbf29ce484222325");
    EXPECT_EQ(Parser::digest("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(Parser::digest("foobar"), "85944171f73967e8");
}

TEST(CodexSessionParserTest, TheCursorRoundTripsThroughItsStoredForm) {
    Parser::State state;
    state.offset = 4096;
    state.cwd = "/srv/a/b";
    state.sessionID = "s1";
    state.threadSource = "user";
    state.sessionStart = atUnix(978'307'200 + 86'400.25);
    state.openTurnKey = "";
    state.lastPrompt = Parser::PromptMark{atUnix(978'307'200 + 90'000.5), "responseItem", "af63dc4c8601ec8c"};

    const json stored = state;
    EXPECT_EQ(stored.dump(),
              R"({"cwd":"/srv/a/b","lastPrompt":{"digest":"af63dc4c8601ec8c","source":"responseItem","ts":90000.5},)"
              R"("offset":4096,"openTurnKey":"","sessionID":"s1","sessionStart":86400.25,"threadSource":"user"})");
    EXPECT_EQ(stored.get<Parser::State>(), state);
    EXPECT_EQ(json(Parser::State{}).dump(), R"({"offset":0})");
    Parser::State offsetOnly;
    offsetOnly.offset = 7;
    EXPECT_EQ(json::parse(R"({"offset":7})").get<Parser::State>(), offsetOnly);

    for (const char* broken : {R"({"cwd":"/x"})", R"({"offset":"7"})", R"({"offset":1.5})", R"([1])",
                               R"({"offset":1,"lastPrompt":{"ts":1,"source":"userMessage"}})",
                               R"({"offset":1,"sessionStart":"2025"})"}) {
        SCOPED_TRACE(broken);
        EXPECT_ANY_THROW(json::parse(broken).get<Parser::State>());
    }
}

// The payload's time only stands in for a missing line time: when it is bad, the line still
// fills the cursor (a sub-agent session keeps its source, folder and id).
TEST(CodexSessionParserTest, ABadPayloadTimeInSessionMetaIsTreatedAsAbsent) {
    for (const json& bad : {json(nullptr), json("not a time"), json(12), json("2300-01-01T00:00:00Z")}) {
        SCOPED_TRACE(bad.dump());
        const json payload = {{"cwd", "/srv/child"}, {"id", "child-1"}, {"thread_source", "subagent"},
                              {"timestamp", bad}};
        const Parser::Result result =
            parse(line("session_meta", t0, payload) + responseItem(t0 + 1, "do x") + taskStarted(t0 + 2, "t1"));
        EXPECT_EQ(result.malformedLines, 0);
        EXPECT_EQ(result.state.cwd, "/srv/child");
        EXPECT_EQ(result.state.sessionID, "child-1");
        EXPECT_EQ(result.state.threadSource, "subagent");
        EXPECT_EQ(result.state.sessionStart, atUnix(t0)) << "the line's own time";
        EXPECT_TRUE(result.prompts.empty()) << "a sub-agent's prompts are not the user's";
        EXPECT_EQ(result.skippedSubagentPrompts, 1);

        const Parser::Result undated = parse(line("session_meta", std::nullopt, payload));
        EXPECT_EQ(undated.malformedLines, 0);
        EXPECT_EQ(undated.state.sessionID, "child-1");
        EXPECT_EQ(undated.state.sessionStart, std::nullopt);
    }
}

// Times an Instant cannot hold (about 1677-09-21 to 2262-04-11) are refused, and times it can
// hold are compared without overflow, however far apart.
TEST(CodexSessionParserTest, TimesAtTheEdgesOfWhatAnInstantHolds) {
    const auto dated = [](const std::string& timestamp, const json& payload, const std::string& type = "event_msg") {
        return json{{"type", type}, {"timestamp", timestamp}, {"payload", payload}}.dump() + "\n";
    };
    const json started = {{"type", "task_started"}, {"turn_id", "t1"}};
    struct Case {
        const char* name;
        std::string data;
        int64_t malformed, replayed;
        size_t tasks;
    };
    const std::vector<Case> cases = {
        {"1717 in a 2025 session is a replay", dated("1717-06-01T00:00:00Z", started), 0, 1, 0},
        {"1678 in a 2025 session is a replay", dated("1678-01-02T00:00:00Z", started), 0, 1, 0},
        {"2261 is late, not a replay", dated("2261-12-31T00:00:00Z", started), 0, 0, 1},
        {"before 1677-09-21 is refused", dated("1600-01-01T00:00:00Z", started), 1, 0, 0},
        {"the year 0 is refused", dated("0000-01-01T00:00:00Z", started), 1, 0, 0},
        {"after 2262-04-11 is refused", dated("2300-01-01T00:00:00Z", started), 1, 0, 0},
        {"the year 9999 is refused", dated("9999-12-31T23:59:59Z", started), 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parser::Result result = parse(c.data, knownSession());
        EXPECT_EQ(result.malformedLines, c.malformed);
        EXPECT_EQ(result.replayedTurns, c.replayed);
        EXPECT_EQ(result.tasks.size(), c.tasks);
    }

    // Prompts centuries apart are neither the same prompt nor repeats of the last one.
    const json typed = {{"type", "user_message"}, {"message", "old"}};
    const json item = {{"type", "message"},
                       {"role", "user"},
                       {"content", json::array({json{{"type", "input_text"}, {"text", "new"}}})}};
    const std::string data =
        dated("2250-01-01T00:00:00Z", item, "response_item") + dated("1700-01-01T00:00:00Z", typed);
    const Parser::Result both = parse(data, knownSession());
    ASSERT_EQ(both.prompts.size(), 2u);
    EXPECT_EQ(both.prompts[0].text, "old");
    const Parser::Result again = parse(dated("1700-01-01T00:00:01Z", typed), both.state);
    EXPECT_EQ(again.prompts.size(), 1u) << "the mark of 2250 is far from 1700";
}
