#include "Access/MCPHandler.hpp"

#include <algorithm>
#include <exception>

#include "Access/AccessError.hpp"
#include "Access/AccessLogStore.hpp"
#include "Access/MCPArguments.hpp"
#include "Access/MCPTools.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"

namespace morrowlake {

namespace {

constexpr int64_t parseError = -32700;
constexpr int64_t invalidRequest = -32600;
constexpr int64_t methodNotFound = -32601;
constexpr int64_t invalidParams = -32602;

// Strings in the log detail are cut to this many characters.
constexpr int64_t toolDetailValueLength = 40;

using Answer = std::pair<JSONValue, std::optional<int64_t>>;
using Dispatch = Answer (*)(const AccessQueries&, const JSONValue&);

int64_t entries(const JSONValue& answer, std::string_view key) {
    const JSONValue* list = answer[key];
    const JSONValue::Array* elements = list ? list->arrayValue() : nullptr;
    return elements ? static_cast<int64_t>(elements->size()) : 0;
}

// The rows of every place tree of the answer, added up.
int64_t treeRows(const JSONValue& answer) {
    const JSONValue* trees = answer["trees"];
    const JSONValue::Array* list = trees ? trees->arrayValue() : nullptr;
    int64_t total = 0;
    if (list) {
        for (const JSONValue& tree : *list) total += entries(tree, "rows");
    }
    return total;
}

// A required text argument, only from a JSON string.
std::string required(const JSONValue& arguments, std::string_view key, const char* message) {
    std::optional<std::string> value = arguments.string(key);
    if (!value) throw AccessError::badArgument(message);
    return *value;
}

struct ToolRoute {
    const MCPTool& (*tool)();
    Dispatch call;
};

// In catalogue order. The arguments were checked against the tool's schema before, so the
// JSONValue accessors find every member given; required members and every range, format and
// default are checked here and by the query.
const std::array<ToolRoute, 13>& routes() {
    static const std::array<ToolRoute, 13> table = {{
        {&MCPTools::overview,
         [](const AccessQueries& q, const JSONValue&) -> Answer {
             JSONValue answer = JSONValue::from(q.overview());
             return {answer, entries(answer, "example_places")};
         }},
        {&MCPTools::places,
         [](const AccessQueries& q, const JSONValue& a) -> Answer {
             JSONValue answer = JSONValue::from(q.places(a.string("range"), a.string("date"), a.string("from"),
                                                         a.string("to"), a.string("tree"),
                                                         a.boolValue("explain").value_or(false)));
             return {answer, treeRows(answer)};
         }},
        {&MCPTools::dayLanes,
         [](const AccessQueries& q, const JSONValue& a) -> Answer {
             JSONValue answer = JSONValue::from(q.dayLanes(required(a, "date", "`date` is required, as YYYY-MM-DD.")));
             return {answer, treeRows(answer)};
         }},
        {&MCPTools::changes,
         [](const AccessQueries& q, const JSONValue& a) -> Answer {
             JSONValue answer = JSONValue::from(q.changes(a.string("from"), a.string("to"), a.string("under"),
                                                          a.intValue("limit"), a.string("cursor")));
             return {answer, entries(answer, "rows")};
         }},
        {&MCPTools::agentWork,
         [](const AccessQueries& q, const JSONValue& a) -> Answer {
             JSONValue answer = JSONValue::from(q.agentWork(a.string("from"), a.string("to"), a.string("tool"),
                                                            a.intValue("limit"), a.string("cursor")));
             return {answer, entries(answer, "intervals")};
         }},
        {&MCPTools::listDays,
         [](const AccessQueries& q, const JSONValue& a) -> Answer {
             JSONValue answer = JSONValue::from(q.days(a.string("from"), a.string("to"), a.intValue("limit")));
             return {answer, entries(answer, "days")};
         }},
        {&MCPTools::getDay,
         [](const AccessQueries& q, const JSONValue& a) -> Answer {
             JSONValue answer = JSONValue::from(
                 q.day(required(a, "date", "`date` is required, as YYYY-MM-DD."), a.intValue("event_limit")));
             // Without the raw-events scope the answer has no events and the row no count.
             const JSONValue* events = answer["events"];
             if (!events || !events->arrayValue()) return {answer, std::nullopt};
             return {answer, entries(answer, "events")};
         }},
        {&MCPTools::listThreads,
         [](const AccessQueries& q, const JSONValue& a) -> Answer {
             JSONValue answer = JSONValue::from(q.threads(a.string("status"), a.intValue("limit")));
             return {answer, entries(answer, "threads")};
         }},
        {&MCPTools::getThread,
         [](const AccessQueries& q, const JSONValue& a) -> Answer {
             const std::string id = required(a, "thread_id", "`thread_id` is required.");
             JSONValue answer = JSONValue::from(q.thread(id, a.intValue("limit")));
             return {answer, entries(answer, "timeline")};
         }},
        {&MCPTools::listWeeks,
         [](const AccessQueries& q, const JSONValue& a) -> Answer {
             JSONValue answer = JSONValue::from(q.weeks(a.string("from"), a.string("to"), a.intValue("limit")));
             return {answer, entries(answer, "weeks")};
         }},
        {&MCPTools::stats,
         [](const AccessQueries& q, const JSONValue& a) -> Answer {
             JSONValue answer = JSONValue::from(q.stats(a.string("from"), a.string("to")));
             return {answer, entries(answer, "days")};
         }},
        {&MCPTools::rawEvents,
         [](const AccessQueries& q, const JSONValue& a) -> Answer {
             JSONValue answer = JSONValue::from(q.events(a.string("kind"), a.string("source"), a.string("from"),
                                                         a.string("to"), a.intValue("limit"), a.string("cursor")));
             return {answer, entries(answer, "events")};
         }},
        {&MCPTools::search,
         [](const AccessQueries& q, const JSONValue& a) -> Answer {
             const std::string text = required(a, "q", "`q` is required.");
             JSONValue answer = JSONValue::from(q.search(text, a.string("from"), a.string("to"), a.intValue("limit")));
             return {answer, entries(answer, "results")};
         }},
    }};
    return table;
}

const ToolRoute* route(std::string_view tool) {
    for (const ToolRoute& candidate : routes()) {
        if (candidate.tool().name == tool) return &candidate;
    }
    return nullptr;
}

std::string unknownToolMessage(std::string_view name) {
    return "Unknown tool “" + AccessError::shown(name) + "”. Call tools/list for the " +
           std::to_string(MCPTools::all().size()) + " Morrowlake tools.";
}

bool isValidID(const JSONValue& id) {
    const JSONValue::Case kind = id.kind();
    return kind == JSONValue::Case::integer || kind == JSONValue::Case::number || kind == JSONValue::Case::string;
}

void logMessageFailure(const std::exception_ptr& failure) {
    Log::access().failure("Could not answer an MCP message: %{private}s", failure);
}

}  // namespace

struct MCPHandler::Step {
    enum class Kind { none, reply, initialize, tool };
    Kind kind = Kind::none;
    JSONValue reply;
    JSONValue id;
    JSONValue params;
    std::string tool;
    JSONValue arguments;

