#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TemporaryDirectory;
using testing::fileMode;
using testing::readFile;
using testing::writeFile;

class ClaudeHookInstallerTest : public ::testing::Test {
protected:
    fs::path settings() const { return home_.path() / ".claude" / "settings.json"; }
    fs::path script() const { return home_.path() / "opt" / "morrowlake" / "morrowlake-claude-hook.sh"; }
    ClaudeHookInstaller installer(bool verifies = false) const {
        return ClaudeHookInstaller(settings(), script(), verifies, home_.path());
    }
    void writeSettings(const std::string& text, mode_t mode = 0600) const {
        fs::create_directories(settings().parent_path());
        writeFile(settings(), text);
        ::chmod(settings().c_str(), mode);
    }
    json settingsJSON() const { return json::parse(readFile(settings())); }
    json ourGroup() const {
        return json{{"hooks", json::array({json{{"type", "command"},
                                                {"command", installer().command()},
                                                {"timeout", 5}}})}};
    }

    TemporaryDirectory home_;
};

TEST_F(ClaudeHookInstallerTest, InstallsIntoARealisticFileKeepingEverythingElseAndUninstallsBack) {
    const std::string old = "/Applications/Old.app/Contents/Resources/morrowlake-claude-hook.sh";
    const json original = {
        {"model", "opus"},
        {"permissions", {{"allow", json::array({"Bash(ls:*)", "Read(/etc/hosts)"})}}},
        {"env", {{"API_TOKEN", "not-a-real-token"}, {"ratio", 1.0}, {"greeting", "grüß dich"}}},
        {"hooks",
         {{"PreToolUse", json::array({json{{"matcher", "Bash"},
                                           {"hooks", json::array({json{{"type", "command"}, {"command", "lint"}}})}}})},
          {"UserPromptSubmit",
           json::array({json{{"hooks", json::array({json{{"type", "command"}, {"command", "other-tool"}}})}},
                        "not a group",
                        json{{"hooks", json::array({json{{"type", "command"},
                                                         {"command", "'" + old + "'"},
                                                         {"timeout", 5}}})}}})},
          {"Stop", json::array({json{{"matcher", ""},
                                     {"hooks", json::array({json{{"type", "command"},
                                                                 {"command", "'" + old + "'"}}})}}})}}}};
    const std::string originalText = original.dump(4);
    writeSettings(originalText);

    const ClaudeHookInstaller hooks = installer();
    EXPECT_EQ(hooks.status(), ClaudeHookStatus::makeInstalledElsewhere(old));

    const ClaudeHookChange change = hooks.plannedChange(true);
    EXPECT_FALSE(change.createsFile);
    EXPECT_EQ(change.currentText, originalText);
    EXPECT_TRUE(change.diff.starts_with("--- " + settings().string() + "\n+++ " + settings().string() + "\n"));
    EXPECT_EQ(readFile(settings()), originalText) << "planning writes nothing";

    EXPECT_EQ(hooks.install(), ClaudeHookStatus::makeInstalled(script().string()));
    EXPECT_EQ(readFile(settings()), change.proposedText);
    EXPECT_EQ(readFile(hooks.backupURL()), originalText);
    EXPECT_EQ(fileMode(settings()), 0600u);
    EXPECT_EQ(fileMode(hooks.backupURL()), 0600u);

    const json installed = settingsJSON();
    EXPECT_EQ(installed["model"], original["model"]);
    EXPECT_EQ(installed["permissions"], original["permissions"]);
    EXPECT_EQ(installed["env"], original["env"]);
    EXPECT_EQ(installed["hooks"]["PreToolUse"], original["hooks"]["PreToolUse"]);
    const json& prompts = installed["hooks"]["UserPromptSubmit"];
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[0], original["hooks"]["UserPromptSubmit"][0]) << "the foreign group stays first";
    EXPECT_EQ(prompts[1], "not a group");
    EXPECT_EQ(prompts[2], ourGroup()) << "the old group is replaced by ours at the end";
    EXPECT_EQ(installed["hooks"]["Stop"],
              json::array({json{{"matcher", ""}, {"hooks", json::array()}}, ourGroup()}));
    EXPECT_EQ(installed["hooks"]["StopFailure"], json::array({ourGroup()}));
    EXPECT_EQ(installed["hooks"]["SessionEnd"], json::array({ourGroup()}));
    EXPECT_EQ(hooks.status(), ClaudeHookStatus::makeInstalled(script().string()));

    const ClaudeHookChange again = hooks.plannedChange(true);
    EXPECT_TRUE(again.isNoop());
    EXPECT_EQ(again.diff, "");

    EXPECT_EQ(hooks.uninstall(), ClaudeHookStatus::makeNotInstalled());
    const json removed = settingsJSON();
    EXPECT_EQ(removed["env"], original["env"]);
    EXPECT_EQ(removed["hooks"]["PreToolUse"], original["hooks"]["PreToolUse"]);
    EXPECT_EQ(removed["hooks"]["UserPromptSubmit"],
              json::array({original["hooks"]["UserPromptSubmit"][0], "not a group"}));
    EXPECT_EQ(removed["hooks"]["Stop"], json::array({json{{"matcher", ""}, {"hooks", json::array()}}}));
    EXPECT_FALSE(removed["hooks"].contains("StopFailure"));
    EXPECT_EQ(hooks.status(), ClaudeHookStatus::makeNotInstalled());
}

