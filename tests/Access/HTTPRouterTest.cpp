#include "Access/HTTPRouter.hpp"

#include <gtest/gtest.h>

#include "Access/AccessError.hpp"
#include "Access/AccessJSON.hpp"
#include "Access/AccessLogStore.hpp"
#include "Access/AccessSettingsBox.hpp"
#include "Access/MCPHandler.hpp"
#include "Access/OpenAPIDocument.hpp"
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

constexpr int64_t port = 8787;
const std::string token = "tok-3f9a1c2b7d4e5f60718293a4b5c6d7e8f9a0b1c2d3e";
const std::string host = "127.0.0.1:8787";

const std::string badHost =
    "Host must be 127.0.0.1 or localhost (with the port). Morrowlake refuses any other Host header.";
const std::string noToken = "The local HTTP API has no token yet. Turn it on in Morrowlake › Settings › Access.";
const std::string noBearer =
    "Authorization: Bearer <token> is required. The token is in Morrowlake › Settings › Access.";
const std::string wrongBearer = "That token is not this computer's token.";

HTTPRequest request(const std::string& method, const std::string& target, std::map<std::string, std::string> headers,
                    const std::string& body = "") {
    return HTTPRequest(method, target, "HTTP/1.1", headers, std::vector<uint8_t>(body.begin(), body.end()));
}

// A request that passes the gate.
HTTPRequest authorized(const std::string& target, const std::string& method = "GET", const std::string& body = "") {
    return request(method, target, {{"Host", host}, {"Authorization", "Bearer " + token}}, body);
}

std::optional<std::string> errorField(const HTTPResponse& response, std::string_view field) {
    try {
        const JSONValue body = JSONValue::parse(response.bodyString());
        const JSONValue* error = body["error"];
        return error ? error->string(field) : std::nullopt;
    } catch (const JSONParseError&) {
        return std::nullopt;
    }
}

std::optional<std::string> errorCode(const HTTPResponse& response) { return errorField(response, "code"); }
std::optional<std::string> errorMessage(const HTTPResponse& response) { return errorField(response, "message"); }

class HTTPRouterTest : public ::testing::Test {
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
        handler = std::make_shared<MCPHandler>(async.context(), queries(), log, "http", "1.2.3");
        for (int i = 0; i < 30; ++i) fixture.storeDay({.date = *LocalDay::dayKey(i, "2024-03-01", fixture.calendar)});
    }

    AccessQueries queries() const {
        return AccessQueries(fixture.database, box, fixture.clock, fixture.calendar, RootAvailability::all());
    }
    HTTPRouter router(std::optional<std::string> configured = token) const {
        return HTTPRouter(queries(), std::move(configured), port, log);
    }
    void storeConsent(const ExternalAccessSettings& consent) {
        AccessConsentStore(fixture.database->writer()).save(consent, fixture.clock->now());
    }
    HTTPResponse respond(const HTTPRequest& sent, bool withHandler = true) {
        return respondWith(router(), sent, withHandler);
    }
    HTTPResponse respondWith(const HTTPRouter& chosen, const HTTPRequest& sent, bool withHandler = true) {
        std::shared_ptr<MCPResponding> mcp = withHandler ? handler : nullptr;
        return async.run(chosen.respond(sent, mcp));
    }
    void storeThread(const std::string& id, const std::vector<std::string>& days) {
        fixture.database->write([&](Connection& db) {
            db.execute("INSERT INTO threads (id, name, first_active, last_active, status) VALUES (?, ?, ?, ?, ?)",
                       {id, std::string("Router work"), days.front(), days.back(), std::string("active")});
            for (const std::string& day : days) {
                db.execute("INSERT INTO thread_days (thread_id, date, intensity, summary) VALUES (?, ?, 1, ?)",
                           {id, day, "did " + day});
            }
        });
    }
    AccessLogEntry lastRow() const { return log->recent(1).at(0); }
};

