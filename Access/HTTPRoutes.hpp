#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

// One parameter of a route, as the OpenAPI document describes it; the handlers decide what
// they actually read.
struct HTTPRouteParameter {
    std::string name;         // query name, or capture name of a path parameter
    std::string type;         // "string", "integer" or "boolean"
    std::string description;  // one sentence
    bool required = false;
    std::string location = "query";  // "query" or "path"

    friend bool operator==(const HTTPRouteParameter&, const HTTPRouteParameter&) = default;
};

// One row of the route table: matching, dispatch (on `operationID`) and the published
// document all read the same row.
struct HTTPRoute {
    std::string method;   // "GET" or "POST", compared exactly
    std::string pattern;  // a component written {name} captures one segment under that name
    std::string operationID;
    std::string summary;
    std::string description;
    std::vector<HTTPRouteParameter> parameters;

    friend bool operator==(const HTTPRoute&, const HTTPRoute&) = default;

    // The pattern split at "/", empty pieces dropped.
    std::vector<std::string> components() const;
    // The captures when the decoded path segments fit the pattern (literals compare exactly,
    // no case folding); nothing otherwise.
    std::optional<std::map<std::string, std::string>> match(const std::vector<std::string>& segments) const;
};

}  // namespace morrowlake
