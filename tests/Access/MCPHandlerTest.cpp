#include "Access/MCPHandler.hpp"

#include <gtest/gtest.h>

#include "Access/AccessError.hpp"
#include "Access/AccessLogStore.hpp"
#include "Access/AccessSettingsBox.hpp"
#include "Access/MCPTools.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Settings/AccessConsentStore.hpp"
#include "Support/AccessFixtures.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/RecordingLogSink.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;
using testing::AsyncTest;
using testing::ScopedLogRecording;

std::string rpcError(const std::string& id, int code, const std::string& message) {
    return R"({"error":{"code":)" + std::to_string(code) + R"(,"message":)" + JSONValue(message).jsonString() +
           R"(},"id":)" + id + R"(,"jsonrpc":"2.0"})";
}

std::string call(const std::string& tool, const std::string& arguments = "{}", const std::string& id = "1") {
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{"name":")" + tool +
           R"(","arguments":)" + arguments + "}}";
}

class MCPHandlerTest : public ::testing::Test {
protected:
    AsyncTest async;
    AccessFixture fixture;
    std::shared_ptr<AccessSettingsBox> box;
    std::shared_ptr<AccessLogStore> log;
    std::shared_ptr<MCPHandler> handler;

    void SetUp() override {
        storeConsent(AccessFixture::on());
        box = std::make_shared<AccessSettingsBox>(fixture.database);
        log = std::make_shared<AccessLogStore>(*fixture.database, fixture.clock);
        AccessQueries queries(fixture.database, box, fixture.clock, fixture.calendar, RootAvailability::all());
        handler = std::make_shared<MCPHandler>(async.context(), queries, log, "mcp", "1.2.3");
        for (int i = 0; i < 30; ++i) fixture.storeDay({.date = *LocalDay::dayKey(i, "2024-03-01", fixture.calendar)});
    }

    // The stored consent, as the application writes it; the box re-reads it at each call.
    void storeConsent(const ExternalAccessSettings& consent) {
        AccessConsentStore(fixture.database->writer()).save(consent, fixture.clock->now());
    }

    std::optional<std::string> respond(const std::string& message) { return async.run(handler->respond(message)); }
    JSONValue reply(const std::string& message) {
        std::optional<std::string> text = respond(message);
        EXPECT_TRUE(text) << message;
        return text ? JSONValue::parse(*text) : JSONValue();
    }
    // The `result` member of the reply.
    JSONValue resultOf(const std::string& message) {
        JSONValue answer = reply(message);
        const JSONValue* result = answer["result"];
        EXPECT_TRUE(result) << answer.jsonString();
        return result ? *result : JSONValue();
    }
    // The tool result of a tools/call.
    JSONValue toolResult(const std::string& tool, const std::string& arguments = "{}") {
        JSONValue answer = reply(call(tool, arguments));
        const JSONValue* result = answer["result"];
        EXPECT_TRUE(result) << answer.jsonString();
        return result ? *result : JSONValue();
    }
    static std::string errorCode(const JSONValue& result) {
        const JSONValue* structured = result["structuredContent"];
        const JSONValue* error = structured ? (*structured)["error"] : nullptr;
        return error ? error->string("code").value_or("") : "";
    }
    static std::string errorMessage(const JSONValue& result) {
        return (*(*result["structuredContent"])["error"]).string("message").value_or("");
    }
};

