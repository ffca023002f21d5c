#include "CLI/Commands/DebugCommands.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "CLI/CLIEntry.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CLIOutcome;
using testing::CLIProcess;
using testing::cliEnvironment;
using testing::readFile;
using testing::TemporaryDirectory;
using testing::writeFile;

// Appends its input and a line feed to the inbox it is told about, as the shipped script does
// with its own line.
constexpr const char* recordingScript = R"(#!/bin/sh
inbox=$MORROWLAKE_HOME/inbox/claude.jsonl
cat >> "$inbox" || exit 4
printf '\n' >> "$inbox"
)";

class DebugCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        home = root / "home";
        data = root / "data";
        inbox = data / "inbox" / "claude.jsonl";
        script = root / "hooks" / "record.sh";
        fs::create_directories(home);
        fs::create_directories(inbox.parent_path());
        fs::create_directories(script.parent_path());
        writeFile(script, recordingScript);
        environment = cliEnvironment({{"HOME", home.string()}, {"MORROWLAKE_HOME", data.string()}});
    }

    CLIOutcome hookLine(std::vector<std::string> extra) {
        std::vector<std::string> words{"debug", "hook-line"};
        words.insert(words.end(), extra.begin(), extra.end());
        return CLIProcess::run(words, environment);
    }

    std::string lines(const fs::path& used, size_t payloadBytes, uintmax_t inboxBytes) const {
        return "wrote a " + std::to_string(payloadBytes) + "-byte payload through " + used.string() + "\ninbox " +
               inbox.string() + " is now " + std::to_string(inboxBytes) + " byte(s)\n";
    }

    // The payloads the recording script appended, one a line.
    std::vector<std::string> recorded() const {
        std::vector<std::string> payloads;
        std::istringstream text(readFile(inbox));
        for (std::string line; std::getline(text, line);) payloads.push_back(line);
        return payloads;
    }

    TemporaryDirectory dir;
    fs::path root, home, data, inbox, script;
    std::map<std::string, std::string> environment;
};

TEST_F(DebugCommandsTest, PipesThePayloadThroughTheScriptAndMeasuresTheInbox) {
    const std::string prompt = R"(fix "the" bug in src/a/b.cpp \ now — ok)";
    CLIOutcome outcome = hookLine({prompt, "--hook", script.string(), "--cwd", "/work/project"});
    ASSERT_EQ(outcome.err, "");
    ASSERT_EQ(outcome.status, 0);
    const std::vector<std::string> payloads = recorded();
    ASSERT_EQ(payloads.size(), 1u);
    const std::string& payload = payloads[0];
    EXPECT_EQ(outcome.out, lines(script, payload.size(), payload.size() + 1));

    // Compact, keys sorted, "/" plain, quotes and the backslash escaped.
    const json value = json::parse(payload);
    const std::string session = value.at("session_id").get<std::string>();
    EXPECT_EQ(payload, R"({"cwd":"/work/project","hook_event_name":"UserPromptSubmit","prompt":"fix \"the\" bug in )"
                       R"(src/a/b.cpp \\ now — ok","session_id":")" +
                           session + "\"}");
    EXPECT_EQ(value.at("prompt"), prompt);
    ASSERT_EQ(session.size(), 14u);
    EXPECT_EQ(session.substr(0, 6), "debug-");
    for (char c : session.substr(6)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << session;

    // A second run: another session, the inbox measured after both lines.
    CLIOutcome second = hookLine({"again", "--hook", script.string()});
    ASSERT_EQ(second.status, 0);
    const std::vector<std::string> both = recorded();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(second.out, lines(script, both[1].size(), payload.size() + both[1].size() + 2));
    const json next = json::parse(both[1]);
    EXPECT_NE(next.at("session_id"), session);
    EXPECT_EQ(next.at("session_id").get<std::string>().size(), 14u);
    // Without --cwd: the tool's working folder.
    EXPECT_EQ(next.at("cwd"), fs::current_path().string());
}

TEST_F(DebugCommandsTest, AScriptThatFailsFailsTheCommandBeforeAnythingIsPrinted) {
    for (int status : {3, 1, 127}) {
        SCOPED_TRACE(status);
        const fs::path failing = root / ("exit" + std::to_string(status) + ".sh");
        writeFile(failing, "cat >/dev/null\nexit " + std::to_string(status) + "\n");
        CLIOutcome outcome = hookLine({"hello", "--hook", failing.string()});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "The hook script exited with status " + std::to_string(status) + ".\n");
    }
    // One that never reads its input is judged by its status alone, whatever the prompt's size.
    const fs::path deaf = root / "deaf.sh";
    writeFile(deaf, "exit 0\n");
    CLIOutcome large = hookLine({std::string(100000, 'x'), "--hook", deaf.string()});
    EXPECT_EQ(large.status, 0);
    EXPECT_EQ(large.err, "");
}

