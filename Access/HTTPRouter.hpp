#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "Access/AccessQueries.hpp"
#include "Access/HTTPMessages.hpp"
#include "Access/HTTPRoutes.hpp"

namespace morrowlake {

class AccessLogStore;
class MCPResponding;

// The router of the loopback API. Its table is the one description of the fifteen routes:
// requests are matched against it in order, the handlers dispatch on its operation ids and
// the OpenAPI document is generated from it.
//
// An immutable value: copies may answer at the same time. It checks Host, Origin, the token,
// the route and the method in that order, then runs one access query (or the OpenAPI
// document, or the MCP bridge) and writes one access-log row. Queries and log writes run in
// line, so await `respond` where blocking is allowed: the server runs it on the blocking pool.
class HTTPRouter {
public:
    // An absent or empty token answers every local request 503. `log` may be null: nothing is
    // recorded then.
    HTTPRouter(AccessQueries queries, std::optional<std::string> token, int64_t port,
               std::shared_ptr<AccessLogStore> log);

    const AccessQueries& queries() const { return queries_; }
    const std::optional<std::string>& token() const { return token_; }
    int64_t port() const { return port_; }
    const std::shared_ptr<AccessLogStore>& log() const { return log_; }
    // The same router for another port: the server hands its connections the bound one, so a
    // port chosen by the system still passes the Host check and is the one advertised.
    HTTPRouter withPort(int64_t port) const;

    // One request to its answer; never throws. `handler` serves POST /mcp; null answers 503.
    asio::awaitable<HTTPResponse> respond(HTTPRequest request, std::shared_ptr<MCPResponding> handler) const;
    // The checks before any route: a refusal, or nothing when the request may go on.
    std::optional<HTTPResponse> admit(const HTTPRequest& request) const;

    // A Host header naming 127.0.0.1, localhost or [::1], with no port or the router's port.
    bool hostIsLocal(const std::optional<std::string>& host) const;
    // An Origin whose host is 127.0.0.1, localhost or [::1], whatever the scheme and port.
    static bool originIsLocal(std::string_view origin);

    // The route's work. Never throws: failures become answers through `failure`.
    asio::awaitable<HTTPResponse> dispatch(const HTTPRoute& route, std::map<std::string, std::string> captures,
                                           HTTPRequest request, std::shared_ptr<MCPResponding> handler) const;
    // Records one access-log row for an answered read (when there is a log) and gives the
    // response back unchanged. Blocks on the write; a failed write is only logged.
    HTTPResponse finish(const HTTPRoute& route, const std::map<std::string, std::string>& query,
                        std::optional<int64_t> rows, HTTPResponse response) const;
    // POST /mcp: the body as one JSON-RPC message to the handler.
    asio::awaitable<HTTPResponse> mcp(HTTPRequest request, std::shared_ptr<MCPResponding> handler) const;
    // The answer to a failed query route, with its log row: an AccessError by its case, any
    // other failure 500 "internal" with its reason in the private log.
    HTTPResponse failure(const HTTPRoute& route, const std::exception_ptr& failure) const;

    // `explain`: absent false, empty true, else "1", "true", "yes" or "on" in any case.
    static bool flag(const std::optional<std::string>& value);
    // A signed 64-bit decimal (optional sign, digits only), or nothing.
    static std::optional<int64_t> integer(std::string_view text);
    // The access-log detail of the logged parameters: sorted "name=value" words, values cut to
    // 40 characters; nothing when there are none. A credential-named parameter, or a value
    // holding `token`, is written as "<redacted>".
    static std::optional<std::string> detail(const std::map<std::string, std::string>& logged,
                                             const std::optional<std::string>& token = std::nullopt);
    // Whether the handlers call a query for this operation yet.
    static bool dispatches(std::string_view operationID);

    // Built once on first use (safe from several threads) and never changed.
    static const std::vector<HTTPRoute>& routes();

    // The day-range and page-size parameters several routes share.
    static const HTTPRouteParameter& from();
    static const HTTPRouteParameter& to();
    static const HTTPRouteParameter& limit();

private:
    // A query route end to end, failures mapped.
    HTTPResponse answer(const HTTPRoute& route, const std::map<std::string, std::string>& captures,
                        const HTTPRequest& request) const;
    HTTPResponse openapi(const HTTPRoute& route) const;
    void record(std::string_view action, const std::optional<std::string>& detail, std::optional<int64_t> rows) const;

    AccessQueries queries_;
    std::optional<std::string> token_;
    int64_t port_;
    std::shared_ptr<AccessLogStore> log_;
};

}  // namespace morrowlake
