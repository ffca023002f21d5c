#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// One text that registers the command-line tool with an AI client.
struct AccessSnippet {
    std::string id;     // "claude-code", "claude-desktop", "codex" or "cursor"
    std::string title;  // the client's name
    std::string where;  // the configuration file, or for the command what to do with it
    std::string text;
    bool isCommand = false;  // a shell command rather than a fragment of a file

    friend bool operator==(const AccessSnippet&, const AccessSnippet&) = default;
};

// The texts that register the command-line tool with an AI client, built from the tool's path.
// Pure text building; any thread.
struct AccessSnippets {
    AccessSnippets() = delete;

    // The four snippets, always in the order claude-code, claude-desktop, codex, cursor. With
    // `dataFolder` (a data folder other than the default one) each also sets MORROWLAKE_HOME,
    // since a client starts the tool without the application's environment.
    static std::vector<AccessSnippet> all(std::string_view helperPath,
                                          const std::optional<std::string>& dataFolder = std::nullopt);
    // A prompt asking an AI agent to register the tool's MCP server and call `overviewTool`
    // first. Core cannot see the MCP catalogue, so the caller passes its overview tool's name.
    static std::string agentPrompt(std::string_view helperPath, std::string_view overviewTool,
                                   const std::optional<std::string>& dataFolder = std::nullopt);

    // The path in single quotes for a shell, each single quote written '"'"'.
    static std::string shellQuoted(std::string_view text);
    // The inside of a JSON string, as the JSON writer escapes it: forward slashes and non-ASCII
    // kept, an ill-formed UTF-8 sequence written as U+FFFD (JSON holds only Unicode text).
    static std::string escaped(std::string_view text);
};

}  // namespace morrowlake
