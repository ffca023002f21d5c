#include "Collectors/Agents/Claude/ClaudeInboxFiles.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "Core/Agents/Claude/InboxLock.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/JSONLines.hpp"
#include "Platform/Linux/Files/FileStatus.hpp"
#include "Support/HookScriptProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

std::string line(const std::string& session, const char* name = "Stop") {
    return R"({"ts":1700000000,"event":{"hook_event_name":")" + std::string(name) + R"(","session_id":")" + session +
           "\"}}\n";
}

void append(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::app) << text; }

std::vector<std::string> sessions(const ClaudeInboxParser::Result& result) {
    std::vector<std::string> ids;
    for (const auto& event : result.events) ids.push_back(event.sessionID.value_or("?"));
    return ids;
}

std::string identityOf(const fs::path& file) {
    auto status = platform::files::FileStatus::read(file.string());
    return ClaudeInboxFiles::identityText(
        status->device, status->inode, status->birth ? std::optional(status->birth->unixSeconds()) : std::nullopt);
}

class ClaudeInboxFilesTest : public ::testing::Test {
protected:
    fs::path inbox() const { return folder_.path() / "claude.jsonl"; }
    fs::path staged() const { return folder_.path() / "claude.jsonl.pending"; }

    testing::TemporaryDirectory folder_;
};

TEST_F(ClaudeInboxFilesTest, NothingToReadWithoutFiles) {
    EXPECT_FALSE(ClaudeInboxFiles::hasInput(inbox()));
    EXPECT_EQ(ClaudeInboxFiles::prepare(inbox(), {}), std::nullopt);
}

TEST_F(ClaudeInboxFilesTest, EmptyInboxIsReadInPlace) {
    writeFile(inbox(), "");
    EXPECT_FALSE(ClaudeInboxFiles::hasInput(inbox()));
    auto read = ClaudeInboxFiles::prepare(inbox(), {});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->url, inbox());
    EXPECT_FALSE(read->staged);
    EXPECT_EQ(read->checkpoint.offset, 0);
    EXPECT_TRUE(read->result.events.empty());
    EXPECT_FALSE(fs::exists(staged()));
}

TEST_F(ClaudeInboxFilesTest, PartialLastLineKeepsTheInboxInPlace) {
    writeFile(inbox(), line("a") + "{\"ts\":1,");
    auto read = ClaudeInboxFiles::prepare(inbox(), {});
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->staged);
    EXPECT_EQ(sessions(read->result), std::vector<std::string>{"a"});
    EXPECT_EQ(read->checkpoint.offset, static_cast<int64_t>(line("a").size()));
    EXPECT_EQ(read->checkpoint.identity, identityOf(inbox()));
    EXPECT_FALSE(fs::exists(staged()));
    EXPECT_FALSE(ClaudeInboxFiles::removeCommitted(*read)) << "the inbox itself is never deleted";
    EXPECT_TRUE(fs::exists(inbox()));
}

TEST_F(ClaudeInboxFilesTest, FullyReadInboxIsStagedAndRemovedOnceCommitted) {
    writeFile(inbox(), line("a") + line("b"));
    const std::string identity = identityOf(inbox());
    EXPECT_TRUE(ClaudeInboxFiles::hasInput(inbox()));

    auto read = ClaudeInboxFiles::prepare(inbox(), {});
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->staged);
    EXPECT_EQ(read->url, staged());
    EXPECT_EQ(read->checkpoint.identity, identity) << "the rename keeps the identity";
    EXPECT_EQ(read->checkpoint.offset, static_cast<int64_t>(fs::file_size(staged())));
    EXPECT_EQ(sessions(read->result), (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(fs::exists(inbox()));
    EXPECT_EQ(fs::file_size(inbox()), 0u);
    EXPECT_EQ(testing::fileMode(inbox()), 0600u);

    // While the staged file exists it is the only file read; the inbox keeps collecting.
    append(inbox(), line("c"));
    EXPECT_TRUE(ClaudeInboxFiles::hasInput(inbox()));
    auto again = ClaudeInboxFiles::prepare(inbox(), read->checkpoint);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->staged);
    EXPECT_TRUE(again->result.events.empty());
    EXPECT_EQ(again->checkpoint, read->checkpoint);

    EXPECT_TRUE(ClaudeInboxFiles::removeCommitted(*read));
    EXPECT_FALSE(fs::exists(staged()));

    // The checkpoint names a file that is gone: the new inbox is read from its start.
    auto next = ClaudeInboxFiles::prepare(inbox(), read->checkpoint);
    ASSERT_TRUE(next);
    EXPECT_EQ(sessions(next->result), std::vector<std::string>{"c"});
}