TEST_F(HTTPRouterTest, TheGateChecksHostOriginTokenRouteAndMethodInOrderAndLogsNoRefusal) {
    struct Case {
        std::string label;
        HTTPRequest sent;
        std::optional<std::string> configured = token;
        int status = 200;
        std::string code = "";
        std::string message = "";
        std::map<std::string, std::string> extra = {};
    };
    auto withHost = [](std::optional<std::string> value, const std::string& authorization = "Bearer " + token) {
        std::map<std::string, std::string> headers{{"Authorization", authorization}};
        if (value) headers["Host"] = *value;
        return request("GET", "/v1/openapi.json", headers);
    };
    auto withOrigin = [](const std::string& origin) {
        return request("GET", "/v1/openapi.json",
                       {{"Host", host}, {"Origin", origin}, {"Authorization", "Bearer " + token}});
    };
    const std::map<std::string, std::string> challenge{{"WWW-Authenticate", "Bearer realm=\"morrowlake\""}};
    const std::vector<Case> cases = {
        // Host values taken as local, with or without a usable port.
        {"localhost", withHost("localhost")},
        {"LOCALHOST", withHost("LOCALHOST")},
        {"127.0.0.1:P", withHost("127.0.0.1:8787")},
        {"localhost:P", withHost("localhost:8787")},
        {"[::1]:P", withHost("[::1]:8787")},
        {"[::1]", withHost("[::1]")},
        {"empty port", withHost("localhost:")},
        {"text after the bracket", withHost("[::1]x")},
        // Host values refused before the token is looked at.
        {"no Host", withHost(std::nullopt, "Basic x"), token, 403, "bad_host", badHost},
        {"empty Host", withHost(""), token, 403, "bad_host", badHost},
        {"example.com", withHost("example.com"), token, 403, "bad_host", badHost},
        {"192.168.1.2", withHost("192.168.1.2"), token, 403, "bad_host", badHost},
        {"another port", withHost("localhost:1"), token, 403, "bad_host", badHost},
        // The parser refuses these heads; a request made without it is still not let through.
        {"port not numeric", withHost("127.0.0.1:abc"), token, 403, "bad_host", badHost},
        {"signed port", withHost("localhost:+8787"), token, 403, "bad_host", badHost},
        {"::1 without brackets", withHost("::1"), token, 403, "bad_host", badHost},
        {"unclosed bracket", withHost("[::1:8787"), token, 403, "bad_host", badHost},
        {"a name that only starts local", withHost("localhost.example.com"), token, 403, "bad_host", badHost},
        {"bad Host before no token", withHost("example.com"), std::nullopt, 403, "bad_host", badHost},
        // Origin: pages of other sites are refused, local tools pass.
        {"local origin", withOrigin("http://localhost:3000")},
        {"loopback origin", withOrigin("http://127.0.0.1")},
        {"IPv6 origin", withOrigin("https://[::1]:8787")},
        {"remote origin", withOrigin("https://evil.example"), token, 403, "bad_host",
         "Requests from web pages are refused."},
        {"opaque origin", withOrigin("null"), token, 403, "bad_host", "Requests from web pages are refused."},
        {"user info", withOrigin("http://localhost@evil.example"), token, 403, "bad_host",
         "Requests from web pages are refused."},
        {"look-alike", withOrigin("http://localhost.evil.example"), token, 403, "bad_host",
         "Requests from web pages are refused."},
        // No configured token: every local request, whatever it carries.
        {"no token", authorized("/v1/openapi.json"), std::nullopt, 503, "no_token", noToken},
        {"empty token", authorized("/nowhere"), std::string(), 503, "no_token", noToken},
        // Bearer checks.
        {"no Authorization", request("GET", "/v1/openapi.json", {{"Host", host}}), token, 401, "unauthorized",
         noBearer, challenge},
        {"not bearer", withHost(host, "Basic " + token), token, 401, "unauthorized", noBearer, challenge},
        {"bearer without a token", withHost(host, "Bearer"), token, 401, "unauthorized", noBearer, challenge},
        {"lower-case scheme", withHost(host, "bearer " + token)},
        {"wrong token", withHost(host, "Bearer nope"), token, 401, "unauthorized", wrongBearer, challenge},
        {"a prefix", withHost(host, "Bearer " + token.substr(0, 20)), token, 401, "unauthorized", wrongBearer,
         challenge},
        {"one byte more", withHost(host, "Bearer " + token + "x"), token, 401, "unauthorized", wrongBearer,
         challenge},
        // Routes and methods.
        {"unknown path without token", request("GET", "/v1/nope", {{"Host", host}}), token, 401, "unauthorized",
         noBearer, challenge},
        {"unknown path", authorized("/v1/nope"), token, 404, "not_found",
         "No route for /v1/nope. See /v1/openapi.json."},
        {"path as received", authorized("/v1/n%6Fpe?x=1"), token, 404, "not_found",
         "No route for /v1/n%6Fpe. See /v1/openapi.json."},
        {"decoded segments match", authorized("/v1/openapi%2Ejson")},
        {"POST on a GET route", authorized("/v1/overview", "POST"), token, 405, "method_not_allowed",
         "POST is not allowed on /v1/overview; use GET.", {{"Allow", "GET"}}},
        {"lower-case get", request("get", "/v1/overview", {{"Host", host}, {"Authorization", "Bearer " + token}}),
         token, 405, "method_not_allowed", "get is not allowed on /v1/overview; use GET.", {{"Allow", "GET"}}},
        {"GET on /mcp", authorized("/mcp"), token, 405, "method_not_allowed", "GET is not allowed on /mcp; use POST.",
         {{"Allow", "POST"}}},
    };
    int64_t rows = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        const HTTPResponse answer = respondWith(router(row.configured), row.sent);
        EXPECT_EQ(answer.status, row.status);
        EXPECT_EQ(answer.bodyString().find(token), std::string::npos);
        if (row.status == 200) {
            ++rows;
        } else {
            EXPECT_EQ(errorCode(answer), row.code);
            EXPECT_EQ(errorMessage(answer), row.message);
            EXPECT_EQ(answer, HTTPResponse::error(row.status, row.code, row.message, row.extra));
        }
        EXPECT_EQ(log->count(), rows);  // only the answered reads are recorded
    }
}

