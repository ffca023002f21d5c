#include "Access/HTTPRouter.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "Access/AccessError.hpp"
#include "Access/AccessLogStore.hpp"
#include "Access/MCPHandler.hpp"
#include "Access/OpenAPIDocument.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Settings/ExternalAccess.hpp"
#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake {
namespace {

constexpr const char* client = "http";
// Query values in the log detail are cut to this many characters.
constexpr int64_t detailValueLength = 40;
constexpr const char* redacted = "<redacted>";

const std::map<std::string, std::string> bearerChallenge = {{"WWW-Authenticate", "Bearer realm=\"morrowlake\""}};

std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool isLocalName(std::string_view name) {
    const std::string lower = asciiLowercased(name);
    return lower == "127.0.0.1" || lower == "localhost" || lower == "::1";
}

// Parameter names that carry a credential are never written to the access log.
bool isCredentialName(std::string_view name) {
    static constexpr std::array<std::string_view, 7> names = {
        "token", "access_token", "api_key", "apikey", "password", "secret", "authorization",
    };
    const std::string lower = asciiLowercased(name);
    return std::find(names.begin(), names.end(), lower) != names.end();
}

HTTPResponse notFound(const HTTPRequest& request) {
    return HTTPResponse::error(404, "not_found", "No route for " + request.path() + ". See /v1/openapi.json.");
}

// What a query route read and answered.
struct Answered {
    HTTPResponse response;
    std::optional<int64_t> rows;
    std::map<std::string, std::string> logged;
};

// The inputs of one query route: the decoded query map and the path captures.
struct Inputs {
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> captures;

