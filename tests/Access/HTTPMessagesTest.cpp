#include "Access/HTTPMessages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {
namespace {

using Headers = std::map<std::string, std::string>;

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A head of exactly `size` bytes, before its terminator.
std::string headOfSize(size_t size) {
    std::string head = "GET / HTTP/1.1\r\nX-Pad: ";
    head.append(size - head.size(), 'a');
    return head;
}

struct HeadCase {
    const char* name;
    std::string data;
    std::optional<HTTPParseError> error;
    HTTPRequest request{};
    int64_t contentLength = 0;
};

HTTPRequest request(std::string method, std::string target, std::string version, Headers headers) {
    return HTTPRequest(std::move(method), std::move(target), std::move(version), headers);
}

void expectHeads(const std::vector<HeadCase>& cases) {
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error) {
            try {
                HTTPRequest::parseHead(c.data);
                ADD_FAILURE() << "parsed";
            } catch (const HTTPParseError& error) {
                EXPECT_EQ(error, *c.error) << error.what();
            }
            continue;
        }
        const HTTPRequest::Head head = HTTPRequest::parseHead(c.data);
        EXPECT_EQ(head.request, c.request);
        EXPECT_EQ(head.contentLength, c.contentLength);
        EXPECT_EQ(head.bodyOffset, c.data.find("\r\n\r\n") + 4);
    }
}