TEST_F(HTTPRouterTest, QueryRefusalsAnswerByTheirCaseAndLogTheCode) {
    struct Case {
        std::string target;
        ExternalAccessSettings consent;
        int status;
        std::string code;
        std::string message;
        std::string action;
    };
    const std::vector<Case> cases = {
        {"/v1/days?from=2024-13-01", AccessFixture::on(), 400, "bad_argument",
         "from must be a date as YYYY-MM-DD, got “2024-13-01”.", "list_days"},
        {"/v1/events", AccessFixture::without(AccessScope::rawEvents), 403, "scope_off",
         AccessError::scopeOff(AccessScope::rawEvents).errorDescription(), "raw_events"},
        {"/v1/threads/t-missing", AccessFixture::on(), 404, "not_found",
         AccessError::notFound("No thread “t-missing”").errorDescription(), "get_thread"},
        {"/v1/days", AccessFixture::off(), 403, "access_disabled", AccessError::disabled().errorDescription(),
         "list_days"},
        {"/v1/search", AccessFixture::on(), 400, "bad_argument", "q is required: /v1/search?q=…", "search"},
        {"/v1/search?q=", AccessFixture::on(), 400, "bad_argument", "q is required: /v1/search?q=…", "search"},
        {"/v1/search?q=%20", AccessFixture::on(), 400, "bad_argument", "q must be at least 2 characters.", "search"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.target);
        storeConsent(row.consent);
        const HTTPResponse answer = respond(authorized(row.target));
        EXPECT_EQ(answer, HTTPResponse::error(row.status, row.code, row.message));
        const AccessLogEntry entry = lastRow();
        EXPECT_EQ(entry.client, "http");
        EXPECT_EQ(entry.action, row.action);
        EXPECT_EQ(entry.detail, row.code);
        EXPECT_EQ(entry.rows, std::nullopt);
    }
    EXPECT_EQ(log->count(), static_cast<int64_t>(cases.size()));
}

TEST_F(HTTPRouterTest, AnUnexpectedFailureIsInternalWithOnePrivateErrorLine) {
    fixture.database->write([](Connection& db) { db.execute("DROP TABLE days"); });
    ScopedLogRecording recording;
    const HTTPResponse answer = respond(authorized("/v1/days"));
    EXPECT_EQ(answer, HTTPResponse::error(500, "internal", AccessError::internalMessage));
    EXPECT_EQ(answer.bodyString().find("no such table"), std::string::npos);
    EXPECT_EQ(recording.sink->messages(LogLevel::error), std::vector<std::string>{"HTTP list_days failed: <private>"});
    EXPECT_EQ(lastRow().action, "list_days");
    EXPECT_EQ(lastRow().detail, "internal");
    EXPECT_EQ(lastRow().rows, std::nullopt);
}