TEST_F(MCPHandlerTest, MessagesThatAreNoRequestGetTheTableErrorOrNoReply) {
    const std::string batch = "A request must be a JSON object. Batched requests are not supported.";
    const std::string badID = "`id` must be a string or a number.";
    const std::string needsName = "tools/call needs a tool `name`.";
    struct Case {
        std::string message;
        std::optional<std::string> reply;
    };
    const std::vector<Case> cases = {
        {"", std::nullopt},
        {"   \r", std::nullopt},
        {"\n\t ", std::nullopt},
        {"{", rpcError("null", -32700, "Invalid JSON.")},
        {R"({"id":1,"method":"ping"} x)", rpcError("null", -32700, "Invalid JSON.")},
        {std::string(10'000, '[') + std::string(10'000, ']'), rpcError("null", -32700, "Invalid JSON.")},  // too deep
        {"\xEF\xBF\xBD", rpcError("null", -32700, "Invalid JSON.")},
        {"[]", rpcError("null", -32600, batch)},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", rpcError("null", -32600, batch)},
        {R"("ping")", rpcError("null", -32600, batch)},
        {"42", rpcError("null", -32600, batch)},
        {R"({"id":true})", rpcError("true", -32600, "No method.")},
        {R"({"id":"abc","method":5})", rpcError(R"("abc")", -32600, "No method.")},
        {R"({"id":[1,2]})", rpcError("[1,2]", -32600, "No method.")},
        {R"({"jsonrpc":"2.0"})", rpcError("null", -32600, "No method.")},
        {R"({"id":true,"method":"ping"})", rpcError("null", -32600, badID)},
        {R"({"id":null,"method":"ping"})", rpcError("null", -32600, badID)},
        {R"({"id":[1],"method":"ping"})", rpcError("null", -32600, badID)},
        {R"({"id":{},"method":"notifications/initialized"})", rpcError("null", -32600, badID)},
        {R"({"id":7,"method":"ping"})", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":7.5,"method":"ping"})", R"({"id":7.5,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":"abc","method":"ping","jsonrpc":"1.0"})", R"({"id":"abc","jsonrpc":"2.0","result":{}})"},
        {R"({"method":"notifications/initialized"})", std::nullopt},
        {R"({"id":3,"method":"notifications/initialized"})", R"({"id":3,"jsonrpc":"2.0","result":{}})"},
        {R"({"method":"ping"})", std::nullopt},
        {R"({"method":"no/such"})", std::nullopt},
        {R"({"id":1,"method":"resources/list"})",
         rpcError("1", -32601, "Morrowlake exposes tools only; it has no resources.")},
        {R"({"id":1,"method":"resources/templates/list"})",
         rpcError("1", -32601, "Morrowlake exposes tools only; it has no resources.")},
        {R"({"id":1,"method":"prompts/list"})", rpcError("1", -32601, "Morrowlake exposes tools only; it has no prompts.")},
        {R"({"id":1,"method":"resources/read"})", rpcError("1", -32601, "Unknown method “resources/read”.")},
        {R"({"id":1,"method":"prompts/get"})", rpcError("1", -32601, "Unknown method “prompts/get”.")},
        {R"({"id":1,"method":"Ping"})", rpcError("1", -32601, "Unknown method “Ping”.")},
        {R"({"id":1,"method":"tools/call"})", rpcError("1", -32602, needsName)},
        {R"({"id":1,"method":"tools/call","params":[]})", rpcError("1", -32602, needsName)},
        {R"({"id":1,"method":"tools/call","params":{"name":5}})", rpcError("1", -32602, needsName)},
        {call("nope"), rpcError("1", -32602, "Unknown tool “nope”. Call tools/list for the 13 Morrowlake tools.")},
        {call("MORROWLAKE_LIST_DAYS"),
         rpcError("1", -32602, "Unknown tool “MORROWLAKE_LIST_DAYS”. Call tools/list for the 13 Morrowlake tools.")},
        {call("morrowlake_list_days", "null"), rpcError("1", -32602, "`arguments` must be an object.")},
        {call("morrowlake_list_days", "[]"), rpcError("1", -32602, "`arguments` must be an object.")},
        // A tool call without id is a notification: it runs nothing.
        {R"({"method":"tools/call","params":{"name":"morrowlake_list_days"}})", std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(respond(row.message), row.reply);
    }
    EXPECT_EQ(log->count(), 0);  // refused calls and notifications leave no row
}

TEST_F(MCPHandlerTest, ToolsListIsTheCatalogueAndIgnoresACursor) {
    const JSONValue expected = JSONValue::object({{"id", 2}, {"jsonrpc", "2.0"}, {"result", MCPTools::listJSON()}});
    EXPECT_EQ(reply(R"({"id":2,"method":"tools/list"})"), expected);
    EXPECT_EQ(reply(R"({"id":2,"method":"tools/list","params":{"cursor":"x"}})"), expected);
}

TEST_F(MCPHandlerTest, InitializeNegotiatesTheVersion) {
    struct Case {
        std::string params;
        std::string version;
    };
    for (const Case& row : std::vector<Case>{{R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
                                             {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
                                             {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
                                             {R"({"protocolVersion":"2025-11-25"})", "2025-06-18"},
                                             {R"({"protocolVersion":"1999-01-01"})", "2025-06-18"},
                                             {R"({"protocolVersion":42})", "2025-06-18"},
                                             {R"({})", "2025-06-18"},
                                             {R"([1])", "2025-06-18"}}) {
        SCOPED_TRACE(row.params);
        JSONValue result = resultOf(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":)" + row.params + "}");
        EXPECT_EQ(result.string("protocolVersion"), row.version);
    }
    const JSONValue expected = JSONValue::object({
        {"capabilities", JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}})},
        {"instructions", MCPTools::instructions()},
        {"protocolVersion", "2025-06-18"},
        {"serverInfo", JSONValue::object({{"name", "morrowlake"}, {"title", "Morrowlake"}, {"version", "1.2.3"}})},
    });
    EXPECT_EQ(resultOf(R"({"id":"i","method":"initialize"})"), expected);
}

TEST_F(MCPHandlerTest, WithAccessOffInitializeWarnsAndEveryToolIsRefused) {
    storeConsent(AccessFixture::off());
    EXPECT_EQ(resultOf(R"({"id":1,"method":"initialize","params":{}})").string("instructions"),
              MCPTools::accessOffParagraph() + MCPTools::instructions());

    int64_t calls = 0;
    for (const MCPTool& tool : MCPTools::all()) {
        if (!MCPHandler::dispatches(tool.name)) continue;
        SCOPED_TRACE(tool.name);
        JSONValue result = toolResult(tool.name, R"({"q":"abc","thread_id":"t","date":"2024-03-01"})");
        EXPECT_EQ(result.boolValue("isError"), true);
        EXPECT_EQ(errorCode(result), "access_disabled");
        EXPECT_EQ(errorMessage(result), AccessError::disabled().errorDescription());
        ++calls;
    }
    EXPECT_GE(calls, 6);
    for (const AccessLogEntry& entry : log->recent(100)) EXPECT_EQ(entry.rows, std::nullopt);
    EXPECT_EQ(log->count(), calls);

    storeConsent(AccessFixture::on());  // read afresh at the next message
    EXPECT_EQ(resultOf(R"({"id":1,"method":"initialize"})").string("instructions"), MCPTools::instructions());
    EXPECT_EQ(toolResult("morrowlake_list_days").boolValue("isError"), false);
}

TEST_F(MCPHandlerTest, AToolResultCarriesTheRecordAsTextAndStructuredAndLogsOneRow) {
    JSONValue result = toolResult("morrowlake_list_days", R"({"from":"2024-03-01","to":"2024-03-10"})");
    EXPECT_EQ(result.boolValue("isError"), false);
    const JSONValue& structured = *result["structuredContent"];
    EXPECT_EQ(structured.intValue("schema_version"), 2);
    EXPECT_EQ((*structured["days"]).arrayValue()->size(), 10u);
    const JSONValue::Array& content = *(*result["content"]).arrayValue();
    ASSERT_EQ(content.size(), 1u);
    EXPECT_EQ(content[0].string("type"), "text");
    EXPECT_EQ(content[0].string("text"), structured.jsonString(true));

    const std::vector<AccessLogEntry> rows = log->recent(5);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].client, "mcp");
    EXPECT_EQ(rows[0].action, "morrowlake_list_days");
    EXPECT_EQ(rows[0].detail, "from=2024-03-01 to=2024-03-10");
    EXPECT_EQ(rows[0].rows, 10);

    // Before initialize, and with arguments missing: the tool runs with none.
    EXPECT_EQ(resultOf(R"({"id":9,"method":"tools/call","params":{"name":"morrowlake_list_threads"}})")
                  .boolValue("isError"),
              false);
    EXPECT_EQ(log->recent(1).at(0).detail, std::nullopt);
    EXPECT_EQ(log->recent(1).at(0).rows, 0);
}