TEST(HTTPRequestTest, ParseHeadFollowsTheEdgeCases) {
    using E = HTTPParseError;
    const std::string length = "Content-Length is not a number of bytes.";
    const std::string fold = "A header line continues the one before it (obs-fold).";
    const std::string name = "A header name is not an HTTP token.";
    const std::string control = "A header value holds a control character.";
    const std::string bareLF = "A line of the request head ends in a bare LF, not CR LF.";
    const std::string pad8192 = headOfSize(8192);
    const std::string pad8193 = headOfSize(8193);
    const std::vector<HeadCase> cases = {
        {"head of exactly 8192 bytes", pad8192 + "\r\n\r\n", std::nullopt,
         request("GET", "/", "HTTP/1.1", {{"x-pad", pad8192.substr(23)}})},
        {"head of 8193 bytes", pad8193 + "\r\n\r\n", E::headersTooLarge()},
        {"8192 bytes without terminator", pad8192, E::incomplete()},
        {"8193 bytes without terminator", pad8193, E::headersTooLarge()},
        {"nothing yet", "", E::incomplete()},
        {"terminator still missing", "GET / HTTP/1.1\r\nHost: a\r\n", E::incomplete()},
        // Methods are case-sensitive and kept as sent; a version is required.
        {"lower-case method", "get /v1/days HTTP/1.1\r\n\r\n", std::nullopt,
         request("get", "/v1/days", "HTTP/1.1", {})},
        {"two parts", "GET /v1/days\r\n\r\n", E::malformed("Malformed request line.")},
        {"method alone", "GET\r\n\r\n", E::malformed("Malformed request line.")},
        {"only blanks", "   \r\n\r\n", E::malformed("Malformed request line.")},
        {"empty line first", "\r\nGET / HTTP/1.1\r\n\r\n", E::malformed("Empty request line.")},
        {"two spaces", "POST  /mcp HTTP/1.0\r\n\r\n", E::malformed("Malformed request line.")},
        {"four parts", "POST /mcp HTTP/1.0 extra\r\n\r\n", E::malformed("Malformed request line.")},
        {"a method that is not ASCII", "PO\xC5\xBFT /mcp HTTP/1.1\r\n\r\n",
         E::malformed("The method is not an HTTP token.")},
        {"target kept as sent", "GET /a%20b+c?q=1 HTTP/1.1\r\n\r\n", std::nullopt,
         request("GET", "/a%20b+c?q=1", "HTTP/1.1", {})},
        // Content-Length is 1*DIGIT; beyond 64 bits it is beyond every limit.
        {"content-length abc", "GET / HTTP/1.1\r\nContent-Length: abc\r\n\r\n", E::malformed(length)},
        {"content-length -1", "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", E::malformed(length)},
        {"content-length +5", "GET / HTTP/1.1\r\nContent-Length: +5\r\n\r\n", E::malformed(length)},
        {"content-length -0", "GET / HTTP/1.1\r\nContent-Length: -0\r\n\r\n", E::malformed(length)},
        {"content-length with a blank inside", "GET / HTTP/1.1\r\nContent-Length: 5 6\r\n\r\n",
         E::malformed(length)},
        {"content-length empty", "GET / HTTP/1.1\r\nContent-Length: \r\n\r\n", E::malformed(length)},
        {"content-length beyond 64 bits", "GET / HTTP/1.1\r\nContent-Length: 9223372036854775808\r\n\r\n",
         std::nullopt, request("GET", "/", "HTTP/1.1", {{"content-length", "9223372036854775808"}}), INT64_MAX},
        {"content-length 2^70", "GET / HTTP/1.1\r\nContent-Length: 1180591620717411303424\r\n\r\n", std::nullopt,
         request("GET", "/", "HTTP/1.1", {{"content-length", "1180591620717411303424"}}), INT64_MAX},
        {"content-length at the 64-bit limit", "GET / HTTP/1.1\r\nContent-Length: 9223372036854775807\r\n\r\n",
         std::nullopt, request("GET", "/", "HTTP/1.1", {{"content-length", "9223372036854775807"}}), INT64_MAX},
        {"content-length with leading zeros", "GET / HTTP/1.1\r\nContent-Length: 007\r\n\r\n", std::nullopt,
         request("GET", "/", "HTTP/1.1", {{"content-length", "007"}}), 7},
        {"content-length sign alone", "GET / HTTP/1.1\r\nContent-Length: +\r\n\r\n", E::malformed(length)},
        {"transfer-encoding identity beside content-length",
         "POST /mcp HTTP/1.1\r\nContent-Length: 2\r\nTransfer-Encoding: identity\r\n\r\n",
         E::malformed("Transfer-Encoding is not supported; send the body with Content-Length.")},
        {"transfer-encoding empty", "POST /mcp HTTP/1.1\r\nTransfer-Encoding:\r\n\r\n",
         E::malformed("Transfer-Encoding is not supported; send the body with Content-Length.")},
        {"an upper-case name", "GET / HTTP/1.1\r\nHOST: first\r\nX-A: 1\r\nx-a: 2\r\n\r\n", std::nullopt,
         request("GET", "/", "HTTP/1.1", {{"host", "first"}, {"x-a", "1"}})},
        {"colons in the value", "GET / HTTP/1.1\r\nAccept:text/plain:x\r\n\r\n", std::nullopt,
         request("GET", "/", "HTTP/1.1", {{"accept", "text/plain:x"}})},
        {"line without colon", "GET / HTTP/1.1\r\nAccept text\r\n\r\n", E::malformed("Malformed header line.")},
        {"folded line without colon", "GET / HTTP/1.1\r\nX-A: one\r\n two\r\n\r\n", E::malformed(fold)},
        {"folded line with colon", "GET / HTTP/1.1\r\nX-A: one\r\n \tX-B: two\r\n\r\n", E::malformed(fold)},
        {"blank before the colon", "GET / HTTP/1.1\r\nX-B : two\r\n\r\n", E::malformed(name)},
        {"tab before the colon", "GET / HTTP/1.1\r\nX-B\t: two\r\n\r\n", E::malformed(name)},
        {"blank inside a name", "GET / HTTP/1.1\r\nX B: two\r\n\r\n", E::malformed(name)},
        {"NUL in a name", std::string("GET / HTTP/1.1\r\nX\0B: two\r\n\r\n", 28), E::malformed(name)},
        {"a name of other characters", "GET / HTTP/1.1\r\nX(B): two\r\n\r\n", E::malformed(name)},
        {"NUL in a value", std::string("GET / HTTP/1.1\r\nX-B: t\0o\r\n\r\n", 28), E::malformed(control)},
        {"tabs and wide blanks trimmed", "GET / HTTP/1.1\r\nX-A:\t v\xE2\x80\x83\t\r\n\r\n", std::nullopt,
         request("GET", "/", "HTTP/1.1", {{"x-a", "v"}})},
        {"empty name", "GET / HTTP/1.1\r\n: x\r\n\r\n", E::malformed(name)},
        {"a bare CR in a value", "GET / HTTP/1.1\r\nA: b\rE\r\n\r\n", E::malformed("A bare CR in the request head.")},
        // A bare LF ends a line for the search of the head's end, so such a head is refused
        // as soon as its empty line arrives, never left waiting for the time-out.
        {"a bare LF inside", "GET / HTTP/1.1\r\nA: b\nC: d\r\n\r\n", E::malformed(bareLF)},
        {"bare LFs throughout", "GET / HTTP/1.1\nHost: a\n\n", E::malformed(bareLF)},
        {"an empty line of a bare LF", "GET / HTTP/1.1\r\nHost: a\r\n\n", E::malformed(bareLF)},
        {"a TAB in a value is kept", "GET / HTTP/1.1\r\nA: b\tc\r\n\r\n", std::nullopt,
         request("GET", "/", "HTTP/1.1", {{"a", "b\tc"}})},
        {"empty lines between headers skipped", "GET / HTTP/1.1\r\nA: 1\r\n\r\n", std::nullopt,
         request("GET", "/", "HTTP/1.1", {{"a", "1"}})},
        {"head not UTF-8", "GET /\xFF HTTP/1.1\r\n\r\n", E::malformed("The request head is not UTF-8.")},
        {"body bytes need not be UTF-8", "GET / HTTP/1.1\r\n\r\n\xFF\xFE", std::nullopt,
         request("GET", "/", "HTTP/1.1", {})},
    };
    expectHeads(cases);
}