    static Step nothing() { return Step{}; }
    static Step answer(JSONValue reply) {
        Step step;
        step.kind = Kind::reply;
        step.reply = std::move(reply);
        return step;
    }
};

MCPHandler::MCPHandler(ActorContext context, AccessQueries queries, std::shared_ptr<AccessLogStore> log,
                       std::string clientLabel, std::string serverVersion)
    : Actor(std::move(context)),
      queries_(std::move(queries)),
      log_(std::move(log)),
      clientLabel_(std::move(clientLabel)),
      serverVersion_(std::move(serverVersion)) {}

asio::awaitable<std::optional<std::string>> MCPHandler::respond(std::string message) {
    return onStrand(respondBody(shared_from_this(), std::move(message)));
}

asio::awaitable<std::optional<std::string>> MCPHandler::respondBody(std::shared_ptr<MCPHandler> self,
                                                                    std::string message) {
    Step step;
    try {
        step = self->classify(message);
    } catch (...) {
        logMessageFailure(std::current_exception());
        co_return std::nullopt;
    }
    switch (step.kind) {
    case Step::Kind::none: co_return std::nullopt;
    case Step::Kind::reply: co_return step.reply.jsonString(false);
    case Step::Kind::initialize: {
        // The consent afresh: the tool's box re-reads what the application stored.
        auto read = [settings = self->queries_.settings()] {
            settings->reloadIfChanged();
            return settings->access().enabled;
        };
        Attempt<bool> enabled = co_await self->tryBlocking(std::move(read));
        const bool on = enabled.succeeded() && enabled.value();
        co_return result(step.id, self->initialize(step.params, on)).jsonString(false);
    }
    case Step::Kind::tool: {
        ToolOutcome outcome = co_await self->run(step.tool, step.arguments);
        if (self->log_) {
            auto record = [log = self->log_, client = self->clientLabel_, action = step.tool,
                           detail = describe(step.arguments), rows = outcome.rows] {
                log->record(client, action, detail, rows);
            };
            co_await self->tryBlocking(std::move(record));  // its own failures are logged inside
        }
        co_return result(step.id, outcome.payload).jsonString(false);
    }
    }
    co_return std::nullopt;
}

MCPHandler::Step MCPHandler::classify(std::string_view message) const {
    const std::string trimmed = UnicodeTrim::trimmingWhitespaceAndNewlines(message);
    if (trimmed.empty()) return Step::nothing();
    JSONValue value;
    try {
        value = JSONValue::parse(trimmed);
    } catch (const JSONParseError&) {
        return Step::answer(rpcError(nullptr, parseError, "Invalid JSON."));
    }
    if (value.kind() != JSONValue::Case::object) {
        return Step::answer(
            rpcError(nullptr, invalidRequest, "A request must be a JSON object. Batched requests are not supported."));
    }
    const JSONValue* id = value["id"];
    const std::optional<std::string> method = value.string("method");
    if (!method) return Step::answer(rpcError(id ? *id : JSONValue(nullptr), invalidRequest, "No method."));
    if (id && !isValidID(*id)) {
        return Step::answer(rpcError(nullptr, invalidRequest, "`id` must be a string or a number."));
    }
    // A notification runs nothing, whatever its method.
    if (!id) return Step::nothing();
    const JSONValue* given = value["params"];
    const JSONValue params = given ? *given : JSONValue(JSONValue::Object{});

    if (*method == "initialize") {
        Step step;
        step.kind = Step::Kind::initialize;
        step.id = *id;
        step.params = params;
        return step;
    }
    if (*method == "ping" || *method == "notifications/initialized") {
        return Step::answer(result(*id, JSONValue::Object{}));
    }
    if (*method == "tools/list") return Step::answer(result(*id, MCPTools::listJSON()));
    if (*method == "tools/call") return callTool(*id, params);
    if (*method == "resources/list" || *method == "resources/templates/list" || *method == "prompts/list") {
        const std::string segment = method->substr(0, method->find('/'));
        return Step::answer(
            rpcError(*id, methodNotFound, "Morrowlake exposes tools only; it has no " + segment + "."));
    }
    return Step::answer(rpcError(*id, methodNotFound, "Unknown method “" + AccessError::shown(*method) + "”."));
}

MCPHandler::Step MCPHandler::callTool(const JSONValue& id, const JSONValue& params) const {
    const std::optional<std::string> name = params.string("name");
    if (!name) return Step::answer(rpcError(id, invalidParams, "tools/call needs a tool `name`."));
    if (!MCPTools::tool(*name) || !dispatches(*name)) {
        return Step::answer(rpcError(id, invalidParams, unknownToolMessage(*name)));
    }
    const JSONValue* arguments = params["arguments"];
    if (arguments && arguments->kind() != JSONValue::Case::object) {
        return Step::answer(rpcError(id, invalidParams, "`arguments` must be an object."));
    }
    Step step;
    step.kind = Step::Kind::tool;
    step.id = id;
    step.tool = *name;
    step.arguments = arguments ? *arguments : JSONValue(JSONValue::Object{});
    return step;
}

JSONValue MCPHandler::initialize(const JSONValue& params, bool accessEnabled) const {
    std::string version(latestProtocolVersion);
    if (std::optional<std::string> asked = params.string("protocolVersion")) {
        if (std::find(supportedProtocolVersions.begin(), supportedProtocolVersions.end(), *asked) !=
            supportedProtocolVersions.end()) {
            version = *asked;
        }
    }
    const std::string instructions =
        accessEnabled ? MCPTools::instructions() : MCPTools::accessOffParagraph() + MCPTools::instructions();
    return JSONValue::object({
        {"capabilities", JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}})},
        {"instructions", instructions},
        {"protocolVersion", version},
        {"serverInfo",
         JSONValue::object({{"name", "morrowlake"}, {"title", "Morrowlake"}, {"version", serverVersion_}})},
    });
}