TEST_F(ClaudeHookInstallerTest, UninstallOfOnlyOurHooksLeavesAnEmptyObject) {
    const ClaudeHookInstaller hooks = installer();
    hooks.install();
    hooks.uninstall();
    EXPECT_EQ(readFile(settings()), "{}\n");
}

TEST_F(ClaudeHookInstallerTest, UnreadableSettingsAreReportedAndNeverWritten) {
    struct Case {
        const char* text;
        const char* reasonEnd;
    };
    for (const Case& c : {Case{"[1, 2]", "the top level is not an object"}, Case{"{\"hooks\": {\"Stop\": [", ""},
                          Case{"\"just a string\"", "the top level is not an object"}}) {
        SCOPED_TRACE(c.text);
        writeSettings(c.text);
        fs::remove(installer().backupURL());
        const ClaudeHookStatus status = installer().status();
        ASSERT_EQ(status.value, ClaudeHookStatus::settingsUnreadable);
        EXPECT_TRUE(status.reason.starts_with(
            "~/.claude/settings.json is not valid JSON, so Morrowlake will not touch it: "));
        EXPECT_TRUE(status.reason.ends_with(c.reasonEnd));
        EXPECT_FALSE(status.isInstalled());
        for (bool installing : {true, false}) {
            try {
                installing ? installer().install() : installer().uninstall();
                ADD_FAILURE() << "expected a malformedSettings error";
            } catch (const ClaudeHookError& error) {
                EXPECT_EQ(error.errorCase(), ClaudeHookError::Case::malformedSettings);
                EXPECT_EQ(std::string(error.what()), status.reason);
            }
            EXPECT_THROW(installer().plannedChange(installing), ClaudeHookError);
        }
        EXPECT_EQ(readFile(settings()), c.text);
        EXPECT_FALSE(fs::exists(installer().backupURL()));
    }
}

TEST_F(ClaudeHookInstallerTest, EmptyFileCountsAsAnEmptyObject) {
    writeSettings("");
    EXPECT_EQ(installer().status(), ClaudeHookStatus::makeNotInstalled());
    installer().install();
    EXPECT_EQ(settingsJSON()["hooks"].size(), 4u);
    EXPECT_EQ(readFile(installer().backupURL()), "");
}

TEST_F(ClaudeHookInstallerTest, MissingFolderIsCreatedPrivateAndUninstallWithoutFileWritesNothing) {
    EXPECT_EQ(installer().uninstall(), ClaudeHookStatus::makeNotInstalled());
    EXPECT_FALSE(fs::exists(settings().parent_path()));

    const ClaudeHookChange change = installer().plannedChange(true);
    EXPECT_TRUE(change.createsFile);
    EXPECT_EQ(change.currentText, "");
    installer().install();
    EXPECT_EQ(fileMode(settings().parent_path()), 0700u);
    EXPECT_EQ(fileMode(settings()), 0600u);
    EXPECT_FALSE(fs::exists(installer().backupURL())) << "nothing to back up";
    EXPECT_EQ(readFile(settings()), change.proposedText);
}