// Heads a proxy and this server could read differently, or that are not HTTP/1.x, are refused
// whole; their look-alikes that are sound still parse.
TEST(HTTPRequestTest, ParseHeadRefusesAmbiguousHeads) {
    using E = HTTPParseError;
    const std::string host = "The Host port is not a number.";
    const std::string hostForm = "The Host header is not a host and port.";
    const std::string version = "Only HTTP/1.0 and HTTP/1.1 are served.";
    const std::vector<HeadCase> cases = {
        {"port not a number", "GET / HTTP/1.1\r\nHost: 127.0.0.1:abc\r\n\r\n", E::malformed(host)},
        {"signed port", "GET / HTTP/1.1\r\nHost: localhost:+8787\r\n\r\n", E::malformed(host)},
        {"port with a blank", "GET / HTTP/1.1\r\nHost: localhost:87 87\r\n\r\n", E::malformed(host)},
        {"bracketed port not a number", "GET / HTTP/1.1\r\nHost: [::1]:x1\r\n\r\n", E::malformed(host)},
        {"numeric port", "GET / HTTP/1.1\r\nHost: 127.0.0.1:8787\r\n\r\n", std::nullopt,
         request("GET", "/", "HTTP/1.1", {{"host", "127.0.0.1:8787"}})},
        {"empty port", "GET / HTTP/1.1\r\nHost: 127.0.0.1:\r\n\r\n", E::malformed(hostForm)},
        {"text after the bracket", "GET / HTTP/1.1\r\nHost: [::1]junk\r\n\r\n", E::malformed(hostForm)},
        {"a host with a path", "GET / HTTP/1.1\r\nHost: localhost/v1\r\n\r\n", E::malformed(hostForm)},
        {"a host with a user", "GET / HTTP/1.1\r\nHost: me@localhost\r\n\r\n", E::malformed(hostForm)},
        {"a port with a path", "GET / HTTP/1.1\r\nHost: localhost:8787/v1\r\n\r\n", E::malformed(host)},
        {"an empty Host", "GET / HTTP/1.1\r\nHost:\r\n\r\n", std::nullopt,
         request("GET", "/", "HTTP/1.1", {{"host", ""}})},
        {"bracketed literal", "GET / HTTP/1.1\r\nHost: [::1]:8787\r\n\r\n", std::nullopt,
         request("GET", "/", "HTTP/1.1", {{"host", "[::1]:8787"}})},
        {"two Host headers", "GET / HTTP/1.1\r\nHost: localhost\r\nHOST: localhost\r\n\r\n",
         E::malformed("Two Host headers.")},
        {"two Host headers, one empty", "GET / HTTP/1.1\r\nHost:\r\nHost: localhost\r\n\r\n",
         E::malformed("Two Host headers.")},
        {"two different lengths", "POST /mcp HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 20\r\n\r\n",
         E::malformed("Two different Content-Length headers.")},
        {"lengths that differ in writing", "POST /mcp HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 02\r\n\r\n",
         E::malformed("Two different Content-Length headers.")},
        {"the same length twice", "POST /mcp HTTP/1.1\r\nContent-Length: 2\r\nContent-Length:  2\r\n\r\n",
         std::nullopt, request("POST", "/mcp", "HTTP/1.1", {{"content-length", "2"}}), 2},
        {"HTTP/9.9", "GET / HTTP/9.9\r\n\r\n", E::malformed(version)},
        {"HTTP/2.0", "GET / HTTP/2.0\r\n\r\n", E::malformed(version)},
        {"another protocol", "GET / SPDY/9\r\n\r\n", E::malformed(version)},
        {"lower-case protocol name", "GET / http/1.1\r\n\r\n", E::malformed(version)},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", std::nullopt, request("GET", "/", "HTTP/1.0", {})},
        {"version before a bad header", "GET / HTTP/3\r\nnope\r\n\r\n", E::malformed(version)},
    };
    expectHeads(cases);
}

