#pragma once

#include <string>
#include <string_view>

namespace morrowlake {

// The texts that register the command-line tool with an AI client, built from the tool's path.
// Pure text building; any thread.
struct AccessSnippets {
    AccessSnippets() = delete;

    // A prompt asking an AI agent to register the tool's MCP server and call `overviewTool`
    // first. Core cannot see the MCP catalogue, so the caller passes its overview tool's name.
    static std::string agentPrompt(std::string_view helperPath, std::string_view overviewTool);
    // The path in single quotes for a shell, each single quote written '"'"'.
    static std::string shellQuoted(std::string_view text);
    // The inside of a JSON string (RFC 8259 escapes; forward slashes and non-ASCII kept).
    static std::string escaped(std::string_view text);
    static std::string claudeCodeCommand(std::string_view helperPath);
    static std::string codexFragment(std::string_view helperPath);
};

}  // namespace morrowlake