TEST_F(ClaudeInboxFilesTest, StartOffsetFollowsTheCheckpoint) {
    std::string text;
    for (char c = 'a'; c <= 'e'; ++c) text += line(std::string(1, c));
    const int64_t lineSize = static_cast<int64_t>(line("a").size());
    struct Case {
        const char* name;
        std::optional<std::string> identity;  // "same" stands for the inbox's own
        int64_t offset;
        std::vector<std::string> read;
    };
    const std::vector<Case> cases = {
        {"no identity", std::nullopt, 2 * lineSize, {"c", "d", "e"}},
        {"same file", "same", 3 * lineSize, {"d", "e"}},
        {"another file", "1:1:1.0", 3 * lineSize, {"a", "b", "c", "d", "e"}},
        {"past the end", "same", 99 * lineSize, {"a", "b", "c", "d", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(staged());
        writeFile(inbox(), text + "{\"partial");
        ClaudeInboxCheckpoint checkpoint{c.identity == "same" ? std::optional(identityOf(inbox())) : c.identity,
                                         c.offset, std::nullopt, std::nullopt};
        auto read = ClaudeInboxFiles::prepare(inbox(), checkpoint);
        ASSERT_TRUE(read);
        EXPECT_EQ(sessions(read->result), c.read);
        EXPECT_EQ(read->checkpoint.offset, 5 * lineSize);
        fs::remove(inbox());
    }
}

TEST_F(ClaudeInboxFilesTest, StagedFileThatGrewIsKeptUntilReadToItsEnd) {
    writeFile(inbox(), line("a"));
    auto read = ClaudeInboxFiles::prepare(inbox(), {});
    ASSERT_TRUE(read && read->staged);
    append(staged(), line("late"));  // a writer that opened the inbox before the move

    EXPECT_FALSE(ClaudeInboxFiles::removeCommitted(*read));
    EXPECT_TRUE(fs::exists(staged()));
    auto rest = ClaudeInboxFiles::prepare(inbox(), read->checkpoint);
    ASSERT_TRUE(rest);
    EXPECT_EQ(sessions(rest->result), std::vector<std::string>{"late"});
    EXPECT_TRUE(ClaudeInboxFiles::removeCommitted(*rest));
}

TEST_F(ClaudeInboxFilesTest, IdentityTextUsesTheShortestRoundTrippingTime) {
    EXPECT_EQ(ClaudeInboxFiles::identityText(66306, 1234, std::nullopt), "66306:1234:0.0");
    EXPECT_EQ(ClaudeInboxFiles::identityText(1, 2, 1712345678.0), "1:2:1712345678.0");
    EXPECT_EQ(ClaudeInboxFiles::identityText(1, 2, 1712345678.5), "1:2:1712345678.5");
    for (double value : {0.1, 1712345678.123456789, 1e16, 5e-324}) {
        const std::string text = ClaudeInboxFiles::shortestDecimal(value);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
    EXPECT_EQ(ClaudeInboxFiles::shortestDecimal(0.1), "0.1");
}

// Something at the inbox or the staged path that is not a regular file is refused at once:
// never waited on (a FIFO) or read without end (a link to /dev/zero).
TEST_F(ClaudeInboxFilesTest, OnlyRegularFilesAreRead) {
    struct Case {
        const char* name;
        fs::path path;
        bool fifo;
    };
    for (const Case& c : {Case{"FIFO inbox", inbox(), true}, Case{"FIFO staged", staged(), true},
                          Case{"inbox linked to /dev/zero", inbox(), false},
                          Case{"staged linked to /dev/zero", staged(), false}}) {
        SCOPED_TRACE(c.name);
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(c.path.c_str(), 0600), 0);
        } else {
            fs::create_symlink("/dev/zero", c.path);
        }
        EXPECT_THROW(ClaudeInboxFiles::prepare(inbox(), {}), FileError);
        EXPECT_TRUE(fs::exists(fs::symlink_status(c.path))) << "nothing is moved";
        EXPECT_FALSE(fs::exists(c.path == inbox() ? staged() : inbox()));
        fs::remove(c.path);
    }
}

// An inbox larger than one read is taken in bounded passes, each one saying there is more,
// and staged once the last pass reaches its end.
TEST_F(ClaudeInboxFilesTest, ALargeInboxIsReadInBoundedPasses) {
    const std::string junk = std::string(size_t{1} << 20, 'x') + "\n";
    std::string contents;
    for (int i = 0; i < 33; ++i) contents += junk;
    writeFile(inbox(), contents + line("last"));

    const auto first = ClaudeInboxFiles::prepare(inbox(), {});
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->more);
    EXPECT_FALSE(first->staged);
    EXPECT_LE(first->checkpoint.offset, static_cast<int64_t>(JSONLines::maximumReadBytes));
    EXPECT_EQ(first->result.malformedLines, first->checkpoint.offset / static_cast<int64_t>(junk.size()));

    const auto second = ClaudeInboxFiles::prepare(inbox(), first->checkpoint);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->more);
    EXPECT_TRUE(second->staged);
    EXPECT_EQ(sessions(second->result), std::vector<std::string>{"last"});
    EXPECT_EQ(first->result.malformedLines + second->result.malformedLines, 33);
}