TEST_F(HTTPRouterTest, HandlersPassTheirInputsAndLogParametersAndRows) {
    storeThread("abcd1234", {"2024-03-02", "2024-03-03", "2024-03-04"});
    const std::string sixty(60, 'n');
    struct Case {
        std::string target;
        std::string action;
        std::optional<std::string> detail;
        std::optional<int64_t> rows;
    };
    const std::vector<Case> cases = {
        {"/v1/days?to=2024-03-09&from=2024-03-02&limit=5", "list_days", "from=2024-03-02 limit=5 to=2024-03-09", 5},
        // An unparsable limit is no limit, and is still logged as sent.
        {"/v1/days?from=2024-03-02&to=2024-03-09&limit=abc", "list_days", "from=2024-03-02 limit=abc to=2024-03-09",
         8},
        {"/v1/days?from=2024-03-02&to=2024-03-09&limit=", "list_days", "from=2024-03-02 limit= to=2024-03-09", 8},
        {"/v1/days?from=2024-03-02&to=2024-03-09&limit=-5", "list_days", "from=2024-03-02 limit=-5 to=2024-03-09", 1},
        {"/v1/days?from=2024-03-02&to=2024-03-09&limit=99999999999999999999", "list_days",
         "from=2024-03-02 limit=99999999999999999999 to=2024-03-09", 8},
        {"/v1/days?from=2024-03-02&from=2024-03-08&to=2024-03-09", "list_days", "from=2024-03-02 to=2024-03-09", 8},
        {"/v1/days?from=2024-03-01&to=2024-03-01&note=" + sixty, "list_days",
         "from=2024-03-01 note=" + sixty.substr(0, 40) + " to=2024-03-01", 1},
        {"/v1/threads?status=active&extra", "list_threads", "extra= status=active", 1},
        {"/v1/threads/abcd1234?limit=2", "get_thread", "id=abcd1234", 2},
        {"/v1/weeks", "list_weeks", std::nullopt, 0},
        {"/v1/events?kind=window", "raw_events", "kind=window", 0},
        {"/v1/search?q=did&from=2024-01-01", "search", "q=did", 3},
        {"/v1/overview?note=hello", "overview", "note=hello", 0},
        {"/v1/places?explain&tree=changes", "places", "explain= tree=changes", 0},
        {"/v1/stats?from=2024-03-01&to=2024-03-02", "stats", "from=2024-03-01 to=2024-03-02", 0},
        {"/v1/changes?limit=abc", "changes", "limit=abc", 0},
        {"/v1/agent-work?tool=claude&limit=-5", "agent_work", "limit=-5 tool=claude", 0},
        // Path routes log their captures, not the query.
        {"/v1/days/2024-04-04?event_limit=10", "get_day", "date=2024-04-04", 0},
        // What could be a credential never reaches the log.
        {"/v1/days?from=2024-03-01&to=2024-03-01&token=abc", "list_days",
         "from=2024-03-01 to=2024-03-01 token=<redacted>", 1},
        {"/v1/days?from=2024-03-01&to=2024-03-01&x=Bearer%20" + token, "list_days",
         "from=2024-03-01 to=2024-03-01 x=<redacted>", 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.target);
        const HTTPResponse answer = respond(authorized(row.target));
        EXPECT_EQ(answer.status, 200) << answer.bodyString();
        const AccessLogEntry entry = lastRow();
        EXPECT_EQ(entry.client, "http");
        EXPECT_EQ(entry.action, row.action);
        EXPECT_EQ(entry.detail, row.detail);
        EXPECT_EQ(entry.rows, row.rows);
    }
    EXPECT_EQ(log->count(), static_cast<int64_t>(cases.size()));

    // A day record without its events list counts no rows.
    storeConsent(AccessFixture::without(AccessScope::rawEvents));
    EXPECT_EQ(respond(authorized("/v1/days/2024-04-04")).status, 200);
    EXPECT_EQ(lastRow().detail, "date=2024-04-04");
    EXPECT_EQ(lastRow().rows, std::nullopt);
}

TEST_F(HTTPRouterTest, ARecordIsItsPrettyAccessJSONWithTheFixedHeaders) {
    const HTTPResponse answer = respond(authorized("/v1/days?from=2024-03-02&to=2024-03-04"));
    const std::string expected = AccessJSON::data(queries().days("2024-03-02", "2024-03-04", std::nullopt), true);
    EXPECT_EQ(answer, HTTPResponse::json(200, std::string_view(expected)));
    EXPECT_EQ(answer.headers.at("Connection"), "close");
}

