#include "Access/OpenAPIDocument.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Access/HTTPRouter.hpp"
#include "Support/GoldenFile.hpp"

namespace morrowlake {
namespace {

ExternalAccessSettings allScopesOn() {
    ExternalAccessSettings settings;
    settings.enabled = true;
    settings.httpEnabled = true;
    return settings;
}

const JSONValue& at(const JSONValue& value, std::initializer_list<const char*> keys) {
    const JSONValue* current = &value;
    for (const char* key : keys) {
        current = (*current)[key];
        if (!current) throw std::runtime_error(std::string("no member ") + key);
    }
    return *current;
}

std::set<std::string> keys(const JSONValue& object) {
    std::set<std::string> result;
    for (const auto& [key, value] : *object.objectValue()) result.insert(key);
    return result;
}

// The one sentence of the description that names the scopes.
std::string scopeSentence(const ExternalAccessSettings& settings) {
    const std::string description = *at(OpenAPIDocument::make(47615, settings), {"info", "description"}).stringValue();
    const size_t start = description.find("Scopes currently granted: ");
    const size_t end = description.find(" A response's");
    return description.substr(start, end - start);
}

TEST(OpenAPIDocumentTest, AccessOnWithEveryScopeMatchesItsReviewedGoldenFile) {
    testing::expectSameAsGolden(OpenAPIDocument::make(47615, allScopesOn()).encoded(true) + "\n", __FILE__,
                                "OpenAPIAllScopes.json");
}

TEST(OpenAPIDocumentTest, AccessOffMatchesItsReviewedGoldenFile) {
    testing::expectSameAsGolden(OpenAPIDocument::make(47615, ExternalAccessSettings{}).encoded(true) + "\n", __FILE__,
                                "OpenAPIAccessOff.json");
}

TEST(OpenAPIDocumentTest, DescriptionNamesTheGrantedAndWithheldScopes) {
    ExternalAccessSettings statsOff = allScopesOn();
    statsOff.stats = false;
    ExternalAccessSettings offButSwitchesOn = allScopesOn();
    offButSwitchesOn.enabled = false;
    ExternalAccessSettings onButEmpty = allScopesOn();
    onButEmpty.places = onButEmpty.digests = onButEmpty.stats = onButEmpty.rawEvents = false;

    EXPECT_EQ(scopeSentence(allScopesOn()),
              "Scopes currently granted: place_names, digests, stats, raw_events. Withheld: none.");
    EXPECT_EQ(scopeSentence(offButSwitchesOn),
              "Scopes currently granted: none. Withheld: place_names, digests, stats, raw_events.");
    EXPECT_EQ(scopeSentence(statsOff), "Scopes currently granted: place_names, digests, raw_events. Withheld: stats.");
    EXPECT_EQ(scopeSentence(onButEmpty),
              "Scopes currently granted: none. Withheld: place_names, digests, stats, raw_events.");
}

TEST(OpenAPIDocumentTest, ResponsesDependOnPathParametersAndMethod) {
    const JSONValue document = OpenAPIDocument::make(47615, allScopesOn());
    const std::set<std::string> base{"200", "401", "403"};
    const std::vector<std::pair<std::vector<const char*>, std::set<std::string>>> cases = {
        {{"/v1/days/{date}", "get"}, {"200", "401", "403", "404"}},
        {{"/v1/threads/{id}", "get"}, {"200", "401", "403", "404"}},
        {{"/v1/days/{date}/lanes", "get"}, {"200", "401", "403", "404"}},
        {{"/mcp", "post"}, {"200", "202", "401", "403"}},
        {{"/v1/openapi.json", "get"}, base},
        {{"/v1/search", "get"}, base},
    };
    for (const auto& [path, codes] : cases) {
        const JSONValue& operation = at(at(document, {"paths"}), {path[0], path[1]});
        EXPECT_EQ(keys(at(operation, {"responses"})), codes) << path[0];
    }
    EXPECT_EQ(at(document, {"paths", "/v1/days", "get", "responses", "200", "content", "application/json", "schema",
                            "type"}),
              JSONValue("object"));
}

TEST(OpenAPIDocumentTest, EveryOperationHasParametersSecurityAndTheTableTexts) {
    const JSONValue document = OpenAPIDocument::make(1, allScopesOn());
    const JSONValue& paths = at(document, {"paths"});
    EXPECT_EQ(paths.objectValue()->size(), 15u);
    for (const HTTPRoute& route : HTTPRouter::routes()) {
        SCOPED_TRACE(route.operationID);
        const std::string method = route.method == "GET" ? "get" : "post";
        const JSONValue& member = at(paths, {route.pattern.c_str()});
        EXPECT_EQ(keys(member), std::set<std::string>{method});
        const JSONValue& operation = at(member, {method.c_str()});
        EXPECT_EQ(keys(operation), (std::set<std::string>{"description", "operationId", "parameters", "responses",
                                                          "security", "summary"}));
        EXPECT_EQ(operation.string("operationId"), route.operationID);
        EXPECT_EQ(operation.string("summary"), route.summary);
        EXPECT_EQ(operation.string("description"), route.description);
        EXPECT_EQ(at(operation, {"security"}), at(document, {"security"}));
        const JSONValue::Array& parameters = *at(operation, {"parameters"}).arrayValue();
        ASSERT_EQ(parameters.size(), route.parameters.size());
        for (size_t i = 0; i < parameters.size(); ++i) {
            const HTTPRouteParameter& p = route.parameters[i];
            EXPECT_EQ(parameters[i], JSONValue::object({{"name", p.name},
                                                        {"in", p.location},
                                                        {"required", p.required || p.location == "path"},
                                                        {"description", p.description},
                                                        {"schema", JSONValue::object({{"type", p.type}})}}));
        }
    }
    EXPECT_EQ(at(document, {"security"}), JSONValue::array({JSONValue::object({{"bearerAuth", JSONValue::Array{}}})}));
    EXPECT_EQ(at(paths, {"/v1/overview", "get", "parameters"}), JSONValue(JSONValue::Array{}));
    EXPECT_EQ(at(paths, {"/v1/search", "get", "parameters"}).arrayValue()->front().boolValue("required"), true);
    EXPECT_EQ(at(paths, {"/v1/days/{date}", "get", "parameters"}).arrayValue()->front().boolValue("required"), true);
    EXPECT_EQ(at(paths, {"/v1/days/{date}", "get", "parameters"}).arrayValue()->back().boolValue("required"), false);
}

TEST(OpenAPIDocumentTest, TopLevelMembersVersionTextAndServerPort) {
    for (int port : {47615, 0, 8080, 65535}) {
        const JSONValue document = OpenAPIDocument::make(port, ExternalAccessSettings{});
        EXPECT_EQ(keys(document),
                  (std::set<std::string>{"components", "info", "openapi", "paths", "security", "servers"}));
        EXPECT_EQ(at(document, {"servers"}),
                  JSONValue::array({JSONValue::object({{"url", "http://127.0.0.1:" + std::to_string(port)}})}));
        EXPECT_EQ(at(document, {"openapi"}), JSONValue("3.1.0"));
        EXPECT_EQ(at(document, {"info", "version"}), JSONValue("2"));
        EXPECT_EQ(at(document, {"info", "version"}).kind(), JSONValue::Case::string);
        EXPECT_EQ(keys(at(document, {"info"})), (std::set<std::string>{"description", "summary", "title", "version"}));
    }
}

TEST(OpenAPIDocumentTest, SlashesStayPlainInThePrettyText) {
    const std::string text = OpenAPIDocument::make(47615, allScopesOn()).encoded(true);
    EXPECT_NE(text.find("\"/v1/days/{date}/lanes\" : {"), std::string::npos);
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    EXPECT_NE(text.find("\"url\" : \"http://127.0.0.1:47615\""), std::string::npos);
}

}  // namespace
}  // namespace morrowlake
