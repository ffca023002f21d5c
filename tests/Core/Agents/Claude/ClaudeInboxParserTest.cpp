#include "Core/Agents/Claude/ClaudeInboxParser.hpp"

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using HookEventKind = ClaudeHookEvent::Kind;

TEST(ClaudeInboxParserTest, LinesGiveEventsOrCountAsMalformed) {
    struct Case {
        const char* line;
        std::optional<HookEventKind> kind;  // none: malformed
        bool carriesPrompt = false;
    };
    const std::vector<Case> cases = {
        {R"({"ts":1700000000.5,"event":{"hook_event_name":"UserPromptSubmit","prompt":"hi"}})", HookEventKind::userPromptSubmit, true},
        {R"({"ts":"1700000000.5","event":{"hook_event_name":"Stop","prompt":"also a prompt"}})", HookEventKind::stop, true},
        {R"({"ts":1,"event":{"hook_event_name":"Stop"}})", HookEventKind::stop},
        {R"({"ts":1,"event":{"hook_event_name":"StopFailure"}})", HookEventKind::stopFailure},
        {R"({"ts":1,"event":{"hook_event_name":"SessionEnd","reason":"logout"}})", HookEventKind::sessionEnd},
        {R"({"ts":1,"event":{"hook_event_name":"other"}})", HookEventKind::other},
        {R"({"ts":1,"event":{"hook_event_name":"PreToolUse","prompt":"go"}})", HookEventKind::userPromptSubmit, true},
        {R"({"ts":1,"event":{"hook_event_name":"PreToolUse"}})", HookEventKind::other},
        {R"({"ts":1,"event":{"hook_event_name":"userpromptsubmit"}})", HookEventKind::other},
        {R"({"ts":1,"event":{"hook_event_name":""}})", HookEventKind::other},
        {R"({"ts":1,"event":{"prompt":"no name, but a prompt"}})", HookEventKind::userPromptSubmit, true},
        {R"({"ts":1,"event":{"prompt":" \n\t\u00a0\u3000","hook_event_name":"Stop"}})", HookEventKind::stop, false},
        {R"({"ts":1,"event":{"prompt":"grüße\n","hook_event_name":7}})", HookEventKind::userPromptSubmit, true},
        {R"({"ts":1,"event":{"prompt":42,"hook_event_name":"Stop"}})", HookEventKind::stop, false},
        {R"({"ts":1,"extra":[1],"event":{"prompt":"x","unknown":{"a":1}}})", HookEventKind::userPromptSubmit, true},
        // Malformed.
        {"    ", std::nullopt},
        {"not json", std::nullopt},
        {R"([{"ts":1,"event":{"prompt":"x"}}])", std::nullopt},
        {R"({"event":{"prompt":"x"}})", std::nullopt},
        {R"({"ts":"abc","event":{"prompt":"x"}})", std::nullopt},
        {R"({"ts":" 1","event":{"prompt":"x"}})", std::nullopt},
        {R"({"ts":"nan","event":{"prompt":"x"}})", std::nullopt},
        {R"({"ts":"inf","event":{"prompt":"x"}})", std::nullopt},
        {R"({"ts":1e300,"event":{"prompt":"x"}})", std::nullopt},
        {R"({"ts":true,"event":{"prompt":"x"}})", std::nullopt},
        {R"({"ts":1,"event":"UserPromptSubmit"})", std::nullopt},
        {R"({"ts":1,"event":{"prompt":" \n"}})", std::nullopt},
        {R"({"ts":1,"event":{"session_id":"s"}})", std::nullopt},
        {"{\"ts\":1,\"event\":{\"prompt\":\"\xff\"}}", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto result = ClaudeInboxParser::parse(std::string(c.line) + "\n");
        EXPECT_EQ(result.consumedBytes, static_cast<int64_t>(std::string(c.line).size() + 1));
        if (!c.kind) {
            EXPECT_TRUE(result.events.empty());
            EXPECT_EQ(result.malformedLines, 1);
            continue;
        }
        ASSERT_EQ(result.events.size(), 1u);
        EXPECT_EQ(result.malformedLines, 0);
        const ClaudeHookEvent& event = result.events[0];
        EXPECT_EQ(event.kind(), *c.kind);
        EXPECT_EQ(event.carriesPrompt, c.carriesPrompt);
        EXPECT_EQ(event.opensWork(), *c.kind == HookEventKind::userPromptSubmit);
        EXPECT_EQ(event.closesWork(), *c.kind == HookEventKind::stop || *c.kind == HookEventKind::stopFailure ||
                                          *c.kind == HookEventKind::sessionEnd);
        EXPECT_EQ(result.prompts().size(), *c.kind == HookEventKind::userPromptSubmit ? 1u : 0u);
    }
}

TEST(ClaudeInboxParserTest, FieldsAndTimesAreReadAsWritten) {
    const auto result = ClaudeInboxParser::parse(
        R"({"ts":"1700000000.25","event":{"hook_event_name":"UserPromptSubmit","session_id":"s-1","cwd":"/w/p","prompt":"x","reason":"r"}})"
        "\n"
        R"({"ts":1700000000.25,"event":{"hook_event_name":"SessionEnd","session_id":5,"cwd":"/w/p","reason":"exit"}})"
        "\n");
    ASSERT_EQ(result.events.size(), 2u);
    const ClaudeHookEvent& prompt = result.events[0];
    EXPECT_EQ(prompt.ts, result.events[1].ts) << "a decimal string and the same number agree";
    EXPECT_DOUBLE_EQ(unixSecondsExact(prompt.ts), 1700000000.25);
    EXPECT_EQ(prompt.sessionID, "s-1");
    EXPECT_EQ(prompt.cwd, "/w/p");
    EXPECT_EQ(prompt.hookEventName, "UserPromptSubmit");
    EXPECT_EQ(prompt.reason, "r");
    EXPECT_EQ(result.events[1].sessionID, std::nullopt) << "a non-text value counts as absent";
    EXPECT_EQ(result.events[1].reason, "exit");
    EXPECT_EQ(result.prompts(), (std::vector<ClaudePrompt>{{prompt.ts, "s-1", "/w/p", "UserPromptSubmit"}}));
}

TEST(ClaudeInboxParserTest, OnlyCompleteLinesAreConsumed) {
    struct Case {
        std::string input;
        size_t events;
        int64_t consumed;
        int64_t malformed;
    };
    const std::string good = R"({"ts":1,"event":{"hook_event_name":"Stop"}})";
    const std::vector<Case> cases = {
        {"", 0, 0, 0},
        {"\n\n", 0, 2, 0},
        {good + "\n" + good, 1, static_cast<int64_t>(good.size() + 1), 0},
        {good + "\n\nbad\n" + good + "\n{\"ts\":", 2, static_cast<int64_t>(2 * good.size() + 7), 1},
        {good, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const auto result = ClaudeInboxParser::parse(c.input);
        EXPECT_EQ(result.events.size(), c.events);
        EXPECT_EQ(result.consumedBytes, c.consumed);
        EXPECT_EQ(result.malformedLines, c.malformed);
    }
}

TEST(ClaudeInboxParserTest, FileReadResumesAtTheOffsetOrStartsOverPastTheEnd) {
    testing::TemporaryDirectory folder;
    const auto file = folder / "claude.jsonl";
    const std::string first = R"({"ts":1,"event":{"hook_event_name":"Stop"}})" "\n";
    const std::string second = R"({"ts":2,"event":{"hook_event_name":"SessionEnd"}})" "\n";
    testing::writeFile(file, first + second + "{\"partial");
    const int64_t size = static_cast<int64_t>(first.size() + second.size() + 9);

    auto read = ClaudeInboxParser::parse(file, static_cast<int64_t>(first.size()));
    ASSERT_EQ(read.result.events.size(), 1u);
    EXPECT_EQ(read.result.events[0].kind(), HookEventKind::sessionEnd);
    EXPECT_EQ(read.newOffset, static_cast<int64_t>(first.size() + second.size()));
    EXPECT_EQ(read.fileSize, size);

    read = ClaudeInboxParser::parse(file, size + 100);
    EXPECT_EQ(read.result.events.size(), 2u);
    EXPECT_EQ(read.newOffset, static_cast<int64_t>(first.size() + second.size()));

    EXPECT_THROW(ClaudeInboxParser::parse(folder / "missing.jsonl", 0), std::exception);
}

TEST(ClaudeInboxParserTest, KindRawValuesMatchExactly) {
    for (HookEventKind kind : {HookEventKind::userPromptSubmit, HookEventKind::stop, HookEventKind::stopFailure, HookEventKind::sessionEnd, HookEventKind::other}) {
        EXPECT_EQ(ClaudeHookEvent::kindFromRawValue(ClaudeHookEvent::rawValue(kind)), kind);
    }
    EXPECT_EQ(ClaudeHookEvent::kindFromRawValue("Other"), std::nullopt);
    EXPECT_EQ(ClaudeHookEvent::kindFromRawValue("stop"), std::nullopt);
}

}  // namespace
}  // namespace morrowlake