// The backup holds the user's settings from before this program touched them: installing
// again writes nothing, and a file that already holds our handlers never replaces it.
TEST_F(ClaudeHookInstallerTest, InstallingAgainWritesNothingAndTheBackupKeepsTheOriginal) {
    const std::string original = "{\"model\": \"x\"}";
    writeSettings(original);
    const ClaudeHookInstaller hooks = installer();
    hooks.install();
    ASSERT_EQ(readFile(hooks.backupURL()), original);
    const auto inode = [](const fs::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t settingsInode = inode(settings());
    const ino_t backupInode = inode(hooks.backupURL());

    EXPECT_EQ(hooks.install(), ClaudeHookStatus::makeInstalled(script().string()));
    auto outcome = hooks.install(hooks.plannedChange(true));
    ASSERT_TRUE(std::holds_alternative<ClaudeHookStatus>(outcome));
    EXPECT_EQ(std::get<ClaudeHookStatus>(outcome), ClaudeHookStatus::makeInstalled(script().string()));
    EXPECT_EQ(inode(settings()), settingsInode) << "a no-op plan writes nothing";
    EXPECT_EQ(inode(hooks.backupURL()), backupInode);
    EXPECT_EQ(readFile(hooks.backupURL()), original);

    // The user edits the installed file; installing again rewrites it, the backup stays.
    json edited = settingsJSON();
    edited["theme"] = "dark";
    edited["hooks"].erase("SessionEnd");
    writeSettings(edited.dump());
    hooks.install();
    EXPECT_EQ(settingsJSON()["theme"], "dark");
    EXPECT_EQ(settingsJSON()["hooks"].size(), 4u);
    EXPECT_EQ(readFile(hooks.backupURL()), original) << "never replaced by a file holding our handlers";

    hooks.uninstall();
    EXPECT_EQ(readFile(hooks.backupURL()), original);
    const ino_t uninstalledInode = inode(settings());
    hooks.uninstall();
    EXPECT_EQ(inode(settings()), uninstalledInode) << "nothing left to remove: nothing written";

    // Without any backup, the file before the edit is kept even when it holds our handlers.
    hooks.install();
    const std::string withHandlers = readFile(settings());
    fs::remove(hooks.backupURL());
    writeSettings(withHandlers.substr(0, withHandlers.size() - 1) + " ");
    hooks.install();
    EXPECT_EQ(readFile(hooks.backupURL()), withHandlers.substr(0, withHandlers.size() - 1) + " ");
}

// A settings file nested deeper than any real one is refused like unreadable JSON, before it
// could exhaust the stack or memory.
TEST_F(ClaudeHookInstallerTest, DeeplyNestedSettingsAreRefusedAsUnreadable) {
    const auto nested = [](int depth) {
        return "{\"a\": " + std::string(static_cast<size_t>(depth - 1), '[') + std::string(static_cast<size_t>(depth - 1), ']') + "}";
    };
    writeSettings(nested(ClaudeHookInstaller::maximumNestingDepth));
    EXPECT_EQ(installer().status(), ClaudeHookStatus::makeNotInstalled()) << "the deepest accepted file";

    for (const int depth : {ClaudeHookInstaller::maximumNestingDepth + 1, 100'000}) {
        SCOPED_TRACE(depth);
        const std::string text = nested(depth);
        writeSettings(text);
        const ClaudeHookStatus status = installer().status();
        ASSERT_EQ(status.value, ClaudeHookStatus::settingsUnreadable);
        EXPECT_TRUE(status.reason.starts_with(
            "~/.claude/settings.json is not valid JSON, so Morrowlake will not touch it: "));
        EXPECT_THROW(installer().install(), ClaudeHookError);
        EXPECT_THROW(installer().plannedChange(true), ClaudeHookError);
        EXPECT_EQ(readFile(settings()), text);
    }
}

// Settings that are not a regular file are not read at all: a FIFO would hang the status.
TEST_F(ClaudeHookInstallerTest, SettingsThatAreNotARegularFileAreUnreadable) {
    fs::create_directories(settings().parent_path());
    ASSERT_EQ(::mkfifo(settings().c_str(), 0600), 0);
    const ClaudeHookStatus status = installer().status();
    ASSERT_EQ(status.value, ClaudeHookStatus::settingsUnreadable);
    EXPECT_TRUE(status.reason.ends_with("it is not a regular file"));
    EXPECT_THROW(installer().install(), ClaudeHookError);
    EXPECT_THROW(installer().uninstall(), ClaudeHookError);
    EXPECT_TRUE(fs::is_fifo(settings()));
    EXPECT_FALSE(fs::exists(installer().backupURL()));
}

TEST_F(ClaudeHookInstallerTest, ModeOfTheOldFileIsKept) {
    writeSettings("{\"model\": \"x\"}", 0640);
    installer().install();
    EXPECT_EQ(fileMode(settings()), 0640u);
    EXPECT_EQ(fileMode(installer().backupURL()), 0640u);
}

TEST_F(ClaudeHookInstallerTest, LinkedSettingsAreWrittenThroughAndTheLinkStays) {
    const fs::path real = home_.path() / "dotfiles" / "claude.json";
    fs::create_directories(real.parent_path());
    writeFile(real, "{\"model\": \"x\"}");
    ::chmod(real.c_str(), 0600);
    fs::create_directories(settings().parent_path());
    fs::create_symlink("../dotfiles/claude.json", settings());

    installer().install();
    EXPECT_TRUE(fs::is_symlink(settings()));
    EXPECT_EQ(json::parse(readFile(real))["hooks"].size(), 4u);
    EXPECT_EQ(readFile(installer().backupURL()), "{\"model\": \"x\"}");
    EXPECT_FALSE(fs::is_symlink(installer().backupURL()));
}

TEST_F(ClaudeHookInstallerTest, BackupNeverFollowsALinkAtItsPath) {
    writeSettings("{\"model\": \"x\"}");
    const fs::path victim = home_.path() / "victim.txt";
    writeFile(victim, "keep me");
    fs::create_symlink(victim, installer().backupURL());

    installer().install();
    EXPECT_EQ(readFile(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(installer().backupURL()));
    EXPECT_EQ(readFile(installer().backupURL()), "{\"model\": \"x\"}");
}

TEST_F(ClaudeHookInstallerTest, LegacyQuotedFormCountsAsInstalledAndIsRewritten) {
    json settingsValue = json::object();
    for (const char* event : ClaudeHookInstaller::hookEventKeys) {
        settingsValue["hooks"][event] = json::array(
            {json{{"hooks", json::array({json{{"type", "command"}, {"command", *installer().legacyCommand()}}})}}});
    }
    writeSettings(settingsValue.dump());
    EXPECT_EQ(installer().status(), ClaudeHookStatus::makeInstalled(script().string()));
    installer().install();
    for (const char* event : ClaudeHookInstaller::hookEventKeys) {
        EXPECT_EQ(settingsJSON()["hooks"][event], json::array({ourGroup()})) << event;
    }
}

TEST_F(ClaudeHookInstallerTest, PartialInstallNamesTheMissingEvents) {
    json settingsValue;
    for (const char* event : {"UserPromptSubmit", "Stop"}) settingsValue["hooks"][event] = json::array({ourGroup()});
    writeSettings(settingsValue.dump());
    const ClaudeHookStatus status = installer().status();
    EXPECT_EQ(status, ClaudeHookStatus::makeInstalledPartially(script().string(), {"StopFailure", "SessionEnd"}));
    EXPECT_TRUE(status.isInstalled());
    EXPECT_TRUE(status.needsUpdate());
}

TEST_F(ClaudeHookInstallerTest, OnlyHandlersNamingOurScriptFileAreOurs) {
    const std::vector<std::string> foreign = {"echo morrowlake-claude-hook.sh is great",
                                              "/home/u/bin/morrowlake-claude-hook-wrapper.sh",
                                              "'/x/morrowlake-claude-hook.sh' --flag"};
    json settingsValue;
    for (const std::string& command : foreign) {
        settingsValue["hooks"]["Stop"].push_back(
            json{{"hooks", json::array({json{{"type", "command"}, {"command", command}}})}});
    }
    writeSettings(settingsValue.dump());
    EXPECT_EQ(installer().status(), ClaudeHookStatus::makeNotInstalled());
    installer().install();
    installer().uninstall();
    EXPECT_EQ(settingsJSON(), settingsValue);

    EXPECT_TRUE(ClaudeHookInstaller::isMorrowlakeHandler(json{{"command", "  \"/a b/morrowlake-claude-hook.sh\" "}}));
    EXPECT_TRUE(ClaudeHookInstaller::isMorrowlakeHandler(json{{"command", "morrowlake-claude-hook.sh"}}));
    EXPECT_FALSE(ClaudeHookInstaller::isMorrowlakeHandler(json{{"command", 3}}));
    EXPECT_FALSE(ClaudeHookInstaller::isMorrowlakeHandler(json::array({"morrowlake-claude-hook.sh"})));
}

TEST_F(ClaudeHookInstallerTest, QuotingRoundTrips) {
    const ClaudeHookInstaller quoted(settings(), "/Users/o'brien/morrowlake-claude-hook.sh", false, home_.path());
    EXPECT_EQ(quoted.command(), "'/Users/o'\"'\"'brien/morrowlake-claude-hook.sh'");
    EXPECT_EQ(ClaudeHookInstaller::unquoted(quoted.command()), "/Users/o'brien/morrowlake-claude-hook.sh");
    EXPECT_EQ(quoted.legacyCommand(), "\"/Users/o'brien/morrowlake-claude-hook.sh\"");
    for (const char* path : {"/a$b/x.sh", "/a`b/x.sh", "/a\\b/x.sh", "/a\"b/x.sh", "/a!b/x.sh"}) {
        EXPECT_FALSE(ClaudeHookInstaller(settings(), path, false, home_.path()).legacyCommand()) << path;
    }

    struct Case {
        const char* command;
        const char* path;
    };
    // Every path comes back from its quoted form, also one that holds the other quoting form.
    for (const char* path : {"/a/o'brien/x.sh", "/a/x'\\''y.sh", "/a/x'\"'\"'y.sh", "/'", "''", "/a/'\\'/'\\''"}) {
        EXPECT_EQ(ClaudeHookInstaller::unquoted(ClaudeHookInstaller::shellQuoted(path)), path) << path;
    }

    for (const Case& c : {Case{" \t'/a/b.sh'\t ", "/a/b.sh"}, Case{"\"/a/'b'.sh\"", "/a/'b'.sh"},
                          Case{"'/a/o'\\''k.sh'", "/a/o'k.sh"}, Case{"/plain/path.sh", "/plain/path.sh"},
                          Case{"'", "'"}, Case{"''", ""}}) {
        EXPECT_EQ(ClaudeHookInstaller::unquoted(c.command), c.path) << c.command;
    }
}

TEST_F(ClaudeHookInstallerTest, TransientLocationRefusesInstallBeforeTheFileIsRead) {
    writeSettings("[not json");
    const fs::path downloaded = home_.path() / "Downloads" / "Morrowlake" / "morrowlake-claude-hook.sh";
    const ClaudeHookInstaller hooks(settings(), downloaded, true, home_.path());
    try {
        hooks.install();
        FAIL() << "expected appNotInstalled";
    } catch (const ClaudeHookError& error) {
        EXPECT_EQ(error.errorCase(), ClaudeHookError::Case::appNotInstalled);
        EXPECT_EQ(error.detail(), "the Downloads folder");
        EXPECT_TRUE(std::string(error.what()).starts_with("Morrowlake is running from the Downloads folder, "));
    }
    EXPECT_THROW(hooks.plannedChange(true), ClaudeHookError);
    try {
        hooks.uninstall();  // no location check on the way out: the file's own error shows
        FAIL() << "expected malformedSettings";
    } catch (const ClaudeHookError& error) {
        EXPECT_EQ(error.errorCase(), ClaudeHookError::Case::malformedSettings);
    }

    const std::string home = home_.path().string();
    EXPECT_EQ(ClaudeHookInstaller::transientLocation("/private/var/folders/x/AppTranslocation/y/s.sh", home),
              "a temporary copy the system made of it");
    EXPECT_EQ(ClaudeHookInstaller::transientLocation(home + "/Downloads/../Downloads/a/s.sh", home),
              "the Downloads folder");
    EXPECT_EQ(ClaudeHookInstaller::transientLocation(home + "/DownloadsOld/s.sh", home), std::nullopt);
    EXPECT_EQ(ClaudeHookInstaller::transientLocation(script(), home), std::nullopt);
}

TEST_F(ClaudeHookInstallerTest, ReviewedChangeIsWrittenOnlyWhileTheFileStillMatchesIt) {
    writeSettings("{\"model\": \"a\"}");
    const ClaudeHookChange reviewed = installer().plannedChange(true);

    writeSettings("{\"model\": \"b\"}");  // the user edits the file meanwhile
    auto outcome = installer().install(reviewed);
    ASSERT_TRUE(std::holds_alternative<ClaudeHookChange>(outcome));
    const ClaudeHookChange replanned = std::get<ClaudeHookChange>(outcome);
    EXPECT_EQ(readFile(settings()), "{\"model\": \"b\"}") << "the edit is not overwritten";
    EXPECT_EQ(replanned.currentText, "{\"model\": \"b\"}");
    EXPECT_EQ(json::parse(replanned.proposedText)["model"], "b");

    outcome = installer().install(replanned);
    ASSERT_TRUE(std::holds_alternative<ClaudeHookStatus>(outcome));
    EXPECT_EQ(std::get<ClaudeHookStatus>(outcome), ClaudeHookStatus::makeInstalled(script().string()));
    EXPECT_EQ(readFile(settings()), replanned.proposedText);

    const ClaudeHookChange removal = installer().plannedChange(false);
    outcome = installer().uninstall(removal);
    ASSERT_TRUE(std::holds_alternative<ClaudeHookStatus>(outcome));
    EXPECT_EQ(readFile(settings()), removal.proposedText);
    EXPECT_EQ(settingsJSON(), (json{{"model", "b"}}));
}

TEST_F(ClaudeHookInstallerTest, RemovalPlanWithNothingOfOursChangesNothing) {
    const ClaudeHookChange missing = installer().plannedChange(false);
    EXPECT_TRUE(missing.isNoop());
    EXPECT_EQ(missing.diff, "");

    writeSettings("{\"model\":\"b\"}");
    const ClaudeHookChange foreign = installer().plannedChange(false);
    EXPECT_TRUE(foreign.isNoop());
    EXPECT_EQ(foreign.proposedText, "{\"model\":\"b\"}");
    installer().uninstall();
    EXPECT_EQ(readFile(settings()), "{\"model\":\"b\"}");
    EXPECT_FALSE(fs::exists(installer().backupURL()));
}

TEST_F(ClaudeHookInstallerTest, SerializePinsTheLayout) {
    const json value = json::parse(R"({"z":1.0,"a":[1,{"b/c":"é\n","d":null}],"e":{},"f":[],"t":true})");
    EXPECT_EQ(ClaudeHookInstaller::serialize(value),
              "{\n"
              "  \"a\" : [\n"
              "    1,\n"
              "    {\n"
              "      \"b/c\" : \"é\\n\",\n"
              "      \"d\" : null\n"
              "    }\n"
              "  ],\n"
              "  \"e\" : {},\n"
              "  \"f\" : [],\n"
              "  \"t\" : true,\n"
              "  \"z\" : 1\n"
              "}\n");
    try {
        ClaudeHookInstaller::serialize(json(std::string("\xff")));
        FAIL() << "invalid UTF-8 cannot be written";
    } catch (const ClaudeHookError& error) {
        EXPECT_EQ(error.errorCase(), ClaudeHookError::Case::malformedSettings);
        EXPECT_TRUE(error.detail().starts_with("could not re-encode the settings: "));
    }
}

}  // namespace
}  // namespace morrowlake
