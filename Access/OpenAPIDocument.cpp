#include "Access/OpenAPIDocument.hpp"

#include <string>
#include <utility>
#include <vector>

#include "Access/AccessSchema.hpp"
#include "Access/HTTPRouter.hpp"
#include "Core/Settings/AccessScope.hpp"
#include "Core/Settings/Defaults.hpp"

namespace morrowlake {
namespace {

JSONValue bearerRequirement() {
    return JSONValue::array({JSONValue::object({{"bearerAuth", JSONValue(JSONValue::Array{})}})});
}

JSONValue parameterObject(const HTTPRouteParameter& parameter) {
    return JSONValue::object({
        {"name", parameter.name},
        {"in", parameter.location},
        {"required", parameter.required || parameter.location == "path"},
        {"description", parameter.description},
        {"schema", JSONValue::object({{"type", parameter.type}})},
    });
}

JSONValue responses(const HTTPRoute& route) {
    JSONValue::Object result{
        {"200", JSONValue::object({
                    {"description", "The requested data, under the scopes the user allowed."},
                    {"content", JSONValue::object({{"application/json",
                                                    JSONValue::object({{"schema", JSONValue::object({{"type", "object"}})}})}})},
                })},
        {"401", JSONValue::object({{"description", "Missing or wrong bearer token."}})},
        {"403", JSONValue::object({{"description",
                                    "External access is off, a required scope is off, or the Host header is not loopback."}})},
    };
    bool hasPathParameter = false;
    for (const HTTPRouteParameter& parameter : route.parameters) hasPathParameter |= parameter.location == "path";
    if (hasPathParameter) result["404"] = JSONValue::object({{"description", "Nothing stored under that key."}});
    if (route.method == "POST") {
        result["202"] = JSONValue::object({{"description", "A JSON-RPC notification: accepted, no response body."}});
    }
    return JSONValue(std::move(result));
}

JSONValue operation(const HTTPRoute& route) {
    JSONValue::Array parameters;
    for (const HTTPRouteParameter& parameter : route.parameters) parameters.push_back(parameterObject(parameter));
    return JSONValue::object({
        {"operationId", route.operationID},
        {"summary", route.summary},
        {"description", route.description},
        {"parameters", JSONValue(std::move(parameters))},
        {"security", bearerRequirement()},
        {"responses", responses(route)},
    });
}

std::string wireNames(const std::vector<AccessScope>& scopes) {
    if (scopes.empty()) return "none";
    std::string text;
    for (AccessScope scope : scopes) {
        if (!text.empty()) text += ", ";
        text += AccessScopes::id(scope);
    }
    return text;
}

std::string lowercased(const std::string& method) {
    std::string result = method;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::string description(const ExternalAccessSettings& scopes) {
    return "Read-only. Every route requires `Authorization: Bearer <token>` and a `Host` header of 127.0.0.1 or "
           "localhost. The listener binds to the IPv4 loopback address only and sends no CORS headers, so a web page "
           "cannot read it. Nothing here can change or delete anything."
           "\n\n"
           "Morrowlake records changes (files under the watched roots), attention (focused apps and projects), "
           "websites (sites and web projects, a subset of app time) and agents (where Claude Code and Codex worked) — "
           "as trees of *places*: a folder, a file, an app, a site, a working directory. `/v1/places` rolls a tree up "
           "over a range; `/v1/days/{date}/lanes` is one day's stored shape. Every weight splits into `here` and "
           "`away` with an `agent` overlay, and away weight is named only where an agent covers it — the rest is "
           "`background`. `other` and `background` are counts, never names, and cannot be un-folded."
           "\n\n"
           "Scopes currently granted: " +
           wireNames(scopes.activeScopes()) + ". Withheld: " + wireNames(scopes.withheldScopes()) +
           ". A response's `omitted` array names the scopes that withheld part of it."
           "\n\n"
           "Raw rows — events, file changes, agent intervals — exist for the raw-retention window: " +
           std::to_string(Defaults::rawRetentionDays) +
           " days by default, configurable in Morrowlake › Settings › Retention. Each day's rolled-up places and "
           "per-day statistics are kept for good, and so are any legacy digests, thread history and weekly rollups an "
           "older version wrote; those are read-only.";
}

}  // namespace

JSONValue OpenAPIDocument::make(int port, const ExternalAccessSettings& scopes) {
    JSONValue::Object paths;
    for (const HTTPRoute& route : HTTPRouter::routes()) {
        JSONValue::Object member;
        if (const JSONValue::Object* existing = paths[route.pattern].objectValue()) member = *existing;
        member[lowercased(route.method)] = operation(route);
        paths[route.pattern] = JSONValue(std::move(member));
    }
    return JSONValue::object({
        {"components",
         JSONValue::object({{"securitySchemes",
                             JSONValue::object({{"bearerAuth",
                                                 JSONValue::object({
                                                     {"description",
                                                      "The token from Morrowlake › Settings › Access › Local HTTP API."},
                                                     {"scheme", "bearer"},
                                                     {"type", "http"},
                                                 })}})}})},
        {"info", JSONValue::object({
                     {"description", description(scopes)},
                     {"summary", std::string("Read-only access to what Morrowlake recorded on this computer.")},
                     {"title", "Morrowlake local API"},
                     {"version", std::to_string(AccessSchema::version)},
                 })},
        {"openapi", "3.1.0"},
        {"paths", JSONValue(std::move(paths))},
        {"security", bearerRequirement()},
        {"servers", JSONValue::array({JSONValue::object({{"url", "http://127.0.0.1:" + std::to_string(port)}})})},
    });
}

}  // namespace morrowlake