asio::awaitable<MCPHandler::ToolOutcome> MCPHandler::run(std::string tool, JSONValue arguments) {
    auto call = [queries = queries_, tool = std::move(tool), arguments = std::move(arguments)] {
        return outcome(queries, tool, arguments);
    };
    return blocking(std::move(call));
}

MCPHandler::ToolOutcome MCPHandler::runNow(std::string_view tool, const JSONValue& arguments) const {
    return outcome(queries_, std::string(tool), arguments);
}

MCPHandler::ToolOutcome MCPHandler::outcome(const AccessQueries& queries, const std::string& tool,
                                            const JSONValue& arguments) {
    try {
        auto [answer, rows] = execute(queries, tool, arguments);
        return ToolOutcome{content(answer, false), rows};
    } catch (const AccessError& error) {
        return ToolOutcome{errorContent(error), std::nullopt};
    } catch (...) {
        Log::access().failure("Tool %{public}s failed: %{private}s", {tool}, std::current_exception());
    }
    const JSONValue internal = JSONValue::object(
        {{"error", JSONValue::object({{"code", "internal"}, {"message", AccessError::internalMessage}})}});
    return ToolOutcome{content(internal, true), std::nullopt};
}

std::pair<JSONValue, std::optional<int64_t>> MCPHandler::execute(const AccessQueries& queries, std::string_view tool,
                                                                 const JSONValue& arguments) {
    const ToolRoute* found = route(tool);
    if (!found || !found->call) {
        throw AccessError::badArgument("Unknown tool “" + AccessError::shown(tool) + "”.");
    }
    try {
        MCPArguments::check(found->tool().inputSchema, arguments, tool);
    } catch (const AccessError&) {
        queries.gate();  // access off is refused before any argument is looked at
        throw;
    }
    return found->call(queries, arguments);
}

