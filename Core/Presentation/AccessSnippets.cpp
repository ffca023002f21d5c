#include "Core/Presentation/AccessSnippets.hpp"

#include "Core/Foundation/JSONWriter.hpp"

namespace morrowlake {

namespace {

constexpr std::string_view claudeCodeTitle = "Claude Code";
constexpr std::string_view codexTitle = "Codex CLI";
constexpr std::string_view codexWhere = "~/.codex/config.toml";

// The variable that points the tool at a data folder other than the default one: a client
// starts the tool without the application's environment.
constexpr std::string_view homeVariable = "MORROWLAKE_HOME";

std::string claudeCodeCommand(std::string_view helperPath, const std::optional<std::string>& dataFolder) {
    std::string command = "claude mcp add morrowlake ";
    if (dataFolder) command += "--env " + std::string(homeVariable) + "=" + AccessSnippets::shellQuoted(*dataFolder) + " ";
    return command + "-- " + AccessSnippets::shellQuoted(helperPath) + " mcp";
}

std::string codexFragment(std::string_view helperPath, const std::optional<std::string>& dataFolder) {
    std::string fragment =
        "[mcp_servers.morrowlake]\ncommand = \"" + AccessSnippets::escaped(helperPath) + "\"\nargs = [\"mcp\"]";
    if (dataFolder)
        fragment += "\nenv = { " + std::string(homeVariable) + " = \"" + AccessSnippets::escaped(*dataFolder) + "\" }";
    return fragment;
}

// The members of the server's JSON object after "command", each on its own line at six spaces.
std::string jsonMembers(const std::optional<std::string>& dataFolder) {
    std::string members = ",\n      \"args\": [\"mcp\"]";
    if (dataFolder)
        members += ",\n      \"env\": {\"" + std::string(homeVariable) + "\": \"" + AccessSnippets::escaped(*dataFolder) + "\"}";
    return members;
}

}  // namespace

std::string AccessSnippets::shellQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\"'\"'";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string AccessSnippets::escaped(std::string_view text) {
    std::string quoted;
    JSONWriter::appendQuoted(quoted, text, JSONWriter::InvalidUTF8::replace);
    return quoted.substr(1, quoted.size() - 2);
}

std::vector<AccessSnippet> AccessSnippets::all(std::string_view helperPath, const std::optional<std::string>& dataFolder) {
    const std::string json = escaped(helperPath);
    const std::string members = jsonMembers(dataFolder);
    return {
        {"claude-code", std::string(claudeCodeTitle),
         "Run this in a terminal. Add --scope user to make it available everywhere.",
         claudeCodeCommand(helperPath, dataFolder), true},
        // Where the client keeps it on this system; the fragment itself is the same everywhere.
        {"claude-desktop", "Claude Desktop", "~/.config/Claude/claude_desktop_config.json",
         "{\n  \"mcpServers\": {\n    \"morrowlake\": {\n      \"command\": \"" + json + "\"" + members +
             "\n    }\n  }\n}",
         false},
        {"codex", std::string(codexTitle), std::string(codexWhere), codexFragment(helperPath, dataFolder), false},
        {"cursor", "Cursor", "~/.cursor/mcp.json, or .cursor/mcp.json in a project",
         "{\n  \"mcpServers\": {\n    \"morrowlake\": {\n      \"type\": \"stdio\",\n      \"command\": \"" + json +
             "\"" + members + "\n    }\n  }\n}",
         false},
    };
}

std::string AccessSnippets::agentPrompt(std::string_view helperPath, std::string_view overviewTool,
                                        const std::optional<std::string>& dataFolder) {
    std::string prompt = std::string(
        "Connect to Morrowlake, the activity tracker on this computer, so you can answer my questions about how I spend "
        "my time.");
    prompt +=
        "\n\nMorrowlake serves a read-only MCP server over stdio. Add it as a server named \"morrowlake\" for "
        "whichever client you are:\n- ";
    prompt += claudeCodeTitle;
    prompt += ": run `";
    prompt += claudeCodeCommand(helperPath, dataFolder);
    prompt += "` (add --scope user to make it available in every project).\n- ";
    prompt += codexTitle;
    prompt += ": add this to ";
    prompt += codexWhere;
    prompt += ":\n";
    prompt += codexFragment(helperPath, dataFolder);
    prompt += "\n- Any other MCP client: a stdio server named \"morrowlake\" whose command is ";
    prompt += shellQuoted(helperPath);
    prompt += " with the single argument mcp";
    if (dataFolder) {
        prompt += ", and the environment variable ";
        prompt += homeVariable;
        prompt += " set to ";
        prompt += shellQuoted(*dataFolder);
    }
    prompt += ".\n\nThen reload your MCP servers, or tell me if you need a restart. Call ";
    prompt += overviewTool;
    prompt +=
        " first and follow the instructions the server returns. If a tool says access is turned off, ask me to "
        "switch on Agent access in Morrowlake's sidebar; never read Morrowlake's database or files directly.";
    return prompt;
}

}  // namespace morrowlake
