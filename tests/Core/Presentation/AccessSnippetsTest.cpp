#include "Core/Presentation/AccessSnippets.hpp"

#include <gtest/gtest.h>

#include "Support/GoldenFile.hpp"

namespace morrowlake {
namespace {

TEST(AccessSnippetsTest, ThePromptForAPathWithAQuoteAndABlank) {
    const std::string prompt = AccessSnippets::agentPrompt("/opt/it's here/morrowlake-cli", "morrowlake_overview");
    testing::expectSameAsGolden(prompt, __FILE__, "agent-prompt.txt");
    // The prompt holds the command and the fragment as the snippets build them.
    EXPECT_NE(prompt.find(AccessSnippets::claudeCodeCommand("/opt/it's here/morrowlake-cli")), std::string::npos);
    EXPECT_NE(prompt.find(AccessSnippets::codexFragment("/opt/it's here/morrowlake-cli")), std::string::npos);
    EXPECT_EQ(prompt.find("Mac"), std::string::npos);
}

TEST(AccessSnippetsTest, ShellAndJsonForms) {
    struct Case {
        const char* path;
        const char* shell;
        const char* json;
    };
    const Case cases[] = {
        {"/Users/a b/morrowlake-cli", "'/Users/a b/morrowlake-cli'", "/Users/a b/morrowlake-cli"},
        {"/tmp/it's/morrowlake-cli", "'/tmp/it'\"'\"'s/morrowlake-cli'", "/tmp/it's/morrowlake-cli"},
        {"/a\"b\\c", "'/a\"b\\c'", "/a\\\"b\\\\c"},
        {"/h\u00e9/\u65e5", "'/h\u00e9/\u65e5'", "/h\u00e9/\u65e5"},
        {"/t\tn\n\x01", "'/t\tn\n\x01'", "/t\\tn\\n\\u0001"},
        {"", "''", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AccessSnippets::shellQuoted(c.path), c.shell);
        EXPECT_EQ(AccessSnippets::escaped(c.path), c.json);
    }
    EXPECT_EQ(AccessSnippets::claudeCodeCommand("/tmp/it's/morrowlake-cli"),
              "claude mcp add morrowlake -- '/tmp/it'\"'\"'s/morrowlake-cli' mcp");
}

}  // namespace
}  // namespace morrowlake
