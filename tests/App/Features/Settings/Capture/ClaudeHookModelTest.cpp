#include "App/Features/Settings/Capture/ClaudeHookModel.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::readFile;
using testing::TemporaryDirectory;
using testing::writeFile;
using HookField = ClaudeHookModel::Field;

constexpr const char* removed = "Removed. Morrowlake no longer records when Claude Code works.";
constexpr const char* created = "Installed. Claude Code had no settings file, so Morrowlake created one.";
constexpr const char* backedUp = "Installed. The previous file is beside it as settings.json.morrowlake-backup.";

class ClaudeHookModelTest : public ::testing::Test {
protected:
    fs::path settings() const { return home.path() / ".claude" / "settings.json"; }
    fs::path backup() const { return home.path() / ".claude" / "settings.json.morrowlake-backup"; }
    fs::path installedScript() const { return home.path() / "opt" / "morrowlake" / "morrowlake-claude-hook.sh"; }
    ClaudeHookInstaller installer(const fs::path& script) const {
        return ClaudeHookInstaller(settings(), script, true, home.path());
    }
    void writeSettings(const std::string& text) const {
        fs::create_directories(settings().parent_path());
        writeFile(settings(), text);
    }
    std::optional<std::string> fileText(const fs::path& path) const {
        if (!fs::exists(path)) return std::nullopt;
        return readFile(path);
    }
    // The fields each notification named, in order.
    void record(ClaudeHookModel& state) {
        recorded = std::make_shared<std::vector<HookField>>();
        QObject::connect(&state, &ClaudeHookModel::changed, [fields = recorded](HookField field) { fields->push_back(field); });
    }
    std::vector<HookField> notified() { return std::exchange(*recorded, {}); }

    TemporaryDirectory home;
    std::shared_ptr<std::vector<HookField>> recorded;
};

// One table over real settings files: what the state reads, what a review offers, what an
// install writes and says, and what a removal leaves.
TEST_F(ClaudeHookModelTest, ReviewInstallAndRemoveOverRealSettingsFiles) {
    const std::string ours = ClaudeHookInstaller::shellQuoted(installedScript().string());
    const std::string otherHooks =
        json{{"model", "opus"},
             {"hooks", {{"PreToolUse", json::array({json{{"matcher", "Bash"},
                                                         {"hooks", json::array({json{{"type", "command"},
                                                                                     {"command", "lint"}}})}}})}}}}
            .dump(2);
    const std::string promptOnly =
        json{{"hooks", {{"UserPromptSubmit", json::array({json{{"hooks", json::array({json{{"type", "command"},
                                                                                         {"command", ours},
                                                                                         {"timeout", 5}}})}}})}}}}
            .dump(2);
    const std::string downloads = (home.path() / "Downloads" / "morrowlake-claude-hook.sh").string();

    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no settings file
        std::string script;
        ClaudeHookStatus::Case status;
        std::vector<std::string> missing;
        // A review either offers a change or says why not.
        std::optional<std::string> refusal;
        std::optional<std::string> installMessage;  // after a successful review
        std::string removeMessage;
        bool fileAfterRemove;
    };
    const std::string malformed = "~/.claude/settings.json is not valid JSON, so Morrowlake will not touch it: ";
    const std::vector<Case> cases = {
        {"no settings file", std::nullopt, installedScript().string(), ClaudeHookStatus::notInstalled, {}, std::nullopt,
         created, removed, true},
        {"other hooks only", otherHooks, installedScript().string(), ClaudeHookStatus::notInstalled, {}, std::nullopt,
         backedUp, removed, true},
        {"invalid JSON", std::string("{\"hooks\": "), installedScript().string(), ClaudeHookStatus::settingsUnreadable,
         {}, malformed, std::nullopt, malformed, true},
        {"Stop missing", promptOnly, installedScript().string(), ClaudeHookStatus::installedPartially,
         {"Stop", "StopFailure", "SessionEnd"}, std::nullopt, backedUp, removed, true},
        {"script under ~/Downloads", std::nullopt, downloads, ClaudeHookStatus::notInstalled, {},
         std::string("Morrowlake is running from the Downloads folder, which is not where it will stay. "),
         std::nullopt, removed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home.path() / ".claude");
        if (c.file) writeSettings(*c.file);

        ClaudeHookModel state(installer(c.script));
        record(state);
        EXPECT_EQ(state.status->value, c.status);
        EXPECT_EQ(state.status->missing, c.missing);
        if (c.status == ClaudeHookStatus::settingsUnreadable) {
            EXPECT_FALSE(state.status->reason.empty());
        }
        EXPECT_FALSE(state.message.get());
        EXPECT_FALSE(state.pendingChange.get());

        state.review();
        if (c.refusal) {
            ASSERT_TRUE(state.message.get());
            EXPECT_TRUE(state.message.get()->starts_with(*c.refusal)) << *state.message.get();
            EXPECT_FALSE(state.pendingChange.get()) << "no review opens";
            EXPECT_EQ(notified(), std::vector<HookField>{HookField::message});
            // Nothing is under review, so install writes nothing.
            state.install();
            EXPECT_EQ(fileText(settings()), c.file);
            EXPECT_EQ(notified(), std::vector<HookField>{});
        } else {
            ASSERT_TRUE(state.pendingChange.get());
            const ClaudeHookChange reviewed = *state.pendingChange.get();
            EXPECT_EQ(reviewed.createsFile, !c.file);
            EXPECT_EQ(reviewed.currentText, c.file.value_or(""));
            EXPECT_EQ(notified(), std::vector<HookField>{HookField::pendingChange});
            EXPECT_EQ(fileText(settings()), c.file) << "a review writes nothing";

            state.install();
            EXPECT_FALSE(state.pendingChange.get());
            EXPECT_EQ(state.status.get(), ClaudeHookStatus::makeInstalled(c.script));
            EXPECT_EQ(state.message.get(), c.installMessage);
            EXPECT_EQ(fileText(settings()), reviewed.proposedText) << "exactly the reviewed text";
            EXPECT_EQ(fileText(backup()), c.file) << "the previous file lies beside it";
            EXPECT_EQ(notified(), (std::vector<HookField>{HookField::pendingChange, HookField::status, HookField::message}));
        }

        const std::optional<std::string> beforeRemove = fileText(settings());
        state.remove();
        EXPECT_TRUE(state.message.get()->starts_with(c.removeMessage)) << *state.message.get();
        EXPECT_EQ(state.status->value, c.status == ClaudeHookStatus::settingsUnreadable
                                           ? ClaudeHookStatus::settingsUnreadable
                                           : ClaudeHookStatus::notInstalled);
        EXPECT_EQ(fs::exists(settings()), c.fileAfterRemove);
        if (c.status == ClaudeHookStatus::settingsUnreadable) {
            EXPECT_EQ(fileText(settings()), beforeRemove);
        }
        if (c.file == otherHooks) {
            const json left = json::parse(readFile(settings()));
            EXPECT_EQ(left["hooks"]["PreToolUse"], json::parse(otherHooks)["hooks"]["PreToolUse"]);
            EXPECT_FALSE(left["hooks"].contains("Stop"));
        }
        fs::remove_all(home.path() / ".claude");
    }
}

