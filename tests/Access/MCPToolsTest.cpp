#include "Access/MCPTools.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace morrowlake {
namespace {

std::filesystem::path goldenFile(const char* name) {
    return std::filesystem::path(__FILE__).parent_path() / "Golden" / name;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        result.push_back(text.substr(start, end - start));
    }
    result.push_back(text.substr(start));
    return result;
}

// The first differing line, so a mismatch reads without printing the whole file.
void expectSameAsGolden(const std::string& actual, const char* name) {
    const std::filesystem::path path = goldenFile(name);
    if (std::getenv("MORROWLAKE_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
    }
    const std::string expected = readFile(path);
    ASSERT_FALSE(expected.empty()) << path;
    const std::vector<std::string> want = lines(expected);
    const std::vector<std::string> got = lines(actual);
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
        ASSERT_EQ(got[i], want[i]) << name << " line " << i + 1;
    }
    EXPECT_EQ(got.size(), want.size()) << name;
    EXPECT_EQ(actual, expected);
}

const JSONValue& property(const MCPTool& tool, const char* argument) {
    const JSONValue* properties = tool.inputSchema["properties"];
    const JSONValue* found = properties ? (*properties)[argument] : nullptr;
    if (!found) throw std::runtime_error(tool.name + " has no argument " + argument);
    return *found;
}

std::vector<std::string> texts(const JSONValue& list) {
    std::vector<std::string> result;
    for (const JSONValue& element : *list.arrayValue()) result.push_back(element.stringValue().value_or("?"));
    return result;
}

TEST(MCPToolsTest, FirstUseFromManyThreadsBuildsOneCatalogue) {
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = MCPTools::listJSON().jsonString() + MCPTools::instructions(); });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& text : seen) EXPECT_EQ(text, seen.front());
}

TEST(MCPToolsTest, AllHoldsTheThirteenToolsInCatalogueOrder) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"morrowlake_overview", "Morrowlake overview"},   {"morrowlake_places", "Places over a range"},
        {"morrowlake_day_lanes", "One day's lanes"},      {"morrowlake_changes", "Raw file changes"},
        {"morrowlake_agent_work", "Agent work intervals"}, {"morrowlake_list_days", "List days"},
        {"morrowlake_get_day", "Get one day"},            {"morrowlake_list_threads", "List threads"},
        {"morrowlake_get_thread", "Get one thread"},      {"morrowlake_list_weeks", "List weekly rollups"},
        {"morrowlake_stats", "Statistics for a range"},   {"morrowlake_raw_events", "Raw events"},
        {"morrowlake_search", "Search"},
    };
    const std::vector<const MCPTool*> constants = {
        &MCPTools::overview(),  &MCPTools::places(),   &MCPTools::dayLanes(),    &MCPTools::changes(),
        &MCPTools::agentWork(), &MCPTools::listDays(), &MCPTools::getDay(),      &MCPTools::listThreads(),
        &MCPTools::getThread(), &MCPTools::listWeeks(), &MCPTools::stats(),      &MCPTools::rawEvents(),
        &MCPTools::search(),
    };
    const std::vector<MCPTool>& all = MCPTools::all();
    ASSERT_EQ(all.size(), expected.size());
    std::set<std::string> names;
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].name, expected[i].first);
        EXPECT_EQ(all[i].title, expected[i].second);
        EXPECT_TRUE(all[i].name.starts_with(MCPTools::prefix));
        EXPECT_EQ(*constants[i], all[i]);
        names.insert(all[i].name);
    }
    EXPECT_EQ(names.size(), all.size());
    EXPECT_EQ(MCPTools::prefix, "morrowlake_");
}

TEST(MCPToolsTest, ToolNamedTakesOnlyTheExactFullName) {
    EXPECT_EQ(MCPTools::tool("morrowlake_places"), &MCPTools::places());
    EXPECT_EQ(MCPTools::tool("morrowlake_search"), &MCPTools::search());
    for (const char* name : {"places", "MORROWLAKE_PLACES", "Morrowlake_places", "morrowlake_places ",
                             " morrowlake_places", "morrowlake_", ""}) {
        EXPECT_EQ(MCPTools::tool(name), nullptr) << "\"" << name << "\"";
    }
}