TEST_F(HTTPRouterTest, TheDocumentIsServedWithAccessOffAndNamesTheRoutersPort) {
    storeConsent(AccessFixture::off());
    box->reloadIfChanged();
    const HTTPRouter moved = router().withPort(40123);
    const HTTPResponse answer =
        respondWith(moved, request("GET", "/v1/openapi.json",
                                   {{"Host", "localhost:40123"}, {"Authorization", "Bearer " + token}}));
    EXPECT_EQ(answer, HTTPResponse::json(200, std::string_view(OpenAPIDocument::make(40123, box->access()).encoded(true))));
    EXPECT_NE(answer.bodyString().find("http://127.0.0.1:40123"), std::string::npos);
    EXPECT_EQ(lastRow().action, "openapi");
    EXPECT_EQ(lastRow().detail, std::nullopt);
    EXPECT_EQ(lastRow().rows, 15);
    // The old port is no longer this router's.
    EXPECT_EQ(respondWith(moved, authorized("/v1/openapi.json")).status, 403);
}

TEST_F(HTTPRouterTest, RoutesWhoseQueryIsNotBuiltAnswerAsUnknown) {
    for (const HTTPRoute& route : HTTPRouter::routes()) {
        if (HTTPRouter::dispatches(route.operationID)) continue;
        SCOPED_TRACE(route.operationID);
        std::string target = route.pattern;
        if (const size_t brace = target.find('{'); brace != std::string::npos) {
            target.replace(brace, target.find('}') - brace + 1, "2024-03-02");
        }
        EXPECT_EQ(respond(authorized(target)),
                  HTTPResponse::error(404, "not_found", "No route for " + target + ". See /v1/openapi.json."));
    }
    EXPECT_EQ(log->count(), 0);
}