TEST_F(MCPHandlerTest, ArgumentsAreCheckedAgainstTheToolsSchemaAndRefusalsAreToolErrors) {
    struct Case {
        std::string tool;
        std::string arguments;
        std::optional<int64_t> rows;  // none: a bad_argument refusal
        std::optional<std::string> detail;
        std::string message = "";
    };
    const std::vector<Case> cases = {
        // An integer is a JSON integer or a number without a fraction, never a text or a
        // fraction read as another value.
        {"morrowlake_list_days", R"({"from":"2024-03-01","to":"2024-03-30","limit":25.0})", 25,
         "from=2024-03-01 limit=25 to=2024-03-30"},
        {"morrowlake_list_days", R"({"from":"2024-03-01","to":"2024-03-30","limit":"25"})", std::nullopt,
         "from=2024-03-01 limit=25 to=2024-03-30", "`limit` must be a whole number, got \"25\"."},
        {"morrowlake_list_days", R"({"from":"2024-03-01","to":"2024-03-30","limit":25.9})", std::nullopt,
         "from=2024-03-01 limit to=2024-03-30", "`limit` must be a whole number, got 25.9."},
        // An empty day is no way to leave a bound out.
        {"morrowlake_places", R"({"from":""})", std::nullopt, "from=", "from must be a date as YYYY-MM-DD, got “”."},
        {"morrowlake_places", R"({"to":""})", std::nullopt, "to=", "to must be a date as YYYY-MM-DD, got “”."},
        // Any other type is refused with the member's name, not read as absent.
        {"morrowlake_list_days", R"({"from":"2024-03-01","to":"2024-03-30","limit":true})", std::nullopt,
         "from=2024-03-01 limit=true to=2024-03-30", "`limit` must be a whole number, got true."},
        {"morrowlake_changes", R"({"limit":"ten"})", std::nullopt, "limit=ten",
         "`limit` must be a whole number, got \"ten\"."},
        {"morrowlake_list_days", R"({"from":20240301})", std::nullopt, "from=20240301",
         "`from` must be text, got 20240301."},
        {"morrowlake_places", R"({"range":7})", std::nullopt, "range=7", "`range` must be text, got 7."},
        {"morrowlake_places", R"({"explain":"yes"})", std::nullopt, "explain=yes",
         "`explain` must be true or false, got \"yes\"."},
        {"morrowlake_day_lanes", R"({"date":20250101})", std::nullopt, "date=20250101",
         "`date` must be text, got 20250101."},
        {"morrowlake_get_thread", R"({"thread_id":5})", std::nullopt, "thread_id=5", "`thread_id` must be text, got 5."},
        {"morrowlake_get_thread", R"({"thread_id":[]})", std::nullopt, "thread_id",
         "`thread_id` must be text, got []."},
        {"morrowlake_search", R"({"q":null})", std::nullopt, "q", "`q` must be text, got null."},
        // A limit outside the schema's bounds is refused, never clamped in silence.
        {"morrowlake_list_days", R"({"limit":0})", std::nullopt, "limit=0", "`limit` must be from 1 to 400, got 0."},
        {"morrowlake_changes", R"({"limit":100000})", std::nullopt, "limit=100000",
         "`limit` must be from 1 to 1000, got 100000."},
        {"morrowlake_list_days", R"({"limit":400})", 24, "limit=400"},
        // A member the schema does not declare.
        {"morrowlake_list_days", R"({"foo":1})", std::nullopt, "foo=1",
         "`foo` is not an argument of morrowlake_list_days; it takes from, limit, to."},
        {"morrowlake_overview", R"({"verbose":true})", std::nullopt, "verbose=true",
         "morrowlake_overview takes no arguments; got `verbose`."},
        // Required members and formats stay the handler's and the query's.
        {"morrowlake_get_thread", R"({})", std::nullopt, std::nullopt, "`thread_id` is required."},
        {"morrowlake_list_days", R"({"from":"2024-3-1x"})", std::nullopt, "from=2024-3-1x",
         "from must be a date as YYYY-MM-DD, got “2024-3-1x”."},
        {"morrowlake_search", R"({"q":"x"})", std::nullopt, "q=x", "q must be at least 2 characters."},
        {"morrowlake_list_weeks", R"({"from":"2024-W99"})", std::nullopt, "from=2024-W99",
         "from must be an ISO week as YYYY-Www, got “2024-W99”."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.tool + " " + row.arguments);
        JSONValue result = toolResult(row.tool, row.arguments);
        EXPECT_EQ(result.boolValue("isError"), !row.rows.has_value());
        if (!row.rows) {
            EXPECT_EQ(errorCode(result), "bad_argument");
            EXPECT_EQ(errorMessage(result), row.message);
        }
        const AccessLogEntry entry = log->recent(1).at(0);
        EXPECT_EQ(entry.action, row.tool);
        EXPECT_EQ(entry.detail, row.detail);
        EXPECT_EQ(entry.rows, row.rows);
    }

    // Every tool with an integer limit refuses a fraction and a text before anything else.
    int limited = 0;
    for (const MCPTool& tool : MCPTools::all()) {
        const JSONValue* properties = tool.inputSchema["properties"];
        const JSONValue* limit = properties ? (*properties)["limit"] : nullptr;
        if (!limit || limit->string("type") != std::optional<std::string>("integer")) continue;
        ++limited;
        for (const auto& [given, shown] : {std::pair{"1.9", "1.9"}, std::pair{R"("3")", R"("3")"}}) {
            SCOPED_TRACE(tool.name + " " + given);
            JSONValue result = toolResult(tool.name, std::string(R"({"limit":)") + given + "}");
            EXPECT_EQ(result.boolValue("isError"), true);
            EXPECT_EQ(errorCode(result), "bad_argument");
            EXPECT_EQ(errorMessage(result), std::string("`limit` must be a whole number, got ") + shown + ".");
        }
    }
    EXPECT_EQ(limited, 8);
}