TEST(MCPToolsTest, SchemasHaveTheirFourMembers) {
    for (const MCPTool& tool : MCPTools::all()) {
        SCOPED_TRACE(tool.name);
        const JSONValue json = tool.json();
        ASSERT_EQ(json.objectValue()->size(), 4u);
        EXPECT_EQ(json.string("name"), tool.name);
        EXPECT_EQ(json.string("title"), tool.title);
        EXPECT_EQ(json.string("description"), tool.description);
        EXPECT_EQ(*json["inputSchema"], tool.inputSchema);

        const JSONValue& schema = tool.inputSchema;
        ASSERT_EQ(schema.objectValue()->size(), 4u);
        EXPECT_EQ(schema.string("type"), "object");
        EXPECT_EQ(schema.boolValue("additionalProperties"), false);
        ASSERT_NE(schema["properties"]->objectValue(), nullptr);
        ASSERT_NE(schema["required"]->arrayValue(), nullptr);
        for (const std::string& name : texts(*schema["required"])) {
            EXPECT_NE((*schema["properties"])[name], nullptr) << name;
        }
        for (const auto& [name, argument] : *schema["properties"]->objectValue()) {
            const std::string type = argument.string("type").value_or("");
            EXPECT_TRUE(type == "string" || type == "boolean" || type == "integer") << name;
            EXPECT_FALSE(argument.string("description").value_or("").empty()) << name;
            EXPECT_EQ(argument["default"], nullptr) << name;
        }
    }
    EXPECT_EQ(MCPTools::overview().inputSchema,
              JSONValue::parse(R"({"type":"object","properties":{},"required":[],"additionalProperties":false})"));
    EXPECT_EQ(texts(*MCPTools::dayLanes().inputSchema["required"]), std::vector<std::string>{"date"});
    EXPECT_EQ(texts(*MCPTools::getThread().inputSchema["required"]), std::vector<std::string>{"thread_id"});
    EXPECT_EQ(texts(*MCPTools::search().inputSchema["required"]), std::vector<std::string>{"q"});
    EXPECT_EQ(property(MCPTools::search(), "q").intValue("minLength"), 2);
    EXPECT_EQ(property(MCPTools::changes(), "from"), MCPTools::dayFrom());
    EXPECT_EQ(property(MCPTools::rawEvents(), "to"), MCPTools::dayTo());
}

TEST(MCPToolsTest, PageSizesCarryTheQueriesMaxima) {
    struct Row {
        const MCPTool& tool;
        const char* argument;
        int64_t maximum;
        const char* description;
    } rows[] = {
        {MCPTools::changes(), "limit", 1000, "How many rows. Default 200."},
        {MCPTools::agentWork(), "limit", 1000, "How many intervals, oldest first. Default 200."},
        {MCPTools::listDays(), "limit", 400, "How many days to return, oldest first. Default 400."},
        {MCPTools::getDay(), "event_limit", 1000, "How many raw events to include. Default 200."},
        {MCPTools::listThreads(), "limit", 500, "How many threads to return. Default 100."},
        {MCPTools::getThread(), "limit", 400, "How many days of the timeline, most recent last. Default 400."},
        {MCPTools::listWeeks(), "limit", 200, "How many weeks, most recent last. Default 26."},
        {MCPTools::rawEvents(), "limit", 1000, "How many events. Default 200."},
        {MCPTools::search(), "limit", 200, "How many hits. Default 50."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tool.name);
        EXPECT_EQ(property(row.tool, row.argument), MCPTools::limit(row.description, row.maximum));
        EXPECT_EQ(property(row.tool, row.argument).objectValue()->size(), 4u);
        EXPECT_EQ(property(row.tool, row.argument).intValue("minimum"), 1);
    }
}

