#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Access/JSONValue.hpp"

namespace morrowlake {

// One read-only tool the MCP server offers.
struct MCPTool {
    std::string name;  // the prefix and the tool's own name
    std::string title;
    std::string description;
    JSONValue inputSchema;  // a JSON Schema object of the arguments

    // Exactly the four members name, title, description and inputSchema.
    JSONValue json() const;

    friend bool operator==(const MCPTool&, const MCPTool&) = default;
};

// The fixed catalogue of the thirteen tools and the instructions every initialize returns.
// Every constant is built on first use (safe from many threads at once) and never changes;
// the numbers in its texts are the access queries' page sizes and the capture defaults.
struct MCPTools {
    static constexpr std::string_view prefix = "morrowlake_";

    static const MCPTool& overview();
    static const MCPTool& places();
    static const MCPTool& dayLanes();
    static const MCPTool& changes();
    static const MCPTool& agentWork();
    static const MCPTool& listDays();
    static const MCPTool& getDay();
    static const MCPTool& listThreads();
    static const MCPTool& getThread();
    static const MCPTool& listWeeks();
    static const MCPTool& stats();
    static const MCPTool& rawEvents();
    static const MCPTool& search();

    // The thirteen tools in catalogue order.
    static const std::vector<MCPTool>& all();
    // The tool whose full name is exactly `name` (case-sensitive, no prefix added, nothing
    // trimmed), or none. Points into `all()`.
    static const MCPTool* tool(std::string_view name);
    // {"tools": [every tool's json, in catalogue order]}, the body of tools/list.
    static const JSONValue& listJSON();

    // The `from` and `to` arguments several tools share.
    static const JSONValue& dayFrom();
    static const JSONValue& dayTo();

    // An input schema: type "object", the properties, the required names (always present)
    // and additionalProperties false.
    static JSONValue schema(JSONValue::Object properties, std::vector<std::string> required);
    // A page-size argument: integer from 1 to `max`; its default is stated only in the text.
    static JSONValue limit(std::string description, int64_t max);

    // The text of every initialize result: 26 lines, no line feed after the last.
    static const std::string& instructions();
    // Put in front of the instructions while external access is off; ends with a line feed.
    static const std::string& accessOffParagraph();
};

}  // namespace morrowlake
