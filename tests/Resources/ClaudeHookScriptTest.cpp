#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "Collectors/Agents/Claude/ClaudeInboxFiles.hpp"
#include "Core/Agents/Claude/ClaudeInboxParser.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Support/HookScriptProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HookScriptProcess;
using testing::TemporaryDirectory;
using testing::readFile;

constexpr const char* prettyInput = R"({
  "hook_event_name": "UserPromptSubmit",
  "session_id": "s-1",
  "cwd": "/work/project",
  "prompt": "fix the \"bug\"\nin $(touch pwned) and `touch pwned2` %s %d \\"
})";

class ClaudeHookScriptTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(inbox().parent_path()); }
    fs::path data() const { return root_.path() / "data"; }
    fs::path inbox() const { return data() / "inbox" / "claude.jsonl"; }
    fs::path lock() const { return data() / "inbox" / "claude.jsonl.lock"; }
    std::map<std::string, std::string> environment() const {
        return {{"MORROWLAKE_HOME", data().string()}, {"HOME", (root_.path() / "home").string()}};
    }

    TemporaryDirectory root_;
};

TEST_F(ClaudeHookScriptTest, AppendsTheInputAsOneLineAndPrintsNothing) {
    const double before = unixSecondsExact(std::chrono::system_clock::now());
    const auto outcome = HookScriptProcess::run(prettyInput, environment());
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.standardOutput, "");

    const std::string text = readFile(inbox());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "exactly one line";
    const json line = json::parse(text);
    EXPECT_EQ(line["event"], json::parse(prettyInput));
    EXPECT_TRUE(line["ts"].is_number());
    EXPECT_GE(line["ts"].get<double>(), before - 1);

    const auto parsed = ClaudeInboxParser::parse(text);
    ASSERT_EQ(parsed.events.size(), 1u);
    EXPECT_EQ(parsed.events[0].kind(), ClaudeHookEvent::Kind::userPromptSubmit);
    EXPECT_EQ(parsed.events[0].cwd, "/work/project");

    EXPECT_EQ(testing::fileMode(inbox()), 0600u);
    EXPECT_FALSE(fs::exists(lock()));
    EXPECT_FALSE(fs::exists(root_.path() / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned2"));

    HookScriptProcess::run(R"({"hook_event_name":"Stop","session_id":"s-1"})", environment());
    EXPECT_EQ(ClaudeInboxParser::parse(readFile(inbox())).events.size(), 2u) << "a second call appends";
}

TEST_F(ClaudeHookScriptTest, FindsTheDataFolderAndNeverCreatesIt) {
    const fs::path home = root_.path() / "home";
    const fs::path xdg = root_.path() / "xdg";
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        fs::path inboxFolder;  // the folder that exists; the line must land there
    };
    const std::vector<Case> cases = {
        {"override", {{"MORROWLAKE_HOME", (root_.path() / "over").string()}, {"HOME", home.string()}},
         root_.path() / "over" / "inbox"},
        {"tilde override", {{"MORROWLAKE_HOME", "~/tilde"}, {"HOME", home.string()}}, home / "tilde" / "inbox"},
        {"xdg", {{"XDG_DATA_HOME", xdg.string()}, {"HOME", home.string()}}, xdg / "Morrowlake" / "inbox"},
        {"relative xdg ignored", {{"XDG_DATA_HOME", "rel"}, {"HOME", home.string()}},
         home / ".local" / "share" / "Morrowlake" / "inbox"},
        {"empty override ignored", {{"MORROWLAKE_HOME", ""}, {"HOME", home.string()}},
         home / ".local" / "share" / "Morrowlake" / "inbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the inbox folder nothing at all is created.
        auto outcome = HookScriptProcess::run(R"({"hook_event_name":"Stop"})", c.environment);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_FALSE(fs::exists(c.inboxFolder.parent_path()));

        fs::create_directories(c.inboxFolder);
        outcome = HookScriptProcess::run(R"({"hook_event_name":"Stop"})", c.environment);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.standardOutput, "");
        EXPECT_EQ(ClaudeInboxParser::parse(readFile(c.inboxFolder / "claude.jsonl")).events.size(), 1u);
        fs::remove_all(c.inboxFolder.parent_path());
    }

    const auto outcome = HookScriptProcess::run(R"({"hook_event_name":"Stop"})", {{"MORROWLAKE_HOME", "relative"}});
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST_F(ClaudeHookScriptTest, EmptyInputWritesNothing) {
    EXPECT_EQ(HookScriptProcess::run("\n\r\n", environment()).exitCode, 0);
    EXPECT_FALSE(fs::exists(inbox()));
}

TEST_F(ClaudeHookScriptTest, BreaksAStaleLockAndReleasesIt) {
    fs::create_directory(lock());
    const struct timespec old[2] = {{::time(nullptr) - 30, 0}, {::time(nullptr) - 30, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock().c_str(), old, 0), 0);

    EXPECT_EQ(HookScriptProcess::run(R"({"hook_event_name":"Stop"})", environment()).exitCode, 0);
    EXPECT_EQ(ClaudeInboxParser::parse(readFile(inbox())).events.size(), 1u);
    EXPECT_FALSE(fs::exists(lock()));
}

TEST_F(ClaudeHookScriptTest, BusyLockIsWaitedForBrieflyAndLeftToItsHolder) {
    fs::create_directory(lock());  // fresh: somebody holds it
    const auto outcome = HookScriptProcess::run(R"({"hook_event_name":"Stop"})", environment());
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(fs::is_directory(lock())) << "the holder's lock is not removed";
    EXPECT_EQ(ClaudeInboxParser::parse(readFile(inbox())).events.size(), 1u) << "the line is still written";
}

// A lock the script cannot take and cannot break (a folder with something inside, or a plain
// file at its path) is waited for briefly like any busy lock, and the line still goes out.
TEST_F(ClaudeHookScriptTest, ALockItCannotRemoveEndsTheWaitInAboutTwoSeconds) {
    const struct timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"stale folder that is not empty",
         [&] {
             fs::create_directory(lock());
             testing::writeFile(lock() / "left-behind", "x");
         }},
        {"stale plain file", [&] { testing::writeFile(lock(), "x"); }},
        {"fresh plain file", [&] { testing::writeFile(lock(), "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(lock());
        fs::remove(inbox());
        c.make();
        if (std::string(c.name).starts_with("stale")) {
            ASSERT_EQ(::utimensat(AT_FDCWD, lock().c_str(), old, 0), 0);
        }
        HookScriptProcess process(R"({"hook_event_name":"Stop","session_id":"s"})", environment());
        // Claude Code gives a hook 5 seconds; the script must be done well before that.
        const auto outcome = process.finishWithin(std::chrono::milliseconds(4000));
        if (!outcome) {
            ADD_FAILURE() << "the wait did not end by itself";
            continue;
        }
        EXPECT_EQ(outcome->exitCode, 0);
        EXPECT_EQ(ClaudeInboxParser::parse(readFile(inbox())).events.size(), 1u) << "the line is still written";
        EXPECT_TRUE(fs::exists(lock())) << "what the script could not remove stays";
    }
}

// Twenty hooks at once with prompts of 12 to 200 KB, first while somebody holds the lock
// (every script gives up waiting at about the same moment and appends without it), then with
// the lock free. Each line lands whole and alone, and staging imports each exactly once.
TEST_F(ClaudeHookScriptTest, LargeConcurrentLinesLandWholeAndAreImportedOnce) {
    for (const bool lockHeld : {true, false}) {
        SCOPED_TRACE(lockHeld ? "lock held" : "lock free");
        fs::remove_all(inbox().parent_path());
        fs::create_directories(inbox().parent_path());
        if (lockHeld) fs::create_directory(lock());

        std::set<std::string> expected;
        std::vector<std::unique_ptr<HookScriptProcess>> running;
        for (int i = 0; i < 20; ++i) {
            const std::string id = "s" + std::to_string(i);
            expected.insert(id);
            const size_t size = 12'000 + static_cast<size_t>(i) * 9'800;  // 12 KB to about 200 KB
            std::string prompt(size, static_cast<char>('a' + i % 26));
            const json input = {{"hook_event_name", "UserPromptSubmit"}, {"session_id", id},
                                {"cwd", "/work/project"}, {"prompt", prompt}};
            running.push_back(std::make_unique<HookScriptProcess>(input.dump(), environment(), true));
        }
        for (auto& process : running) process->sendInput();
        for (auto& process : running) EXPECT_EQ(process->finish().exitCode, 0);
        if (lockHeld) fs::remove(lock());

        std::multiset<std::string> imported;
        ClaudeInboxCheckpoint checkpoint;
        for (int pass = 0; pass < 3; ++pass) {
            auto read = ClaudeInboxFiles::prepare(inbox(), checkpoint);
            if (!read) break;
            EXPECT_EQ(read->result.malformedLines, 0);
            for (const auto& event : read->result.events) {
                imported.insert(event.sessionID.value_or("?"));
                EXPECT_TRUE(event.carriesPrompt);
            }
            checkpoint = read->checkpoint;
            ClaudeInboxFiles::removeCommitted(*read);
        }
        EXPECT_EQ(std::set<std::string>(imported.begin(), imported.end()), expected);
        EXPECT_EQ(imported.size(), expected.size()) << "no line twice, none lost";
        EXPECT_FALSE(ClaudeInboxFiles::hasInput(inbox()));
    }
}

}  // namespace
}  // namespace morrowlake