// A huge value is quoted cut, so the refusal stays small whatever was sent.
TEST_F(MCPHandlerTest, QuotedValuesAreCutToTwoHundredCharacters) {
    const std::string huge(500'000, 'x');
    for (const std::string& arguments :
         {R"({"range":")" + huge + R"("})", R"({"range":[")" + huge + R"("]})", R"({"tree":")" + huge + R"("})"}) {
        JSONValue result = toolResult("morrowlake_places", arguments);
        EXPECT_EQ(errorCode(result), "bad_argument");
        const std::string message = errorMessage(result);
        EXPECT_LT(message.size(), 600u) << message.substr(0, 300);
        EXPECT_NE(message.find(std::string(190, 'x') + "…"), std::string::npos);
        EXPECT_EQ(message.find(std::string(200, 'x')), std::string::npos);
    }
    const std::optional<std::string> reply = respond(call("morrowlake_" + huge));
    ASSERT_TRUE(reply);
    EXPECT_LT(reply->size(), 1000u);
}

TEST_F(MCPHandlerTest, AWithheldScopeIsAToolErrorWithItsCode) {
    storeConsent(AccessFixture::without(AccessScope::rawEvents));
    JSONValue result = toolResult("morrowlake_raw_events");
    EXPECT_EQ(result.boolValue("isError"), true);
    EXPECT_EQ(errorCode(result), "scope_off");
    EXPECT_EQ(errorMessage(result), AccessError::scopeOff(AccessScope::rawEvents).errorDescription());
    EXPECT_EQ(log->recent(1).at(0).rows, std::nullopt);
}

TEST_F(MCPHandlerTest, AFailedReadIsTheFixedInternalResultAndKeepsItsReasonPrivate) {
    fixture.database->write([](Connection& db) { db.execute("DROP TABLE days"); });
    ScopedLogRecording recording;
    JSONValue result = toolResult("morrowlake_list_days");
    EXPECT_EQ(result.boolValue("isError"), true);
    EXPECT_EQ(*result["structuredContent"],
              JSONValue::object({{"error", JSONValue::object({{"code", "internal"},
                                                               {"message", AccessError::internalMessage}})}}));
    EXPECT_EQ(result.jsonString().find("no such table"), std::string::npos);
    const std::vector<std::string> messages = recording.sink->messages(LogLevel::error);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Tool morrowlake_list_days failed: <private>");
    EXPECT_EQ(log->recent(1).at(0).rows, std::nullopt);
}

TEST_F(MCPHandlerTest, ToolsWhoseQueryIsNotBuiltAnswerAsUnknown) {
    for (const MCPTool& tool : MCPTools::all()) {
        if (MCPHandler::dispatches(tool.name)) continue;
        SCOPED_TRACE(tool.name);
        EXPECT_EQ(respond(call(tool.name)),
                  rpcError("1", -32602, "Unknown tool “" + tool.name + "”. Call tools/list for the 13 Morrowlake tools."));
    }
    EXPECT_EQ(log->count(), 0);
}

TEST_F(MCPHandlerTest, RunGivesTheOutcomeWithoutEnvelopeOrLogRow) {
    MCPHandler::ToolOutcome outcome =
        async.run(handler->run("morrowlake_list_days", JSONValue::parse(R"({"from":"2024-03-01","to":"2024-03-03"})")));
    EXPECT_EQ(outcome.rows, 3);
    EXPECT_EQ(outcome.payload.boolValue("isError"), false);
    EXPECT_EQ(outcome.payload["id"], nullptr);

    MCPHandler::ToolOutcome unknown = handler->runNow("morrowlake_nope", JSONValue::Object{});
    EXPECT_EQ(unknown.rows, std::nullopt);
    EXPECT_EQ(errorCode(unknown.payload), "bad_argument");
    EXPECT_EQ(errorMessage(unknown.payload), "Unknown tool “morrowlake_nope”.");
    EXPECT_EQ(log->count(), 0);
}

TEST_F(MCPHandlerTest, WithoutALogToolsStillAnswer) {
    AccessQueries queries(fixture.database, box, fixture.clock, fixture.calendar, RootAvailability::all());
    auto unlogged = std::make_shared<MCPHandler>(async.context(), queries, nullptr, "cli", "development");
    std::optional<std::string> text = async.run(unlogged->respond(call("morrowlake_list_days")));
    ASSERT_TRUE(text);
    const JSONValue answer = JSONValue::parse(*text);
    EXPECT_EQ(answer["result"]->boolValue("isError"), false);
    EXPECT_EQ(text->find('\n'), std::string::npos);  // one compact line
}

TEST(MCPHandlerDescribeTest, TheDetailIsSortedWordsWithStringsCutToForty) {
    struct Case {
        std::string arguments;
        std::optional<std::string> detail;
    };
    const std::string sixty(60, 's');
    for (const Case& row : std::vector<Case>{
             {R"({"from":"2025-03-01","limit":5,"explain":true})", "explain=true from=2025-03-01 limit=5"},
             {R"({})", std::nullopt},
             {R"([1,2])", std::nullopt},
             {R"("text")", std::nullopt},
             {R"({"b":false,"a":-3,"n":null,"o":{},"x":[1],"f":2.5})", "a=-3 b=false f n o x"},
             {R"({"q":")" + sixty + R"("})", "q=" + std::string(40, 's')},
             {R"({"q":"é)" + std::string(39, 'e') + R"(Z"})", "q=é" + std::string(39, 'e')},
         }) {
        SCOPED_TRACE(row.arguments);
        EXPECT_EQ(MCPHandler::describe(JSONValue::parse(row.arguments)), row.detail);
    }
}

}  // namespace
}  // namespace morrowlake