TEST(HTTPRequestTest, ParseHeadPointsAtTheBodyAndLeavesItEmpty) {
    const std::string data = "POST /mcp HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}\r\n\r\nmore";
    const std::vector<uint8_t> bytes(data.begin(), data.end());
    const HTTPRequest::Head head = HTTPRequest::parseHead(std::span<const uint8_t>(bytes));
    EXPECT_EQ(head.contentLength, 2);
    EXPECT_EQ(head.bodyOffset, data.find("{}"));
    EXPECT_TRUE(head.request.body.empty());
    EXPECT_EQ(HTTPRequest::maxHeaderBytes, 8192u);
    EXPECT_EQ(HTTPRequest::maxBodyBytes, 65536u);
}

TEST(HTTPRequestTest, MalformedKeepsItsSentenceAndTheOtherKindsSayWhatHappened) {
    EXPECT_STREQ(HTTPParseError::malformed("Empty request line.").what(), "Empty request line.");
    EXPECT_EQ(HTTPParseError::incomplete().kind(), HTTPParseError::Kind::incomplete);
    EXPECT_FALSE(HTTPParseError::incomplete() == HTTPParseError::headersTooLarge());
    EXPECT_FALSE(HTTPParseError::malformed("a") == HTTPParseError::malformed("b"));
    EXPECT_STRNE(HTTPParseError::headersTooLarge().what(), "");
}

TEST(HTTPRequestTest, HeaderLooksUpAnyLetterCase) {
    const HTTPRequest made("GET", "/", "HTTP/1.1", {{"X-Token-Hint", "v"}, {"Host", "127.0.0.1"}});
    EXPECT_EQ(made.headers, (Headers{{"x-token-hint", "v"}, {"host", "127.0.0.1"}}));
    EXPECT_EQ(made.header("HOST"), "127.0.0.1");
    EXPECT_EQ(made.header("x-TOKEN-hint"), "v");
    EXPECT_EQ(made.header("Accept"), std::nullopt);

    const HTTPRequest parsed = HTTPRequest::parseHead("GET / HTTP/1.1\r\nHOST: h\r\n\r\n").request;
    EXPECT_EQ(parsed.header("Host"), "h");
}

TEST(HTTPRequestTest, DecodeReadsPlusAsBlankThenEscapes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a+b%2Bc", "a b+c"},  {"100%", "100%"},     {"%E9", "%E9"},       {"%C3%A9t%C3%A9", "été"},
        {"a%20b", "a b"},      {"%zz+x", "%zz x"},   {"%4", "%4"},         {"%", "%"},
        {"a%2Fb", "a/b"},      {"", ""},             {"%00", std::string(1, '\0')},
        {"%C3%A9+%E9", "%C3%A9 %E9"},  // one bad escape keeps every escape as written
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(HTTPRequest::decode(input), expected) << input;
}