TEST_F(DebugCommandsTest, TheInboxIsMeasuredBestEffort) {
    const fs::path quiet = root / "quiet.sh";
    writeFile(quiet, "cat >/dev/null\n");
    CLIOutcome outcome = hookLine({"hello", "--hook", quiet.string(), "--cwd", "/"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out.substr(outcome.out.find('\n') + 1),
              "inbox " + inbox.string() + " is now 0 byte(s)\n");
}

TEST_F(DebugCommandsTest, HookPathsExpandTildeAndFallThroughToTheShippedScript) {
    writeFile(home / "mine.sh", recordingScript);
    CLIOutcome tilde = hookLine({"hello", "--hook", "~/mine.sh"});
    EXPECT_EQ(tilde.status, 0);
    EXPECT_NE(tilde.out.find(" through " + (home / "mine.sh").string() + "\n"), std::string::npos) << tilde.out;

    // A missing --hook, and a checkout's script in the working folder, both pass to the script
    // shipped beside the program, which appends its own line to the same inbox.
    const fs::path checkout = root / "checkout";
    fs::create_directories(checkout / "App" / "Resources");
    fs::create_directories(checkout / "Resources");
    writeFile(checkout / "App" / "Resources" / "morrowlake-claude-hook.sh", "exit 9\n");
    writeFile(checkout / "Resources" / "morrowlake-claude-hook.sh", "exit 9\n");
    const fs::path shipped = fs::path(testing::cliPath()).parent_path() / ClaudeHookInstaller::scriptFileName;
    ASSERT_TRUE(fs::exists(shipped));
    fs::remove(inbox);
    CLIOutcome fallback =
        CLIProcess::run({"debug", "hook-line", "through the real script", "--hook", (root / "nothing.sh").string()},
                        environment, checkout.string());
    EXPECT_EQ(fallback.err, "");
    EXPECT_EQ(fallback.status, 0);
    ASSERT_TRUE(fs::exists(inbox));
    const json line = json::parse(readFile(inbox));
    EXPECT_EQ(line.at("event").at("prompt"), "through the real script");
    EXPECT_EQ(line.at("event").at("cwd"), checkout.string());
    const std::string payload = line.at("event").dump();
    EXPECT_EQ(fallback.out, lines(shipped, payload.size(), fs::file_size(inbox)));
}

TEST_F(DebugCommandsTest, WithoutAnyScriptTheCommandSaysWhatToPass) {
    if (fs::exists(ClaudeHookInstaller::bundledScriptURL())) GTEST_SKIP() << "a script is installed on this machine";
    std::ostringstream out, err;
    CLIEntry entry({{"HOME", home.string()}, {"MORROWLAKE_HOME", data.string()}}, out, err,
                   std::make_shared<CLIDatabase>());
    EXPECT_EQ(entry.run({"debug", "hook-line", "hello", "--hook", (root / "none.sh").string()}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Could not find morrowlake-claude-hook.sh. Pass --hook PATH.\n");
    EXPECT_STREQ(CLIError::hookNotFound().what(), "Could not find morrowlake-claude-hook.sh. Pass --hook PATH.");
    EXPECT_EQ(CLIError::hookFailed(3).status(), 3);
}

TEST_F(DebugCommandsTest, APromptIsRequired) {
    const std::string usage = std::string(CLIEntry::hookLineUsage) + "\n";
    for (const auto& words : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
        std::vector<std::string> withHook = words;
        withHook.insert(withHook.end(), {"--hook", script.string()});
        CLIOutcome outcome = hookLine(withHook);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, usage);
    }
    EXPECT_FALSE(fs::exists(inbox));
}

}  // namespace
}  // namespace morrowlake