    std::optional<std::string> text(const std::string& name) const {
        auto found = query.find(name);
        if (found == query.end()) return std::nullopt;
        return found->second;
    }
    std::optional<int64_t> integer(const std::string& name) const {
        std::optional<std::string> value = text(name);
        return value ? HTTPRouter::integer(*value) : std::nullopt;
    }
    // An unparsable limit is no limit: the query's default applies.
    std::optional<int64_t> limit() const { return integer("limit"); }
    std::string capture(const std::string& name) const {
        auto found = captures.find(name);
        return found == captures.end() ? std::string() : found->second;
    }
};

template <class Record>
Answered answered(const Record& record, size_t rows, std::map<std::string, std::string> logged) {
    return Answered{HTTPResponse::json(200, record), static_cast<int64_t>(rows), std::move(logged)};
}

// The rows of every place tree of the answer, added up.
size_t treeRows(const std::vector<AccessPlaceTree>& trees) {
    size_t total = 0;
    for (const AccessPlaceTree& tree : trees) total += tree.rows.size();
    return total;
}

using Handler = Answered (*)(const AccessQueries&, const Inputs&);

struct QueryRoute {
    std::string_view operationID;
    Handler call;
};

// Text inputs pass through exactly as they arrived; every check but `q` is the query's.
const std::array<QueryRoute, 13>& queryRoutes() {
    static const std::array<QueryRoute, 13> table = {{
        {"overview",
         [](const AccessQueries& q, const Inputs& in) {
             AccessOverview answer = q.overview();
             return answered(answer, answer.examplePlaces.size(), in.query);
         }},
        {"places",
         [](const AccessQueries& q, const Inputs& in) {
             AccessPlacesResponse answer = q.places(in.text("range"), in.text("date"), in.text("from"), in.text("to"),
                                                    in.text("tree"), HTTPRouter::flag(in.text("explain")));
             return answered(answer, treeRows(answer.trees), in.query);
         }},
        {"day_lanes",
         [](const AccessQueries& q, const Inputs& in) {
             AccessDayLanes answer = q.dayLanes(in.capture("date"));
             return answered(answer, treeRows(answer.trees), in.captures);
         }},
        {"changes",
         [](const AccessQueries& q, const Inputs& in) {
             AccessChangesResponse answer =
                 q.changes(in.text("from"), in.text("to"), in.text("under"), in.limit(), in.text("cursor"));
             return answered(answer, answer.rows.size(), in.query);
         }},
        {"agent_work",
         [](const AccessQueries& q, const Inputs& in) {
             AccessAgentWorkResponse answer =
                 q.agentWork(in.text("from"), in.text("to"), in.text("tool"), in.limit(), in.text("cursor"));
             return answered(answer, answer.intervals.size(), in.query);
         }},
        {"list_days",
         [](const AccessQueries& q, const Inputs& in) {
             AccessDaysResponse answer = q.days(in.text("from"), in.text("to"), in.limit());
             return answered(answer, answer.days.size(), in.query);
         }},
        {"get_day",
         [](const AccessQueries& q, const Inputs& in) {
             AccessDayDetail answer = q.day(in.capture("date"), in.integer("event_limit"));
             Answered result = answered(answer, 0, in.captures);
             // No events list (outside the raw window or scope): no count either.
             result.rows = answer.events ? std::optional<int64_t>(static_cast<int64_t>(answer.events->size()))
                                         : std::nullopt;
             return result;
         }},
        {"list_threads",
         [](const AccessQueries& q, const Inputs& in) {
             AccessThreadsResponse answer = q.threads(in.text("status"), in.limit());
             return answered(answer, answer.threads.size(), in.query);
         }},
        {"get_thread",
         [](const AccessQueries& q, const Inputs& in) {
             AccessThreadDetail answer = q.thread(in.capture("id"), in.limit());
             return answered(answer, answer.timeline.size(), in.captures);
         }},
        {"list_weeks",
         [](const AccessQueries& q, const Inputs& in) {
             AccessWeeksResponse answer = q.weeks(in.text("from"), in.text("to"), in.limit());
             return answered(answer, answer.weeks.size(), in.query);
         }},
        {"stats",
         [](const AccessQueries& q, const Inputs& in) {
             AccessStatsResponse answer = q.stats(in.text("from"), in.text("to"));
             return answered(answer, answer.days.size(), in.query);
         }},
        {"raw_events",
         [](const AccessQueries& q, const Inputs& in) {
             AccessEventsResponse answer = q.events(in.text("kind"), in.text("source"), in.text("from"), in.text("to"),
                                                    in.limit(), in.text("cursor"));
             return answered(answer, answer.events.size(), in.query);
         }},
        {"search",
         [](const AccessQueries& q, const Inputs& in) {
             const std::optional<std::string> text = in.text("q");
             if (!text || text->empty()) throw AccessError::badArgument("q is required: /v1/search?q=…");
             AccessSearchResponse answer = q.search(*text, in.text("from"), in.text("to"), in.limit());
             return answered(answer, answer.results.size(), {{"q", *text}});
         }},
    }};
    return table;
}

const QueryRoute* queryRoute(std::string_view operationID) {
    for (const QueryRoute& candidate : queryRoutes()) {
        if (candidate.operationID == operationID) return &candidate;
    }
    return nullptr;
}

// Over HTTP a reply that could not be tied to a request (its error's id is null: bad JSON,
// a batch, a bad id) goes with 400; every other reply, JSON-RPC errors included, with 200.
int replyStatus(std::string_view reply) {
    try {
        const JSONValue value = JSONValue::parse(reply);
        const JSONValue* id = value["id"];
        if (value["error"] && (!id || id->isNull())) return 400;
    } catch (const JSONParseError&) {
    }
    return 200;
}

std::optional<std::string> rpcMethod(std::string_view message) {
    try {
        return JSONValue::parse(message).string("method");
    } catch (const JSONParseError&) {
        return std::nullopt;
    }
}

struct Selection {
    std::optional<HTTPResponse> refusal;
    const HTTPRoute* route = nullptr;
    std::map<std::string, std::string> captures;

