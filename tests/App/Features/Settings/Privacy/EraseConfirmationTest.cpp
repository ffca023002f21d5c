// The erase confirmation's message for what exists on disk, in the Claude Code settings and in
// the keyring.

#include "App/Features/Settings/Privacy/EraseConfirmation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace morrowlake {
namespace {

const std::string hookLine =
    "\u00B7 The Claude Code hook entries (UserPromptSubmit, Stop, StopFailure, SessionEnd) in ~/.claude/settings.json";
const std::string tokenLine = "\u00B7 The local API token in your login keyring, and the record of what was read";

EraseConfirmation::Inputs inputs(std::vector<std::string> labels, ClaudeHookStatus hook, bool token) {
    EraseConfirmation::Inputs made;
    for (std::string& label : labels) made.items.push_back({label, "/home/ada/.local/share/Morrowlake/" + label});
    made.hook = std::move(hook);
    made.hasToken = token;
    made.container = "/home/ada/.local/share/Morrowlake";
    made.claudeSettings = "/home/ada/.claude/settings.json";
    made.home = "/home/ada";
    return made;
}

TEST(EraseConfirmationTest, TheMessageListsWhatExistsAndWhereItLives) {
    struct Case {
        const char* name;
        EraseConfirmation::Inputs inputs;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a fresh install", inputs({}, ClaudeHookStatus::makeNotInstalled(), false), "There is nothing stored yet."},
        {"an unreadable settings file is no hook",
         inputs({}, ClaudeHookStatus::makeSettingsUnreadable("not JSON"), false), "There is nothing stored yet."},
        {"items with hook and token",
         inputs({"The database", "Your settings", "The container itself"},
                ClaudeHookStatus::makeInstalled("/opt/morrowlake/hook.sh"), true),
         "\u00B7 The database\n\u00B7 Your settings\n\u00B7 The container itself\n" + hookLine + "\n" + tokenLine +
             "\n\nEverything is inside /home/ada/.local/share/Morrowlake, except the hook entries and the keyring "
             "token."},
        {"the token only", inputs({}, ClaudeHookStatus::makeNotInstalled(), true),
         tokenLine + "\n\nEverything is inside /home/ada/.local/share/Morrowlake, except the keyring token."},
        {"a partial hook", inputs({}, ClaudeHookStatus::makeInstalledPartially("/opt/hook.sh", {"Stop"}), false),
         hookLine + "\n\nEverything is inside /home/ada/.local/share/Morrowlake, except the hook entries."},
        {"a hook pointing elsewhere", inputs({}, ClaudeHookStatus::makeInstalledElsewhere("/old/hook.sh"), false),
         hookLine + "\n\nEverything is inside /home/ada/.local/share/Morrowlake, except the hook entries."},
        {"items only", inputs({"The database"}, ClaudeHookStatus::makeNotInstalled(), false),
         "\u00B7 The database\n\nEverything is inside /home/ada/.local/share/Morrowlake."},
    };
    for (const Case& c : cases) EXPECT_EQ(EraseConfirmation::description(c.inputs), c.text) << c.name;
}

TEST(EraseConfirmationTest, TheKeyringIsNamedInThisSystemsWords) {
    const std::string shown =
        EraseConfirmation::description(inputs({}, ClaudeHookStatus::makeNotInstalled(), true));
    EXPECT_NE(shown.find("The local API token in your login keyring"), std::string::npos) << shown;
    EXPECT_NE(shown.find("except the keyring token."), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Keychain"), std::string::npos) << shown;
}

}  // namespace
}  // namespace morrowlake
