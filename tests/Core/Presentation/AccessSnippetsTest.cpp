#include "Core/Presentation/AccessSnippets.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include <nlohmann/json.hpp>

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

// What /bin/sh hands to the "claude" of `command`: one argument a line.
std::string shellArguments(const std::string& command) {
    const std::string script = "claude() { printf '%s\\n' \"$@\"; }; " + command;
    const std::string quoted = AccessSnippets::shellQuoted(script);
    std::string out;
    if (FILE* pipe = ::popen(("/bin/sh -c " + quoted).c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

TEST(AccessSnippetsTest, ADataFolderOtherThanTheDefaultIsNamedInEverySnippetAndThePrompt) {
    const std::string path = "/opt/Morrowlake/bin/morrowlake-cli";
    const std::string home = "/srv/it's \"work\" data";
    const std::vector<AccessSnippet> snippets = AccessSnippets::all(path, home);
    ASSERT_EQ(snippets.size(), 4u);
    EXPECT_EQ(snippets[0].text,
              "claude mcp add morrowlake --env MORROWLAKE_HOME='/srv/it'\"'\"'s \"work\" data' -- "
              "'/opt/Morrowlake/bin/morrowlake-cli' mcp");
    // Through a real shell: the variable reaches the client as one argument, whole.
    EXPECT_EQ(shellArguments(snippets[0].text),
              "mcp\nadd\nmorrowlake\n--env\nMORROWLAKE_HOME=/srv/it's \"work\" data\n--\n" + path + "\nmcp\n");
    EXPECT_EQ(snippets[1].text,
              "{\n"
              "  \"mcpServers\": {\n"
              "    \"morrowlake\": {\n"
              "      \"command\": \"/opt/Morrowlake/bin/morrowlake-cli\",\n"
              "      \"args\": [\"mcp\"],\n"
              "      \"env\": {\"MORROWLAKE_HOME\": \"/srv/it's \\\"work\\\" data\"}\n"
              "    }\n"
              "  }\n"
              "}");
    for (std::size_t index : {1u, 3u}) {
        SCOPED_TRACE(snippets[index].id);
        const nlohmann::json parsed = nlohmann::json::parse(snippets[index].text);
        EXPECT_EQ(parsed["mcpServers"]["morrowlake"]["env"]["MORROWLAKE_HOME"], home);
        EXPECT_EQ(parsed["mcpServers"]["morrowlake"]["command"], path);
    }
    EXPECT_EQ(snippets[2].text,
              "[mcp_servers.morrowlake]\n"
              "command = \"/opt/Morrowlake/bin/morrowlake-cli\"\n"
              "args = [\"mcp\"]\n"
              "env = { MORROWLAKE_HOME = \"/srv/it's \\\"work\\\" data\" }");

    const std::string prompt = AccessSnippets::agentPrompt(path, MCPTools::overview().name, home);
    EXPECT_NE(prompt.find(snippets[0].text), std::string::npos) << "claude-code";
    EXPECT_NE(prompt.find(snippets[2].text), std::string::npos) << "codex";
    EXPECT_NE(prompt.find("with the single argument mcp, and the environment variable MORROWLAKE_HOME set to "
                          "'/srv/it'\"'\"'s \"work\" data'.\n\n"),
              std::string::npos)
        << prompt;
    // The default folder needs no variable: the texts stay as they were.
    EXPECT_EQ(AccessSnippets::all(path, std::nullopt), AccessSnippets::all(path));
    EXPECT_EQ(AccessSnippets::all(path)[0].text.find("MORROWLAKE_HOME"), std::string::npos);
}

}  // namespace
}  // namespace morrowlake