    static Selection refused(HTTPResponse response) { return Selection{std::move(response), nullptr, {}}; }
};

// Steps 5 to 7 of the gate: the first route of the path whose method fits, else 404 or 405.
Selection select(const HTTPRequest& request) {
    const std::vector<std::string> segments = request.pathComponents();
    std::vector<std::pair<const HTTPRoute*, std::map<std::string, std::string>>> matching;
    for (const HTTPRoute& route : HTTPRouter::routes()) {
        if (auto captures = route.match(segments)) matching.emplace_back(&route, std::move(*captures));
    }
    if (matching.empty()) return Selection::refused(notFound(request));
    for (auto& [route, captures] : matching) {
        if (route->method == request.method) return Selection{std::nullopt, route, std::move(captures)};
    }
    std::string allowed;
    for (const auto& [route, captures] : matching) {
        if (!allowed.empty()) allowed += ", ";
        allowed += route->method;
    }
    const std::string message =
        request.method + " is not allowed on " + request.path() + "; use " + allowed + ".";
    return Selection::refused(HTTPResponse::error(405, "method_not_allowed", message, {{"Allow", allowed}}));
}

void logInternalFailure(const std::string& operationID, const std::exception_ptr& failure) {
    Log::access().failure("HTTP %{public}s failed: %{private}s", {operationID}, failure);
}

}  // namespace

HTTPRouter::HTTPRouter(AccessQueries queries, std::optional<std::string> token, int64_t port,
                       std::shared_ptr<AccessLogStore> log)
    : queries_(std::move(queries)), token_(std::move(token)), port_(port), log_(std::move(log)) {}

HTTPRouter HTTPRouter::withPort(int64_t port) const {
    HTTPRouter copy = *this;
    copy.port_ = port;
    return copy;
}

asio::awaitable<HTTPResponse> HTTPRouter::respond(HTTPRequest request, std::shared_ptr<MCPResponding> handler) const {
    if (std::optional<HTTPResponse> refusal = admit(request)) co_return std::move(*refusal);
    Selection selection = select(request);
    if (selection.refusal) co_return std::move(*selection.refusal);
    co_return co_await dispatch(*selection.route, std::move(selection.captures), std::move(request),
                                std::move(handler));
}

std::optional<HTTPResponse> HTTPRouter::admit(const HTTPRequest& request) const {
    if (!hostIsLocal(request.header("host"))) {
        return HTTPResponse::error(
            403, "bad_host",
            "Host must be 127.0.0.1 or localhost (with the port). Morrowlake refuses any other Host header.");
    }
    // A page in a browser may reach a loopback port; only its Origin tells it apart.
    if (std::optional<std::string> origin = request.header("origin"); origin && !originIsLocal(*origin)) {
        return HTTPResponse::error(403, "bad_host", "Requests from web pages are refused.");
    }
    if (!token_ || token_->empty()) {
        return HTTPResponse::error(
            503, "no_token", "The local HTTP API has no token yet. Turn it on in Morrowlake › Settings › Access.");
    }
    const std::optional<std::string> presented = request.bearerToken();
    if (!presented) {
        return HTTPResponse::error(
            401, "unauthorized",
            "Authorization: Bearer <token> is required. The token is in Morrowlake › Settings › Access.",
            bearerChallenge);
    }
    if (!ExternalAccess::constantTimeEquals(*presented, *token_)) {
        return HTTPResponse::error(401, "unauthorized", "That token is not this computer's token.", bearerChallenge);
    }
    return std::nullopt;
}

bool HTTPRouter::hostIsLocal(const std::optional<std::string>& host) const {
    if (!host || host->empty()) return false;
    const std::optional<HTTPHost> parts = HTTPHost::split(*host);
    if (!parts || !isLocalName(parts->name)) return false;
    // An empty port counts as none; any other must be this one, in plain digits.
    if (!parts->port || parts->port->empty()) return true;
    return parts->portIsDigits() && integer(*parts->port) == port_;
}

bool HTTPRouter::originIsLocal(std::string_view origin) {
    const size_t scheme = origin.find("://");
    if (scheme == std::string_view::npos) return false;  // "null" and other opaque origins
    std::string_view authority = origin.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
    } else if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
    }
    const std::string lower = asciiLowercased(host);
    return lower == "127.0.0.1" || lower == "localhost" || lower == "[::1]";
}

asio::awaitable<HTTPResponse> HTTPRouter::dispatch(const HTTPRoute& route, std::map<std::string, std::string> captures,
                                                   HTTPRequest request,
                                                   std::shared_ptr<MCPResponding> handler) const {
    if (route.operationID == "mcp") co_return co_await mcp(std::move(request), std::move(handler));
    if (route.operationID == "openapi") co_return openapi(route);
    co_return answer(route, captures, request);
}