TEST_F(HTTPRouterTest, TheMCPBridgeRelaysTheBodyAndLogsWhatTheHandlerDoesNot) {
    // No handler: 503 whatever the body.
    for (const char* body : {"", R"({"jsonrpc":"2.0","id":1,"method":"ping"})"}) {
        EXPECT_EQ(respond(authorized("/mcp", "POST", body), false),
                  HTTPResponse::error(503, "no_handler", "The MCP endpoint is not wired up on this server."));
    }
    EXPECT_EQ(respond(authorized("/mcp", "POST")),
              HTTPResponse::error(400, "bad_argument", "POST /mcp needs a JSON-RPC request as the body."));
    EXPECT_EQ(log->count(), 0);

    // A notification: 202, nothing but Connection: close, no row.
    const HTTPResponse accepted =
        respond(authorized("/mcp", "POST", R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
    EXPECT_EQ(accepted.status, 202);
    EXPECT_EQ(accepted.headers, (std::map<std::string, std::string>{{"Connection", "close"}}));
    EXPECT_TRUE(accepted.body.empty());
    EXPECT_EQ(log->count(), 0);

    struct Case {
        std::string body;
        int status;
        std::string reply;
        std::optional<std::string> detail;
    };
    const std::vector<Case> cases = {
        {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", 200, R"({"id":1,"jsonrpc":"2.0","result":{}})", "ping"},
        {R"({"jsonrpc":"2.0","id":"a","method":"resources/list"})", 200,
         R"({"error":{"code":-32601,"message":"Morrowlake exposes tools only; it has no resources."},"id":"a","jsonrpc":"2.0"})",
         "resources/list"},
        // Replies that cannot name a request go with 400.
        {"not json", 400, R"({"error":{"code":-32700,"message":"Invalid JSON."},"id":null,"jsonrpc":"2.0"})",
         std::nullopt},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", 400,
         R"({"error":{"code":-32600,"message":"A request must be a JSON object. Batched requests are not supported."},"id":null,"jsonrpc":"2.0"})",
         std::nullopt},
        {"{\"id\":7,\"method\":\"ping\",\"x\":\"\xFF\"}", 200, R"({"id":7,"jsonrpc":"2.0","result":{}})", "ping"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.body);
        const int64_t before = log->count();
        EXPECT_EQ(respond(authorized("/mcp", "POST", row.body)), HTTPResponse::json(row.status, row.reply));
        ASSERT_EQ(log->count(), before + 1);
        EXPECT_EQ(lastRow().client, "http");
        EXPECT_EQ(lastRow().action, "mcp");
        EXPECT_EQ(lastRow().detail, row.detail);
        EXPECT_EQ(lastRow().rows, std::nullopt);
    }

    // A tool call: the handler writes its own row, the bridge none.
    const int64_t before = log->count();
    const HTTPResponse called = respond(authorized(
        "/mcp", "POST",
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"morrowlake_list_days","arguments":{"from":"2024-03-01","to":"2024-03-04"}}})"));
    EXPECT_EQ(called.status, 200);
    const JSONValue reply = JSONValue::parse(called.bodyString());
    EXPECT_EQ(reply["result"]->boolValue("isError"), false);
    ASSERT_EQ(log->count(), before + 1);
    EXPECT_EQ(lastRow().client, "http");
    EXPECT_EQ(lastRow().action, "morrowlake_list_days");
    EXPECT_EQ(lastRow().rows, 4);
}

TEST_F(HTTPRouterTest, WithoutALogEveryRouteStillAnswers) {
    const HTTPRouter unlogged(queries(), token, port, nullptr);
    EXPECT_EQ(respondWith(unlogged, authorized("/v1/days")).status, 200);
    EXPECT_EQ(respondWith(unlogged, authorized("/v1/days?from=x")).status, 400);
    EXPECT_EQ(respondWith(unlogged, authorized("/mcp", "POST", R"({"id":1,"method":"ping"})")).status, 200);
    EXPECT_EQ(log->count(), 0);
}

TEST(HTTPRouterInputsTest, FlagsIntegersAndTheLogDetail) {
    const std::vector<std::pair<std::optional<std::string>, bool>> flags = {
        {std::nullopt, false}, {"", true}, {"1", true}, {"true", true}, {"YES", true}, {"On", true},
        {"0", false}, {"no", false}, {"maybe", false}, {"off", false}, {" true", false},
    };
    for (const auto& [value, expected] : flags) EXPECT_EQ(HTTPRouter::flag(value), expected) << value.value_or("-");

    const std::vector<std::pair<std::string, std::optional<int64_t>>> integers = {
        {"5", 5}, {"+5", 5}, {"-5", -5}, {"007", 7}, {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", std::nullopt}, {"", std::nullopt},
        {"+", std::nullopt}, {"-", std::nullopt}, {"1.5", std::nullopt}, {" 5", std::nullopt}, {"5x", std::nullopt},
        {"+-5", std::nullopt}, {"٣", std::nullopt},
    };
    for (const auto& [text, expected] : integers) EXPECT_EQ(HTTPRouter::integer(text), expected) << text;

    EXPECT_EQ(HTTPRouter::detail({}), std::nullopt);
    EXPECT_EQ(HTTPRouter::detail({{"b", "2"}, {"a", ""}, {"B", "x"}}), "B=x a= b=2");
    // Cut to forty whole characters; the name is never cut.
    const std::string flags40 = std::string(39, 'a') + "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" + "tail";
    EXPECT_EQ(HTTPRouter::detail({{std::string(50, 'n'), flags40}}),
              std::string(50, 'n') + "=" + std::string(39, 'a') + "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    EXPECT_EQ(HTTPRouter::detail({{"password", "x"}, {"q", "has secret-123 in it"}}, std::string("secret-123")),
              "password=<redacted> q=<redacted>");
    EXPECT_EQ(HTTPRouter::detail({{"q", "anything"}}, std::string()), "q=anything");
}

TEST(HTTPRouterInputsTest, OriginsAreLocalByTheirHostAlone) {
    const std::vector<std::pair<std::string, bool>> origins = {
        {"http://localhost", true},        {"http://LOCALHOST:5173", true},   {"https://127.0.0.1:8787", true},
        {"http://[::1]:1", true},          {"vscode-webview://localhost", true}, {"http://127.0.0.2", false},
        {"null", false},                   {"", false},                        {"localhost", false},
        {"http://evil.example", false},    {"http://localhost@evil.example", false},
        {"http://evil.example/localhost", false}, {"http://[::1", false},   {"http://::1", false},
    };
    for (const auto& [origin, local] : origins) EXPECT_EQ(HTTPRouter::originIsLocal(origin), local) << origin;
}

}  // namespace
}  // namespace morrowlake
