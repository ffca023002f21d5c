#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <asio/awaitable.hpp>

#include "Access/AccessQueries.hpp"
#include "Access/JSONValue.hpp"
#include "Core/Concurrency/Actor.hpp"

namespace morrowlake {

class AccessError;
class AccessLogStore;

// What a transport holds a handler by: one message text in, at most one reply text out (none
// for a notification or blank input). Never throws.
class MCPResponding {
public:
    virtual ~MCPResponding() = default;
    virtual asio::awaitable<std::optional<std::string>> respond(std::string message) = 0;
};

// The Model Context Protocol over JSON-RPC 2.0: version negotiation, the tool catalogue and
// the thirteen read-only tools through the access queries, one access-log row per tool call.
// Stateless between messages; make it with std::make_shared. The steps of one message run on
// the actor's strand; queries and log writes run on the blocking pool, so other messages go
// on meanwhile and replies may complete in any order.
class MCPHandler final : public Actor, public MCPResponding, public std::enable_shared_from_this<MCPHandler> {
public:
    static constexpr std::array<std::string_view, 3> supportedProtocolVersions = {"2025-06-18", "2025-03-26",
                                                                                   "2024-11-05"};
    static constexpr std::string_view latestProtocolVersion = "2025-06-18";

    // One tool's answer: the complete tool result, and the row count for the log (absent when
    // the tool failed).
    struct ToolOutcome {
        JSONValue payload;
        std::optional<int64_t> rows;
    };

    // `log` may be null: nothing is logged then.
    MCPHandler(ActorContext context, AccessQueries queries, std::shared_ptr<AccessLogStore> log,
               std::string clientLabel, std::string serverVersion);

    // The reply is one compact JSON line.
    asio::awaitable<std::optional<std::string>> respond(std::string message) override;
    // One tool by its full name, without envelope or log row; safe from any task.
    asio::awaitable<ToolOutcome> run(std::string tool, JSONValue arguments);
    // The same as one blocking call (the command-line tool's `access query`).
    ToolOutcome runNow(std::string_view tool, const JSONValue& arguments) const;

    const std::string& clientLabel() const { return clientLabel_; }
    const std::string& serverVersion() const { return serverVersion_; }

    // The internal steps, public for their tests.

    // The result of initialize for the given consent (read by the caller, off the strand).
    JSONValue initialize(const JSONValue& params, bool accessEnabled) const;
    // The answer of one tool as a value and its row count. Throws AccessError and any failure
    // of the query or the encoding.
    static std::pair<JSONValue, std::optional<int64_t>> execute(const AccessQueries& queries, std::string_view tool,
                                                                const JSONValue& arguments);
    static JSONValue rpcError(const JSONValue& id, int64_t code, std::string_view message);
    static JSONValue result(const JSONValue& id, const JSONValue& value);
    static JSONValue content(const JSONValue& value, bool isError);
    static JSONValue errorContent(const AccessError& error);
    // The log detail of a call's arguments: sorted words, absent for no arguments.
    static std::optional<std::string> describe(const JSONValue& arguments);
    // Whether the dispatch calls a query for this catalogue tool yet.
    static bool dispatches(std::string_view tool);

private:
    struct Step;
    // The synchronous part of a message: a reply at once, nothing, or what to run.
    Step classify(std::string_view message) const;
    // tools/call up to running the tool: an error reply, or the tool and its arguments.
    Step callTool(const JSONValue& id, const JSONValue& params) const;
    static asio::awaitable<std::optional<std::string>> respondBody(std::shared_ptr<MCPHandler> self,
                                                                   std::string message);
    static ToolOutcome outcome(const AccessQueries& queries, const std::string& tool, const JSONValue& arguments);

    AccessQueries queries_;
    std::shared_ptr<AccessLogStore> log_;
    std::string clientLabel_;
    std::string serverVersion_;
};

}  // namespace morrowlake