HTTPResponse HTTPRouter::answer(const HTTPRoute& route, const std::map<std::string, std::string>& captures,
                                const HTTPRequest& request) const {
    const QueryRoute* found = queryRoute(route.operationID);
    if (!found || !found->call) return notFound(request);
    const Inputs inputs{request.query(), captures};
    try {
        Answered result = found->call(queries_, inputs);
        return finish(route, result.logged, result.rows, std::move(result.response));
    } catch (...) {
        return failure(route, std::current_exception());
    }
}

HTTPResponse HTTPRouter::openapi(const HTTPRoute& route) const {
    // The consent as held now: the document describes, it does not read.
    const JSONValue document = OpenAPIDocument::make(static_cast<int>(port_), queries_.settings()->access());
    HTTPResponse response = HTTPResponse::json(200, std::string_view(document.encoded(true)));
    return finish(route, {}, static_cast<int64_t>(routes().size()), std::move(response));
}

HTTPResponse HTTPRouter::failure(const HTTPRoute& route, const std::exception_ptr& failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const AccessError& error) {
        record(route.operationID, std::string(error.code()), std::nullopt);
        return HTTPResponse::error(error.httpStatus(), error.code(), error.errorDescription());
    } catch (...) {
    }
    logInternalFailure(route.operationID, failure);
    record(route.operationID, std::string("internal"), std::nullopt);
    return HTTPResponse::error(500, "internal", AccessError::internalMessage);
}

HTTPResponse HTTPRouter::finish(const HTTPRoute& route, const std::map<std::string, std::string>& query,
                                std::optional<int64_t> rows, HTTPResponse response) const {
    record(route.operationID, detail(query, token_), rows);
    return response;
}

asio::awaitable<HTTPResponse> HTTPRouter::mcp(HTTPRequest request, std::shared_ptr<MCPResponding> handler) const {
    if (!handler) {
        co_return HTTPResponse::error(503, "no_handler", "The MCP endpoint is not wired up on this server.");
    }
    if (request.body.empty()) {
        co_return HTTPResponse::error(400, "bad_argument", "POST /mcp needs a JSON-RPC request as the body.");
    }
    // The whole body is one message, whatever its content type.
    std::string message = platform::text::validUTF8(
        std::string_view(reinterpret_cast<const char*>(request.body.data()), request.body.size()));
    std::optional<std::string> reply = co_await handler->respond(message);
    if (!reply) {
        HTTPResponse accepted;
        accepted.status = 202;
        accepted.headers = {{"Connection", "close"}};
        co_return accepted;
    }
    // tools/call rows are the handler's own.
    const std::optional<std::string> method = rpcMethod(message);
    if (method != "tools/call") record("mcp", method, std::nullopt);
    co_return HTTPResponse::json(replyStatus(*reply), std::string_view(*reply));
}

void HTTPRouter::record(std::string_view action, const std::optional<std::string>& detail,
                        std::optional<int64_t> rows) const {
    if (log_) log_->record(client, action, detail, rows);
}

bool HTTPRouter::flag(const std::optional<std::string>& value) {
    if (!value) return false;
    if (value->empty()) return true;
    const std::string lower = asciiLowercased(*value);
    return lower == "1" || lower == "true" || lower == "yes" || lower == "on";
}

std::optional<int64_t> HTTPRouter::integer(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // from_chars takes a leading "-" but not "+".
    const std::string_view number = text.front() == '+' ? text.substr(1) : text;
    int64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

std::optional<std::string> HTTPRouter::detail(const std::map<std::string, std::string>& logged,
                                              const std::optional<std::string>& token) {
    std::string result;
    // std::map walks its names in ascending byte order.
    for (const auto& [name, value] : logged) {
        if (!result.empty()) result += ' ';
        const bool secret = isCredentialName(name) ||
                            (token && !token->empty() && value.find(*token) != std::string::npos);
        result += name + "=" + (secret ? std::string(redacted) : Trim::clamp(value, detailValueLength));
    }
    if (result.empty()) return std::nullopt;
    return result;
}

bool HTTPRouter::dispatches(std::string_view operationID) {
    if (operationID == "mcp" || operationID == "openapi") return true;
    const QueryRoute* found = queryRoute(operationID);
    return found && found->call;
}

}  // namespace morrowlake
