#include "Access/HTTPRoutes.hpp"

#include <utility>

#include "Access/HTTPRouter.hpp"
#include "Core/Settings/Defaults.hpp"

namespace morrowlake {
namespace {

HTTPRouteParameter query(std::string name, std::string type, std::string description, bool required = false) {
    return HTTPRouteParameter{std::move(name), std::move(type), std::move(description), required, "query"};
}

HTTPRouteParameter pathCapture(std::string name, std::string description) {
    return HTTPRouteParameter{std::move(name), "string", std::move(description), true, "path"};
}

HTTPRoute get(std::string pattern, std::string operationID, std::string summary, std::string description,
              std::vector<HTTPRouteParameter> parameters = {}) {
    return HTTPRoute{"GET", std::move(pattern), std::move(operationID), std::move(summary), std::move(description),
                     std::move(parameters)};
}

std::vector<HTTPRoute> table() {
    const HTTPRouteParameter& from = HTTPRouter::from();
    const HTTPRouteParameter& to = HTTPRouter::to();
    const HTTPRouteParameter& limit = HTTPRouter::limit();
    const HTTPRouteParameter cursor = query("cursor", "string", "The next_cursor from the previous response.");
    const HTTPRouteParameter date = pathCapture("date", "YYYY-MM-DD.");
    const std::string days = std::to_string(Defaults::rawRetentionDays);

    std::vector<HTTPRoute> routes;
    routes.push_back(get("/v1/overview", "overview", "What Morrowlake holds and which scopes are on",
                         "Coverage, counts, active thread names, the database's migrations, and the caller's scopes."));
    routes.push_back(get(
        "/v1/places", "places", "Where the work went, over a range",
        "The four place trees — changes, attention, websites, agents — rolled up over a day, week, four weeks or "
        "quarter, or exactly from one day to another, with here/away/agent, shares and (for one day) 15-minute marks.",
        {
            query("range", "string", "day, week, 4weeks or quarter. Default day."),
            query("date", "string", "Any day inside the range, as YYYY-MM-DD. Default today."),
            query("from", "string",
                  "First day of an exact range, as YYYY-MM-DD, instead of range and date. Default: to."),
            query("to", "string", "Last day of an exact range, as YYYY-MM-DD. Default today. At most 92 days from from."),
            query("tree", "string", "changes, attention, websites, agents, or all. Default all."),
            query("explain", "boolean", "Include the rollup's decision at every node it looked at."),
        }));
    routes.push_back(get("/v1/days/{date}/lanes", "day_lanes", "One day's lanes",
                         "The stored day record: presence spans with their reasons, the four trees with 15-minute "
                         "marks, and the totals. Kept forever.",
                         {date}));
    routes.push_back(get("/v1/changes", "changes", "Raw file changes",
                         "One row per file per 15-minute bucket inside the raw-retention window (" + days +
                             " days by default), with here/away/agent, paged by a stable cursor.",
                         {
                             from,
                             to,
                             query("under", "string",
                                   "Only rows at or below this place: changes_under from a changes row in /v1/places, "
                                   "an absolute path, or a path relative to a watched root."),
                             limit,
                             cursor,
                         }));
    routes.push_back(get("/v1/agent-work", "agent_work", "Agent work intervals",
                         "When Claude Code and Codex were working and where, with prompt counts and the time of each "
                         "prompt. Morrowlake does not keep what was typed.",
                         {from, to, query("tool", "string", "claude or codex."), limit, cursor}));
    routes.push_back(get("/v1/days", "list_days", "Days in a range",
                         "Status, model, active minutes, day note and active threads per day. Defaults to 30 days.",
                         {from, to, limit}));
    routes.push_back(get("/v1/days/{date}", "get_day", "One day in full",
                         "Digest, statistics and — inside the raw window — the events themselves.",
                         {date, query("event_limit", "integer", "How many raw events to include.")}));
    routes.push_back(get("/v1/threads", "list_threads", "The thread registry",
                         "Every work thread with its status, first and last active day, and day count.",
                         {query("status", "string", "active, paused or done."), limit}));
    routes.push_back(get("/v1/threads/{id}", "get_thread", "One thread and its timeline",
                         "The registry row, every name it has had, and a day-by-day timeline with evidence.",
                         {pathCapture("id", "The 8-character thread id."), limit}));
    routes.push_back(get("/v1/weeks", "list_weeks", "Weekly rollups",
                         "One headline, a note and each thread's share of the week. ISO week keys, YYYY-Www.",
                         {
                             query("from", "string", "First ISO week, as YYYY-Www."),
                             query("to", "string", "Last ISO week, as YYYY-Www."),
                             limit,
                         }));
    routes.push_back(get("/v1/stats", "stats", "Statistics for a range",
                         "Per-day statistics and one aggregate: minutes by hour, top apps, prompts, files. Defaults "
                         "to 28 days.",
                         {from, to}));
    routes.push_back(get("/v1/events", "raw_events", "Raw events",
                         "The breadcrumbs inside the raw-retention window (" + days +
                             " days by default), paged by a stable cursor.",
                         {
                             query("kind", "string", "session, window, file or prompt."),
                             query("source", "string", "A bundle id, or claude / codex."),
                             from,
                             to,
                             limit,
                             cursor,
                         }));
    routes.push_back(get("/v1/search", "search", "Search the text",
                         "Thread names and aliases, thread-day summaries, evidence and day notes.",
                         {query("q", "string", "The text to look for.", true), from, to, limit}));
    routes.push_back(get("/v1/openapi.json", "openapi", "This API, described",
                         "An OpenAPI 3.1 document generated from the same route table the server dispatches on."));
    routes.push_back(HTTPRoute{"POST", "/mcp", "mcp", "The MCP endpoint",
                               "One JSON-RPC request in, one JSON response out. The same handler the stdio server uses.",
                               {}});
    return routes;
}

}  // namespace

std::vector<std::string> HTTPRoute::components() const {
    std::vector<std::string> result;
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t end = pattern.find('/', start);
        if (end == std::string::npos) end = pattern.size();
        if (end > start) result.push_back(pattern.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

std::optional<std::map<std::string, std::string>> HTTPRoute::match(const std::vector<std::string>& segments) const {
    const std::vector<std::string> parts = components();
    if (parts.size() != segments.size()) return std::nullopt;
    std::map<std::string, std::string> captures;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.size() >= 2 && part.front() == '{' && part.back() == '}') {
            captures[part.substr(1, part.size() - 2)] = segments[i];
        } else if (part != segments[i]) {
            return std::nullopt;
        }
    }
    return captures;
}

const HTTPRouteParameter& HTTPRouter::from() {
    static const HTTPRouteParameter parameter = query("from", "string", "First day, inclusive, as YYYY-MM-DD.");
    return parameter;
}

const HTTPRouteParameter& HTTPRouter::to() {
    static const HTTPRouteParameter parameter = query("to", "string", "Last day, inclusive, as YYYY-MM-DD.");
    return parameter;
}

const HTTPRouteParameter& HTTPRouter::limit() {
    static const HTTPRouteParameter parameter = query("limit", "integer", "How many items to return.");
    return parameter;
}

const std::vector<HTTPRoute>& HTTPRouter::routes() {
    static const std::vector<HTTPRoute> routes = table();
    return routes;
}

}  // namespace morrowlake