TEST(HTTPRequestTest, PathAndComponentsSplitBeforeDecoding) {
    struct Case {
        std::string target;
        std::string path;
        std::vector<std::string> components;
    };
    const std::vector<Case> cases = {
        {"/v1/days", "/v1/days", {"v1", "days"}},
        {"//v1///days/", "//v1///days/", {"v1", "days"}},
        {"/v1/threads/a%2Fb", "/v1/threads/a%2Fb", {"v1", "threads", "a/b"}},
        {"/v1/threads/ab+cd", "/v1/threads/ab+cd", {"v1", "threads", "ab cd"}},
        {"/v1/threads/ab%20cd", "/v1/threads/ab%20cd", {"v1", "threads", "ab cd"}},
        {"/a%ZZ+b/c", "/a%ZZ+b/c", {"a%ZZ b", "c"}},
        {"/v1/days?x=1?y=2", "/v1/days", {"v1", "days"}},
        {"?x=1", "", {}},
        {"/", "/", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        const HTTPRequest r("GET", c.target);
        EXPECT_EQ(r.path(), c.path) << c.target;
        EXPECT_EQ(r.pathComponents(), c.components) << c.target;
    }
}

TEST(HTTPRequestTest, QueryKeepsTheFirstValueOfEachDecodedKey) {
    const std::vector<std::pair<std::string, Headers>> cases = {
        {"/x?a=1&a=2&&=x&b", {{"a", "1"}, {"b", ""}}},
        {"/x?q=a+b%2Bc", {{"q", "a b+c"}}},
        {"/x?q=100%", {{"q", "100%"}}},
        {"/x?q=%E9", {{"q", "%E9"}}},
        {"/v1/days?x=1?y=2", {{"x", "1?y=2"}}},
        {"/x", {}},
        {"/x?", {}},
        {"/x?K=1&k=2", {{"K", "1"}, {"k", "2"}}},
        {"/x?a%3Db=c=d", {{"a=b", "c=d"}}},
        {"/x?+=1&%20=2", {{" ", "1"}}},
        {"/x?from=2025-03-01&to=2025-03-04&limit=5", {{"from", "2025-03-01"}, {"limit", "5"}, {"to", "2025-03-04"}}},
    };
    for (const auto& [target, expected] : cases) EXPECT_EQ(HTTPRequest("GET", target).query(), expected) << target;
}

TEST(HTTPRequestTest, BearerTokenNeedsTheSchemeAndOneMorePiece) {
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {std::nullopt, std::nullopt},
        {"bearer abc", "abc"},
        {"BEARER abc", "abc"},
        {"Basic abc", std::nullopt},
        {"Bearer", std::nullopt},
        {"Bearer   abc  ", "abc"},
        {"  Bearer abc", "abc"},
        {"Bearer a b", "a b"},
        {"Bearer  ", std::nullopt},     // blanks only after the scheme: one piece
        {"Bearer \t", ""},              // an empty token, which matches nothing
        {"Bearer\tabc", std::nullopt},  // only a blank separates
        {"", std::nullopt},
        {"Bearerabc xyz", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        Headers headers;
        if (value) headers["Authorization"] = *value;
        EXPECT_EQ(HTTPRequest("GET", "/", "HTTP/1.1", headers).bearerToken(), expected) << value.value_or("<none>");
    }
    const HTTPRequest parsed =
        HTTPRequest::parseHead("GET / HTTP/1.1\r\nauthorization:   Bearer   abc  \r\n\r\n").request;
    EXPECT_EQ(parsed.bearerToken(), "abc");
}

const std::string fixedHeaders =
    "Cache-Control: no-store\r\n"
    "Connection: close\r\n";

TEST(HTTPResponseTest, SerializedJSONAnswerHasTheFixedHeadersInNameOrder) {
    const HTTPResponse response = HTTPResponse::json(200, std::string_view("{\n  \"a\" : 1\n}"));
    EXPECT_EQ(text(response.serialized()),
              "HTTP/1.1 200 OK\r\n" + fixedHeaders +
                  "Content-Length: 13\r\n"
                  "Content-Type: application/json; charset=utf-8\r\n"
                  "X-Content-Type-Options: nosniff\r\n"
                  "\r\n"
                  "{\n  \"a\" : 1\n}");
}

TEST(HTTPResponseTest, SerializedUnauthorizedPutsWWWAuthenticateBeforeXContentTypeOptions) {
    const HTTPResponse response = HTTPResponse::error(401, "unauthorized", "Missing or wrong bearer token.",
                                                      {{"WWW-Authenticate", "Bearer realm=\"morrowlake\""}});
    const std::string body =
        "{\n"
        "  \"error\" : {\n"
        "    \"code\" : \"unauthorized\",\n"
        "    \"message\" : \"Missing or wrong bearer token.\"\n"
        "  },\n"
        "  \"schema_version\" : 2\n"
        "}";
    EXPECT_EQ(response.bodyString(), body);
    EXPECT_EQ(text(response.serialized()),
              "HTTP/1.1 401 Unauthorized\r\n" + fixedHeaders + "Content-Length: " + std::to_string(body.size()) +
                  "\r\n"
                  "Content-Type: application/json; charset=utf-8\r\n"
                  "WWW-Authenticate: Bearer realm=\"morrowlake\"\r\n"
                  "X-Content-Type-Options: nosniff\r\n"
                  "\r\n" +
                  body);
}

TEST(HTTPResponseTest, SerializedMethodNotAllowedPutsAllowFirst) {
    const HTTPResponse response =
        HTTPResponse::error(405, "method_not_allowed", "Use POST for /mcp.", {{"Allow", "POST"}});
    const std::string body = response.bodyString();
    EXPECT_EQ(text(response.serialized()),
              "HTTP/1.1 405 Method Not Allowed\r\n"
              "Allow: POST\r\n" +
                  fixedHeaders + "Content-Length: " + std::to_string(body.size()) +
                  "\r\n"
                  "Content-Type: application/json; charset=utf-8\r\n"
                  "X-Content-Type-Options: nosniff\r\n"
                  "\r\n" +
                  body);
}

TEST(HTTPResponseTest, SerializedReplacesAStaleContentLength) {
    HTTPResponse response;
    response.status = 413;
    response.headers = {{"Content-Length", "99999"}, {"X-A", "b"}};
    response.body = {'a', 'b', 'c'};
    EXPECT_EQ(text(response.serialized()),
              "HTTP/1.1 413 Content Too Large\r\n"
              "Content-Length: 3\r\n"
              "X-A: b\r\n"
              "\r\n"
              "abc");
    EXPECT_EQ(response.headers.at("Content-Length"), "99999");  // the value itself is untouched

    const HTTPResponse empty{204, {}, {}};
    EXPECT_EQ(text(empty.serialized()), "HTTP/1.1 204 Status\r\nContent-Length: 0\r\n\r\n");
}

TEST(HTTPResponseTest, ExtraHeadersReplaceOnlyTheSameName) {
    const HTTPResponse response =
        HTTPResponse::json(202, std::string_view(""), {{"Cache-Control", "max-age=5"}, {"connection", "keep-alive"}});
    EXPECT_EQ(response.status, 202);
    EXPECT_EQ(response.headers, (Headers{{"Cache-Control", "max-age=5"},
                                         {"Connection", "close"},
                                         {"Content-Type", "application/json; charset=utf-8"},
                                         {"X-Content-Type-Options", "nosniff"},
                                         {"connection", "keep-alive"}}));
    EXPECT_TRUE(response.body.empty());
}

struct SampleRecord {
    double share = 0.5;
    nlohmann::json json() const {
        AccessJSON::Fields fields;
        fields.set("changes_under", std::string("/home/u/src"));
        fields.set("share", share);
        return std::move(fields).json();
    }
};

TEST(HTTPResponseTest, JSONOfARecordIsItsPrettyAccessJSONOrEmptyObject) {
    const HTTPResponse good = HTTPResponse::json(200, SampleRecord{});
    EXPECT_EQ(good.bodyString(), "{\n  \"changes_under\" : \"/home/u/src\",\n  \"share\" : 0.5\n}");
    EXPECT_EQ(good.headers.at("Content-Type"), "application/json; charset=utf-8");

    // A number that is not finite cannot be written: the body is "{}" and the status stays.
    const HTTPResponse refused = HTTPResponse::json(201, SampleRecord{NAN});
    EXPECT_EQ(refused.status, 201);
    EXPECT_EQ(refused.bodyString(), "{}");
    struct Unwritable {
        nlohmann::json json() const { return nlohmann::json{{"share", NAN}}; }
    };
    const HTTPResponse bad = HTTPResponse::json(201, Unwritable{});
    EXPECT_EQ(bad.status, 201);
    EXPECT_EQ(bad.bodyString(), "{}");
}

TEST(HTTPResponseTest, BodyStringReplacesIllFormedBytes) {
    const HTTPResponse response{200, {}, {'o', 'k', 0xFF, 0xC3}};
    EXPECT_EQ(response.bodyString(), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(HTTPResponseTest, ReasonPhrases) {
    const std::vector<std::pair<int, std::string>> cases = {
        {200, "OK"},
        {202, "Accepted"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {413, "Content Too Large"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {503, "Service Unavailable"},
        {418, "Status"},
        {201, "Status"},
        {0, "Status"},
    };
    for (const auto& [status, phrase] : cases) EXPECT_EQ(HTTPResponse::reason(status), phrase) << status;
}

}  // namespace
}  // namespace morrowlake