bool MCPHandler::dispatches(std::string_view tool) {
    const ToolRoute* found = route(tool);
    return found && found->call;
}

JSONValue MCPHandler::rpcError(const JSONValue& id, int64_t code, std::string_view message) {
    return JSONValue::object({
        {"error", JSONValue::object({{"code", code}, {"message", message}})},
        {"id", id},
        {"jsonrpc", "2.0"},
    });
}

JSONValue MCPHandler::result(const JSONValue& id, const JSONValue& value) {
    return JSONValue::object({{"id", id}, {"jsonrpc", "2.0"}, {"result", value}});
}

JSONValue MCPHandler::content(const JSONValue& value, bool isError) {
    return JSONValue::object({
        {"content", JSONValue::array({JSONValue::object({{"text", value.jsonString(true)}, {"type", "text"}})})},
        {"isError", isError},
        {"structuredContent", value},
    });
}

JSONValue MCPHandler::errorContent(const AccessError& error) {
    const std::string& description = error.errorDescription();
    return content(JSONValue::object({{"error", JSONValue::object({{"code", error.code()},
                                                                   {"message", description.empty()
                                                                                   ? std::string("Refused.")
                                                                                   : description}})}}),
                   true);
}

std::optional<std::string> MCPHandler::describe(const JSONValue& arguments) {
    const JSONValue::Object* members = arguments.objectValue();
    if (!members || members->empty()) return std::nullopt;
    std::string detail;
    for (const auto& [name, value] : *members) {
        if (!detail.empty()) detail += ' ';
        detail += name;
        switch (value.kind()) {
        case JSONValue::Case::boolean: detail += *value.boolValue() ? "=true" : "=false"; break;
        case JSONValue::Case::integer: detail += "=" + std::to_string(*value.intValue()); break;
        case JSONValue::Case::string: detail += "=" + Trim::clamp(*value.stringValue(), toolDetailValueLength); break;
        default: break;
        }
    }
    return detail;
}

}  // namespace morrowlake
