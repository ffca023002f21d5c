#include "Core/Presentation/AccessSnippets.hpp"

#include <gtest/gtest.h>

#include "Access/MCPTools.hpp"
#include "Support/GoldenFile.hpp"

namespace morrowlake {
namespace {

TEST(AccessSnippetsTest, TheFourSnippetsForOnePath) {
    const std::vector<AccessSnippet> snippets = AccessSnippets::all("/opt/Morrowlake/bin/morrowlake-cli");
    const std::vector<AccessSnippet> expected = {
        {"claude-code", "Claude Code", "Run this in a terminal. Add --scope user to make it available everywhere.",
         "claude mcp add morrowlake -- '/opt/Morrowlake/bin/morrowlake-cli' mcp", true},
        {"claude-desktop", "Claude Desktop", "~/.config/Claude/claude_desktop_config.json",
         "{\n"
         "  \"mcpServers\": {\n"
         "    \"morrowlake\": {\n"
         "      \"command\": \"/opt/Morrowlake/bin/morrowlake-cli\",\n"
         "      \"args\": [\"mcp\"]\n"
         "    }\n"
         "  }\n"
         "}",
         false},
        {"codex", "Codex CLI", "~/.codex/config.toml",
         "[mcp_servers.morrowlake]\n"
         "command = \"/opt/Morrowlake/bin/morrowlake-cli\"\n"
         "args = [\"mcp\"]",
         false},
        {"cursor", "Cursor", "~/.cursor/mcp.json, or .cursor/mcp.json in a project",
         "{\n"
         "  \"mcpServers\": {\n"
         "    \"morrowlake\": {\n"
         "      \"type\": \"stdio\",\n"
         "      \"command\": \"/opt/Morrowlake/bin/morrowlake-cli\",\n"
         "      \"args\": [\"mcp\"]\n"
         "    }\n"
         "  }\n"
         "}",
         false},
    };
    ASSERT_EQ(snippets.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(expected[index].id);
        EXPECT_EQ(snippets[index], expected[index]);
    }
}

// Q, the shell form, and E, the JSON form, as each snippet carries them.
TEST(AccessSnippetsTest, ShellAndJsonFormsInEverySnippet) {
    struct Case {
        const char* name;
        std::string path;
        std::string shell;
        std::string json;
    };
    const Case cases[] = {
        {"a blank", "/Users/a b/morrowlake-cli", "'/Users/a b/morrowlake-cli'", "/Users/a b/morrowlake-cli"},
        {"a single quote", "/tmp/it's/morrowlake-cli", "'/tmp/it'\"'\"'s/morrowlake-cli'", "/tmp/it's/morrowlake-cli"},
        {"a double quote and a backslash", "/a\"b\\c", "'/a\"b\\c'", "/a\\\"b\\\\c"},
        {"non-ASCII letters", "/h\u00e9/\u65e5\u672c", "'/h\u00e9/\u65e5\u672c'", "/h\u00e9/\u65e5\u672c"},
        {"control characters", "/t\tn\n\x01\x1f\b\f\r", "'/t\tn\n\x01\x1f\b\f\r'", "/t\\tn\\n\\u0001\\u001f\\b\\f\\r"},
        {"the empty path", "", "''", ""},
        // A path is bytes; JSON holds Unicode text, so an ill-formed byte becomes U+FFFD there.
        {"an invalid UTF-8 byte", "/a\xff b", "'/a\xff b'", "/a\uFFFD b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccessSnippets::shellQuoted(c.path), c.shell);
        EXPECT_EQ(AccessSnippets::escaped(c.path), c.json);
        const std::vector<AccessSnippet> snippets = AccessSnippets::all(c.path);
        ASSERT_EQ(snippets.size(), 4u);
        EXPECT_EQ(snippets[0].text, "claude mcp add morrowlake -- " + c.shell + " mcp");
        EXPECT_NE(snippets[1].text.find("      \"command\": \"" + c.json + "\",\n"), std::string::npos);
        EXPECT_EQ(snippets[2].text, "[mcp_servers.morrowlake]\ncommand = \"" + c.json + "\"\nargs = [\"mcp\"]");
        EXPECT_NE(snippets[3].text.find("      \"command\": \"" + c.json + "\",\n"), std::string::npos);
        for (const AccessSnippet& snippet : snippets) {
            EXPECT_EQ(snippet.isCommand, snippet.id == "claude-code") << snippet.id;
        }
        // Every text is built, the empty path's too, and the prompt carries the same forms.
        const std::string prompt = AccessSnippets::agentPrompt(c.path, "morrowlake_overview");
        EXPECT_NE(prompt.find("run `" + snippets[0].text + "`"), std::string::npos);
        EXPECT_NE(prompt.find(":\n" + snippets[2].text + "\n- Any other"), std::string::npos);
        EXPECT_NE(prompt.find("whose command is " + c.shell + " with"), std::string::npos);
    }
}

TEST(AccessSnippetsTest, ThePromptHoldsTheSnippetsAndTheCatalogueOverviewName) {
    const std::string path = "/opt/it's here/morrowlake-cli";
    const std::string prompt = AccessSnippets::agentPrompt(path, MCPTools::overview().name);
    testing::expectSameAsGolden(prompt, __FILE__, "agent-prompt.txt");
    const std::vector<AccessSnippet> snippets = AccessSnippets::all(path);
    EXPECT_NE(prompt.find(snippets[0].text), std::string::npos) << "claude-code";
    EXPECT_NE(prompt.find(snippets[2].text), std::string::npos) << "codex";
    EXPECT_NE(prompt.find("Call " + MCPTools::overview().name + " first"), std::string::npos);
    EXPECT_EQ(prompt.find("Mac"), std::string::npos) << "the desktop's own words";
}

}  // namespace
}  // namespace morrowlake
