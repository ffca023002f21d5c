#include "Core/Presentation/AccessSnippets.hpp"

#include <cstdio>

#include "Core/Foundation/PlatformWording.hpp"

namespace morrowlake {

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
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
                    out += buffer;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string AccessSnippets::claudeCodeCommand(std::string_view helperPath) {
    return "claude mcp add morrowlake -- " + shellQuoted(helperPath) + " mcp";
}

std::string AccessSnippets::codexFragment(std::string_view helperPath) {
    return "[mcp_servers.morrowlake]\ncommand = \"" + escaped(helperPath) + "\"\nargs = [\"mcp\"]";
}

std::string AccessSnippets::agentPrompt(std::string_view helperPath, std::string_view overviewTool) {
    std::string prompt = PlatformWording::text(
        "Connect to Morrowlake, the activity tracker on this Mac, so you can answer my questions about how I spend "
        "my time.");
    prompt +=
        "\n\nMorrowlake serves a read-only MCP server over stdio. Add it as a server named \"morrowlake\" for "
        "whichever client you are:\n- ";
    prompt += "Claude Code";
    prompt += ": run `";
    prompt += claudeCodeCommand(helperPath);
    prompt += "` (add --scope user to make it available in every project).\n- ";
    prompt += "Codex CLI";
    prompt += ": add this to ";
    prompt += "~/.codex/config.toml";
    prompt += ":\n";
    prompt += codexFragment(helperPath);
    prompt += "\n- Any other MCP client: a stdio server named \"morrowlake\" whose command is ";
    prompt += shellQuoted(helperPath);
    prompt += " with the single argument mcp.\n\nThen reload your MCP servers, or tell me if you need a restart. Call ";
    prompt += overviewTool;
    prompt +=
        " first and follow the instructions the server returns. If a tool says access is turned off, ask me to "
        "switch on Agent access in Morrowlake's sidebar; never read Morrowlake's database or files directly.";
    return prompt;
}

}  // namespace morrowlake
