#include "Access/HTTPRoutes.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Access/HTTPMessages.hpp"
#include "Access/HTTPRouter.hpp"

namespace morrowlake {
namespace {

using Captures = std::map<std::string, std::string>;

struct Matched {
    std::string method;
    std::string operationID;
    Captures captures;
    bool operator==(const Matched&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Matched& m) {
    out << m.method << " " << m.operationID << " {";
    for (const auto& [name, value] : m.captures) out << name << "=" << value << ";";
    return out << "}";
}

// Every row whose pattern fits the request's path, in table order.
std::vector<Matched> matches(const std::string& target) {
    const std::vector<std::string> segments = HTTPRequest("GET", target).pathComponents();
    std::vector<Matched> result;
    for (const HTTPRoute& route : HTTPRouter::routes()) {
        if (auto captures = route.match(segments)) result.push_back({route.method, route.operationID, *captures});
    }
    return result;
}

TEST(HTTPRouteTest, MatchingTheTablePaths) {
    const std::vector<std::pair<std::string, std::vector<Matched>>> cases = {
        {"/v1/overview", {{"GET", "overview", {}}}},
        {"/v1/overview/", {{"GET", "overview", {}}}},
        {"//v1//overview", {{"GET", "overview", {}}}},
        {"/v1/overview?x=1", {{"GET", "overview", {}}}},
        {"/v1/Overview", {}},
        {"/V1/overview", {}},
        {"/v1/days/2025-03-04/lanes", {{"GET", "day_lanes", {{"date", "2025-03-04"}}}}},
        {"/v1/days/2025-03-04", {{"GET", "get_day", {{"date", "2025-03-04"}}}}},
        {"/v1/days", {{"GET", "list_days", {}}}},
        {"/v1/days/2025-03-04/lanes/x", {}},
        {"/v1/threads/ab%20cd", {{"GET", "get_thread", {{"id", "ab cd"}}}}},
        {"/v1/threads/ab+cd", {{"GET", "get_thread", {{"id", "ab cd"}}}}},
        {"/v1/threads/a%2Fb", {{"GET", "get_thread", {{"id", "a/b"}}}}},
        {"/v1/threads/%7Bid%7D", {{"GET", "get_thread", {{"id", "{id}"}}}}},
        {"/v1/threads/a/b", {}},
        {"/v1/agent-work", {{"GET", "agent_work", {}}}},
        {"/v1/openapi.json", {{"GET", "openapi", {}}}},
        {"/mcp", {{"POST", "mcp", {}}}},
        {"/mcp/", {{"POST", "mcp", {}}}},
        {"/", {}},
        {"", {}},
        {"/v1", {}},
    };
    for (const auto& [target, expected] : cases) EXPECT_EQ(matches(target), expected) << target;
}

TEST(HTTPRouteTest, ComponentsDropEmptyPieces) {
    EXPECT_EQ(HTTPRouter::routes()[2].components(), (std::vector<std::string>{"v1", "days", "{date}", "lanes"}));
    const HTTPRoute odd{"GET", "//a//{b}/", "odd", "", "", {}};
    EXPECT_EQ(odd.components(), (std::vector<std::string>{"a", "{b}"}));
    EXPECT_EQ(odd.match({"a", "x"}), (Captures{{"b", "x"}}));
    EXPECT_EQ(odd.match({"a"}), std::nullopt);
    EXPECT_EQ(odd.match({"A", "x"}), std::nullopt);
    const HTTPRoute root{"GET", "/", "root", "", "", {}};
    EXPECT_EQ(root.match({}), Captures{});
}

TEST(HTTPRoutesTest, TableHoldsTheFifteenRoutesInOrder) {
    const std::vector<std::vector<std::string>> expected = {
        {"GET", "/v1/overview", "overview", "What Morrowlake holds and which scopes are on"},
        {"GET", "/v1/places", "places", "Where the work went, over a range"},
        {"GET", "/v1/days/{date}/lanes", "day_lanes", "One day's lanes"},
        {"GET", "/v1/changes", "changes", "Raw file changes"},
        {"GET", "/v1/agent-work", "agent_work", "Agent work intervals"},
        {"GET", "/v1/days", "list_days", "Days in a range"},
        {"GET", "/v1/days/{date}", "get_day", "One day in full"},
        {"GET", "/v1/threads", "list_threads", "The thread registry"},
        {"GET", "/v1/threads/{id}", "get_thread", "One thread and its timeline"},
        {"GET", "/v1/weeks", "list_weeks", "Weekly rollups"},
        {"GET", "/v1/stats", "stats", "Statistics for a range"},
        {"GET", "/v1/events", "raw_events", "Raw events"},
        {"GET", "/v1/search", "search", "Search the text"},
        {"GET", "/v1/openapi.json", "openapi", "This API, described"},
        {"POST", "/mcp", "mcp", "The MCP endpoint"},
    };
    const std::vector<HTTPRoute>& routes = HTTPRouter::routes();
    ASSERT_EQ(routes.size(), expected.size());
    for (size_t i = 0; i < routes.size(); ++i) {
        EXPECT_EQ((std::vector<std::string>{routes[i].method, routes[i].pattern, routes[i].operationID, routes[i].summary}),
                  expected[i]);
    }
}

TEST(HTTPRoutesTest, TwoDescriptionsCarryTheDefaultRetentionWindow) {
    const std::vector<HTTPRoute>& routes = HTTPRouter::routes();
    EXPECT_EQ(routes[3].description,
              "One row per file per 15-minute bucket inside the raw-retention window (14 days by default), with "
              "here/away/agent, paged by a stable cursor.");
    EXPECT_EQ(routes[11].description,
              "The breadcrumbs inside the raw-retention window (14 days by default), paged by a stable cursor.");
}

std::vector<std::string> parameterNames(const HTTPRoute& route) {
    std::vector<std::string> names;
    for (const HTTPRouteParameter& parameter : route.parameters) names.push_back(parameter.name);
    return names;
}

TEST(HTTPRoutesTest, ParametersInOrderWithTheSharedDefinitions) {
    const std::map<std::string, std::vector<std::string>> expected = {
        {"overview", {}},
        {"places", {"range", "date", "from", "to", "tree", "explain"}},
        {"day_lanes", {"date"}},
        {"changes", {"from", "to", "under", "limit", "cursor"}},
        {"agent_work", {"from", "to", "tool", "limit", "cursor"}},
        {"list_days", {"from", "to", "limit"}},
        {"get_day", {"date", "event_limit"}},
        {"list_threads", {"status", "limit"}},
        {"get_thread", {"id", "limit"}},
        {"list_weeks", {"from", "to", "limit"}},
        {"stats", {"from", "to"}},
        {"raw_events", {"kind", "source", "from", "to", "limit", "cursor"}},
        {"search", {"q", "from", "to", "limit"}},
        {"openapi", {}},
        {"mcp", {}},
    };
    const HTTPRouteParameter sharedFrom{"from", "string", "First day, inclusive, as YYYY-MM-DD.", false, "query"};
    const HTTPRouteParameter sharedTo{"to", "string", "Last day, inclusive, as YYYY-MM-DD.", false, "query"};
    const HTTPRouteParameter sharedLimit{"limit", "integer", "How many items to return.", false, "query"};
    EXPECT_EQ(HTTPRouter::from(), sharedFrom);
    EXPECT_EQ(HTTPRouter::to(), sharedTo);
    EXPECT_EQ(HTTPRouter::limit(), sharedLimit);

    for (const HTTPRoute& route : HTTPRouter::routes()) {
        SCOPED_TRACE(route.operationID);
        EXPECT_EQ(parameterNames(route), expected.at(route.operationID));
        const bool ownRange = route.operationID == "places" || route.operationID == "list_weeks";
        for (const HTTPRouteParameter& parameter : route.parameters) {
            SCOPED_TRACE(parameter.name);
            const bool inPath = route.pattern.find("{" + parameter.name + "}") != std::string::npos;
            EXPECT_EQ(parameter.location, inPath ? "path" : "query");
            EXPECT_EQ(parameter.required, inPath || (route.operationID == "search" && parameter.name == "q"));
            if (parameter.name == "from") {
                EXPECT_EQ(parameter == sharedFrom, !ownRange);
            } else if (parameter.name == "to") {
                EXPECT_EQ(parameter == sharedTo, !ownRange);
            } else if (parameter.name == "limit") {
                EXPECT_EQ(parameter, sharedLimit);
            }
        }
    }
    const HTTPRoute& places = HTTPRouter::routes()[1];
    EXPECT_EQ(places.parameters[5], (HTTPRouteParameter{"explain", "boolean",
                                                        "Include the rollup's decision at every node it looked at.",
                                                        false, "query"}));
    EXPECT_EQ(HTTPRouter::routes()[6].parameters[1].type, "integer");
}

TEST(HTTPRoutesTest, FirstUseFromManyThreadsBuildsOneTable) {
    std::vector<const std::vector<HTTPRoute>*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &HTTPRouter::routes(); });
    for (std::thread& thread : threads) thread.join();
    for (const auto* table : seen) EXPECT_EQ(table, seen.front());
    EXPECT_EQ(seen.front()->size(), 15u);
}

}  // namespace
}  // namespace morrowlake