// Real hook processes append while a reader stages, sometimes fails its commit, sometimes
// "restarts" between the move and the commit (forgetting what it read), and one line is
// written in two halves. Every line must be taken exactly once.
TEST_F(ClaudeInboxFilesTest, ConcurrentHookScriptsAreImportedExactlyOnce) {
    const fs::path data = folder_.path() / "data";
    const fs::path box = data / "inbox" / "claude.jsonl";
    fs::create_directories(box.parent_path());
    const std::map<std::string, std::string> environment{{"MORROWLAKE_HOME", data.string()}};

    // A lock left by a writer that died long ago; the scripts break it.
    fs::create_directory(InboxLock::lockURL(box));
    const struct timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ::utimensat(AT_FDCWD, InboxLock::lockURL(box).c_str(), old, 0);

    std::multiset<std::string> committed;
    ClaudeInboxCheckpoint checkpoint;
    int pass = 0;
    auto runPass = [&] {
        ++pass;
        const fs::path lock = InboxLock::lockURL(box);
        if (!InboxLock::acquireBlocking(lock, InboxLock::timeoutSeconds, InboxLock::staleAfterSeconds)) return;
        std::optional<ClaudeInboxFiles::Read> read;
        try {
            read = ClaudeInboxFiles::prepare(box, checkpoint);
        } catch (...) {
            InboxLock::release(lock);
            throw;
        }
        InboxLock::release(lock);
        if (!read) return;
        if (pass % 5 == 0) return;  // the commit failed, or the reader restarted: nothing is kept
        for (const auto& id : sessions(read->result)) committed.insert(id);
        checkpoint = read->checkpoint;
        ClaudeInboxFiles::removeCommitted(*read);
    };

    std::set<std::string> expected;
    int next = 0;
    for (int wave = 0; wave < 6; ++wave) {
        std::vector<std::unique_ptr<testing::HookScriptProcess>> running;
        for (int i = 0; i < 6; ++i, ++next) {
            const std::string id = "s" + std::to_string(next);
            expected.insert(id);
            running.push_back(std::make_unique<testing::HookScriptProcess>(
                R"({"hook_event_name":"Stop","session_id":")" + id + "\"}", environment));
        }
        runPass();
        for (auto& process : running) EXPECT_EQ(process->finish().exitCode, 0);
        runPass();
        if (wave == 2) {
            // A line written in two halves (while no script writes), read in between.
            const fs::path lock = InboxLock::lockURL(box);
            ASSERT_TRUE(InboxLock::acquireBlocking(lock, 5, 10));
            append(box, R"({"ts":1,"event":{"hook_event_name":"Stop",)");
            InboxLock::release(lock);
            runPass();
            runPass();
            ASSERT_TRUE(InboxLock::acquireBlocking(lock, 5, 10));
            append(box, R"("session_id":"split"}})" "\n");
            InboxLock::release(lock);
            expected.insert("split");
        }
    }
    for (int i = 0; i < 12 && ClaudeInboxFiles::hasInput(box); ++i) runPass();

    EXPECT_FALSE(ClaudeInboxFiles::hasInput(box));
    EXPECT_EQ(std::set<std::string>(committed.begin(), committed.end()), expected);
    EXPECT_EQ(committed.size(), expected.size()) << "no line twice";
}

}  // namespace
}  // namespace morrowlake