// What the review showed is what may be written: a file changed after the review is left as it
// is, and the plan over its new text goes under review instead.
TEST_F(ClaudeHookModelTest, AFileEditedAfterTheReviewIsNotWrittenAndIsReviewedAgain) {
    writeSettings("{\"model\": \"opus\"}\n");
    ClaudeHookModel state(installer(installedScript()));
    state.review();
    ASSERT_TRUE(state.pendingChange.get());
    const ClaudeHookChange first = *state.pendingChange.get();

    const std::string edited = "{\"model\": \"sonnet\"}\n";
    writeSettings(edited);
    record(state);
    state.install();
    EXPECT_EQ(readFile(settings()), edited);
    EXPECT_FALSE(fs::exists(backup()));
    ASSERT_TRUE(state.pendingChange.get());
    EXPECT_EQ(state.pendingChange.get()->currentText, edited);
    EXPECT_NE(state.pendingChange.get(), first);
    EXPECT_EQ(state.status.get(), ClaudeHookStatus::makeNotInstalled());
    EXPECT_FALSE(state.message.get());
    EXPECT_EQ(notified(), (std::vector<HookField>{HookField::pendingChange, HookField::pendingChange}));

    // The second review's change is the one written.
    const ClaudeHookChange second = *state.pendingChange.get();
    state.install();
    EXPECT_EQ(readFile(settings()), second.proposedText);
    EXPECT_EQ(readFile(backup()), edited);
    EXPECT_EQ(state.message.get(), std::optional<std::string>(backedUp));

    // A file broken after the review: the failure is said and the status read again.
    writeSettings("{\"model\": \"opus\"}\n");
    state.review();
    writeSettings("not json");
    state.install();
    EXPECT_TRUE(state.message.get()->starts_with("~/.claude/settings.json is not valid JSON")) << *state.message.get();
    EXPECT_EQ(state.status->value, ClaudeHookStatus::settingsUnreadable);
    EXPECT_FALSE(state.pendingChange.get());
    EXPECT_EQ(readFile(settings()), "not json");
}

TEST_F(ClaudeHookModelTest, EqualReadsNotifyNobodyAndSkipKeepsTheMessage) {
    writeSettings("{}\n");
    ClaudeHookModel state(installer(installedScript()));
    record(state);
    state.refresh();
    state.review();
    EXPECT_EQ(notified(), std::vector<HookField>{HookField::pendingChange});
    state.review();
    EXPECT_EQ(notified(), std::vector<HookField>{}) << "the same plan again";

    state.skip();
    EXPECT_FALSE(state.pendingChange.get());
    EXPECT_EQ(readFile(settings()), "{}\n");
    state.remove();
    EXPECT_EQ(notified(), (std::vector<HookField>{HookField::pendingChange, HookField::message}));
    state.review();
    state.skip();
    EXPECT_EQ(state.message.get(), std::nullopt) << "a successful review clears the message; skip keeps that";
    EXPECT_EQ(state.status.get(), ClaudeHookStatus::makeNotInstalled());

    // An edit made elsewhere shows with the next refresh only.
    ClaudeHookModel other(installer(installedScript()));
    other.review();
    other.install();
    EXPECT_EQ(state.status.get(), ClaudeHookStatus::makeNotInstalled());
    notified();
    state.refresh();
    EXPECT_EQ(state.status.get(), ClaudeHookStatus::makeInstalled(installedScript().string()));
    EXPECT_EQ(notified(), std::vector<HookField>{HookField::status});
}

TEST_F(ClaudeHookModelTest, TheLiveInstallerEditsTheHomeFoldersClaudeSettingsWithTheLocationCheck) {
    testing::ScopedEnvironment homeVariable("HOME", home.path().c_str());
    ClaudeHookModel state;
    EXPECT_EQ(state.installer.settingsURL(), settings());
    EXPECT_EQ(state.installer.scriptURL(), ClaudeHookInstaller::bundledScriptURL());
    EXPECT_TRUE(state.installer.verifiesLocation());
    EXPECT_EQ(state.status.get(), ClaudeHookStatus::makeNotInstalled());
}

}  // namespace
}  // namespace morrowlake