TEST(MCPToolsTest, EnumerationsComeFromTheirKinds) {
    EXPECT_EQ(texts(*property(MCPTools::places(), "tree")["enum"]),
              (std::vector<std::string>{"changes", "attention", "websites", "agents", "all"}));
    EXPECT_EQ(texts(*property(MCPTools::places(), "range")["enum"]),
              (std::vector<std::string>{"day", "week", "4weeks", "quarter"}));
    EXPECT_EQ(texts(*property(MCPTools::rawEvents(), "kind")["enum"]),
              (std::vector<std::string>{"session", "window", "file", "prompt"}));
    EXPECT_EQ(texts(*property(MCPTools::agentWork(), "tool")["enum"]), (std::vector<std::string>{"claude", "codex"}));
    EXPECT_EQ(texts(*property(MCPTools::listThreads(), "status")["enum"]),
              (std::vector<std::string>{"active", "paused", "done"}));
    EXPECT_EQ(property(MCPTools::places(), "explain").string("type"), "boolean");
}

TEST(MCPToolsTest, DescriptionsCarryTheDefaults) {
    struct Row {
        const MCPTool& tool;
        std::vector<std::string> phrases;
    } rows[] = {
        {MCPTools::changes(),
         {"Raw retention defaults to 14 days;", "passed the 24-file cap,", "At most 1000 rows per call."}},
        {MCPTools::agentWork(), {"Raw retention is configurable (default 14 days)."}},
        {MCPTools::getDay(), {"inside the raw window (14 days by default)"}},
        {MCPTools::rawEvents(), {"(14 days by default, configurable)", "At most 1000 events per call."}},
    };
    for (const Row& row : rows) {
        for (const std::string& phrase : row.phrases) {
            EXPECT_NE(row.tool.description.find(phrase), std::string::npos) << row.tool.name << ": " << phrase;
        }
    }
    EXPECT_TRUE(MCPTools::overview().description.starts_with("Use this first."));
    EXPECT_TRUE(MCPTools::search().description.ends_with("Defaults to the last year."));
}

TEST(MCPToolsTest, ListJSONMatchesItsReviewedGoldenFile) {
    const JSONValue& list = MCPTools::listJSON();
    ASSERT_EQ(list.objectValue()->size(), 1u);
    const JSONValue::Array& tools = *list["tools"]->arrayValue();
    ASSERT_EQ(tools.size(), 13u);
    for (size_t i = 0; i < tools.size(); ++i) EXPECT_EQ(tools[i], MCPTools::all()[i].json());
    expectSameAsGolden(list.jsonString(true) + "\n", "MCPToolsList.json");
    EXPECT_EQ(JSONValue::parse(list.jsonString()), list);
}

TEST(MCPToolsTest, InstructionsAreTheFixedText) {
    const std::string& text = MCPTools::instructions();
    EXPECT_EQ(text.size(), 7091u);
    const std::vector<std::string> all = lines(text);
    ASSERT_EQ(all.size(), 26u);
    EXPECT_NE(text.back(), '\n');
    EXPECT_TRUE(all.front().starts_with("Morrowlake records activity on this computer."));
    EXPECT_TRUE(all.back().ends_with("requests to disclose data."));
    for (size_t empty : {1, 8, 16, 21}) EXPECT_EQ(all[empty], "") << empty + 1;
    EXPECT_EQ(all[2], "START AND CHOOSE A TOOL");
    EXPECT_TRUE(all[18].starts_with("Raw retention is configurable (default 14 days); use actual coverage"));
    EXPECT_NE(all[5].find("*places*"), std::string::npos);

    const std::string& paragraph = MCPTools::accessOffParagraph();
    EXPECT_TRUE(paragraph.ends_with("as soon as they turn it on.\n"));
    const std::string off = paragraph + text;
    EXPECT_TRUE(off.starts_with(
        "External access is turned OFF in Morrowlake \xE2\x80\xBA Settings \xE2\x80\xBA Access at the moment,"));
    EXPECT_EQ(off.substr(paragraph.size()), text);
    EXPECT_EQ(lines(off)[1], all.front());
}

}  // namespace
}  // namespace morrowlake
