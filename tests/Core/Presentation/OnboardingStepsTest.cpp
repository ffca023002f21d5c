#include "Core/Presentation/OnboardingSteps.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morrowlake {
namespace {

TEST(OnboardingStepsTest, HookStatusWordsAndSentences) {
    struct Case {
        ClaudeHookStatus status;
        const char* shortStatus;
        const char* text;
        bool canInstall;
    };
    const std::vector<Case> cases = {
        {ClaudeHookStatus::makeInstalled("/opt/m/morrowlake-claude-hook.sh"), "installed",
         "Installed. Morrowlake records when you prompted Claude and when it worked, while capture is on.", false},
        {ClaudeHookStatus::makeInstalledElsewhere("/home/ada/old/morrowlake-claude-hook.sh"), "installed elsewhere",
         "Installed, but pointing at ~/old/morrowlake-claude-hook.sh. Installing again repoints it here.", true},
        {ClaudeHookStatus::makeInstalledPartially("/s.sh", {"Stop", "StopFailure", "SessionEnd"}), "prompt times only",
         "Installed for prompt times only. Installing again adds Stop, StopFailure and SessionEnd, which is how "
         "Morrowlake sees when Claude was working rather than only when you asked.",
         true},
        {ClaudeHookStatus::makeInstalledPartially("/s.sh", {"Stop"}), "prompt times only",
         "Installed for prompt times only. Installing again adds Stop, which is how Morrowlake sees when Claude was "
         "working rather than only when you asked.",
         true},
        {ClaudeHookStatus::makeInstalledPartially("/s.sh", {"StopFailure"}), "update available",
         "Installed by an earlier version. Installing again adds StopFailure, so a turn that ends on an error also "
         "closes Claude's work interval.",
         true},
        {ClaudeHookStatus::makeInstalledPartially("/s.sh", {"UserPromptSubmit", "SessionEnd"}), "update available",
         "Installed by an earlier version. Installing again adds UserPromptSubmit and SessionEnd, so a turn that ends "
         "on an error also closes Claude's work interval.",
         true},
        {ClaudeHookStatus::makeSettingsUnreadable("line 1: unexpected end"), "settings unreadable",
         "Morrowlake will not touch this file: line 1: unexpected end", false},
        {ClaudeHookStatus::makeNotInstalled(), "not installed",
         "Not installed. Morrowlake would add 4 entries: UserPromptSubmit, Stop, StopFailure, SessionEnd.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortStatus);
        EXPECT_EQ(OnboardingSteps::claudeHookShortStatus(c.status), c.shortStatus);
        EXPECT_EQ(OnboardingSteps::claudeStatusText(c.status, "/home/ada"), c.text);
        EXPECT_EQ(OnboardingSteps::canInstallClaudeHook(c.status), c.canInstall);
    }
}

TEST(OnboardingStepsTest, ChangeNoteSaysWhatBecomesOfTheFile) {
    EXPECT_EQ(OnboardingSteps::claudeHookChangeNote(true),
              "Adds Morrowlake entries for UserPromptSubmit, Stop, StopFailure, SessionEnd. Claude Code has no "
              "settings file yet, so Morrowlake creates it with just these entries.");
    EXPECT_EQ(OnboardingSteps::claudeHookChangeNote(false),
              "Adds Morrowlake entries for UserPromptSubmit, Stop, StopFailure, SessionEnd. Other hooks and settings "
              "are preserved. The file is rewritten with sorted keys, which the diff above shows in full, and the old "
              "version is kept as settings.json.morrowlake-backup.");
    EXPECT_EQ(OnboardingSteps::claudeHookSkippedMessage,
              std::string("Skipped. Nothing was written; you can install it later in Settings › Capture."));
    EXPECT_EQ(OnboardingSteps::unfinishedRowTitle, std::string("Finish setting up"));
    EXPECT_EQ(OnboardingSteps::accessibilityPollSeconds, 2.0);
}

TEST(OnboardingStepsTest, InstalledMessageNamesTheBackupOnlyWhenAFileExisted) {
    EXPECT_EQ(OnboardingSteps::claudeHookInstalledMessage(true),
              "Installed. Claude Code had no settings file, so Morrowlake created one.");
    EXPECT_EQ(OnboardingSteps::claudeHookInstalledMessage(false),
              "Installed. The previous file is beside it as settings.json.morrowlake-backup.");
}

TEST(OnboardingStepsTest, AbbreviatingHomeAndListing) {
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    const Case cases[] = {
        {"/home/ada", "/home/ada", "~"},
        {"/home/ada/", "/home/ada", "~/"},
        {"/home/ada/code/x.sh", "/home/ada", "~/code/x.sh"},
        {"/home/adam/x.sh", "/home/ada", "/home/adam/x.sh"},
        {"/home/ada2", "/home/ada", "/home/ada2"},
        {"/opt/x.sh", "/home/ada", "/opt/x.sh"},
        {"/home/ada/x.sh", "", "/home/ada/x.sh"},
    };
    for (const Case& c : cases) EXPECT_EQ(OnboardingSteps::abbreviatingHome(c.path, c.home), c.shown) << c.path;

    EXPECT_EQ(OnboardingSteps::listing({}), "");
    EXPECT_EQ(OnboardingSteps::listing({"Stop"}), "Stop");
    EXPECT_EQ(OnboardingSteps::listing({"Stop", "SessionEnd"}), "Stop and SessionEnd");
    EXPECT_EQ(OnboardingSteps::listing({"a", "b", "c"}), "a, b and c");
    EXPECT_EQ(OnboardingSteps::listing({"a", "b", "c", "d"}), "a, b, c and d");
}

}  // namespace
}  // namespace morrowlake
