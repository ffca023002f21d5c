#include "Core/Diagnostics/DiagnosticLog.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "Platform/Linux/Journal/Journal.hpp"

namespace morrowlake {
namespace {

using Component = DiagnosticLog::Component;
using Value = DiagnosticLog::Component::Value;
const std::string hidden = DiagnosticLog::redacted;

DiagnosticScrubber logScrubber() { return DiagnosticScrubber({}, "/home/jane", {"jane"}); }

TEST(DiagnosticLogTest, LevelsHaveRawTextsAndOrder) {
    EXPECT_EQ(DiagnosticLog::level("error"), DiagnosticLog::Level::error);
    EXPECT_EQ(DiagnosticLog::level("info"), std::nullopt);
    EXPECT_STREQ(DiagnosticLog::rawValue(DiagnosticLog::Level::fault), "fault");
    EXPECT_LT(DiagnosticLog::Level::notice, DiagnosticLog::Level::error);
    EXPECT_LT(DiagnosticLog::Level::error, DiagnosticLog::Level::fault);
}

TEST(DiagnosticLogTest, AttributesArgumentsAndMessages) {
    EXPECT_EQ(DiagnosticLog::attributes("%{ Public, bool }d"), (std::set<std::string>{"public", "bool"}));
    EXPECT_EQ(DiagnosticLog::attributes("%{public,,}s"), (std::set<std::string>{"public"}));
    EXPECT_TRUE(DiagnosticLog::attributes("%{public s").empty());
    EXPECT_TRUE(DiagnosticLog::attributes("%d").empty());

    struct Case {
        Component component;
        std::string expected;
    };
    std::vector<Case> cases = {
        {{"", "%{private}d", Value::of(5)}, hidden},
        {{"", "%d", Value::of(42)}, "42"},
        {{"", "%d", Value::of(-7)}, "-7"},
        {{"", "%{bool}d", Value::of(0)}, "false"},
        {{"", "%{public, bool}d", Value::of(1)}, "true"},
        {{"", "%f", Value::of(2.5)}, "2.5"},
        {{"", "%f", Value::of(0.125)}, "0.125"},
        {{"", "%f", Value::of(1e15)}, "1e+15"},
        {{"", "%{sensitive}s", Value::string("text")}, hidden},
        {{"", "%{public}s", Value::string("/home/jane/a b/c.txt")}, std::string(DiagnosticScrubber::Placeholder::path)},
        {{"", "%@", Value::string("text")}, hidden},
        {{"", "%{public}s", Value::none()}, hidden},
        {{"", "%{public}s", Value::string("a\nb")}, "a b"},
    };
    for (const Case& c : cases) EXPECT_EQ(DiagnosticLog::argument(c.component, logScrubber()), c.expected) << c.component.placeholder;

    std::string words;
    while (words.size() < 400) words += "word ";
    words.resize(400);
    EXPECT_EQ(DiagnosticLog::argument({"", "%{public}s", Value::string(words)}, logScrubber()), words.substr(0, 299) + "\u2026");

    EXPECT_EQ(DiagnosticLog::message({{"Opened ", "%{public}s", Value::string("/home/jane/x")}}, logScrubber()),
              "Opened " + std::string(DiagnosticScrubber::Placeholder::path));
    EXPECT_EQ(DiagnosticLog::message({{"Opened ", "%@", Value::string("/home/jane/x")}}, logScrubber()), "Opened " + hidden);
    EXPECT_EQ(DiagnosticLog::message({{"100%% done", "", Value::none()}}, logScrubber()), "100% done");
}

// A store that replays records and counts what the working list ever held.
DiagnosticLog::Store replaying(std::vector<DiagnosticLog::StoredEntry> entries, bool readable = true) {
    return [entries, readable](const std::string&, Instant, const std::function<void(DiagnosticLog::StoredEntry&&)>& onEntry) {
        if (!readable) return false;
        for (DiagnosticLog::StoredEntry entry : entries) onEntry(std::move(entry));
        return true;
    };
}

std::vector<DiagnosticLog::StoredEntry> notices(int count, int debugBetween) {
    std::vector<DiagnosticLog::StoredEntry> entries;
    for (int i = 0; i < count; ++i) {
        for (int d = 0; d < debugBetween; ++d) {
            entries.push_back({Instant(std::chrono::seconds(i)), LogLevel::debug, "app", {{"debug", "", {}, {}, false}}});
        }
        entries.push_back({Instant(std::chrono::seconds(i)), i % 2 ? LogLevel::error : LogLevel::notice, "store",
                           {{"n ", "%d", {}, static_cast<double>(i), false}}});
    }
    return entries;
}

TEST(DiagnosticLogTest, RecentKeepsTheNewestNoticesOldestFirst) {
    auto ten = DiagnosticLog::recent("s", Instant{}, 150, logScrubber(), {replaying(notices(10, 3))});
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten.front().message, "n 0");
    EXPECT_EQ(ten[1].level, DiagnosticLog::Level::error);
    EXPECT_EQ(ten[1].category, "store");

    auto thousand = DiagnosticLog::recent("s", Instant{}, 150, logScrubber(), {replaying(notices(1000, 1))});
    ASSERT_EQ(thousand.size(), 150u);
    EXPECT_EQ(thousand.front().message, "n 850");
    EXPECT_EQ(thousand.back().message, "n 999");

    EXPECT_TRUE(DiagnosticLog::recent("s", Instant{}, 0, logScrubber(), {replaying(notices(10, 0))}).empty());
    // An unreadable store gives way to the next one.
    auto fallback = DiagnosticLog::recent("s", Instant{}, 5, logScrubber(), {replaying({}, false), replaying(notices(3, 0))});
    EXPECT_EQ(fallback.size(), 3u);
}

TEST(DiagnosticLogTest, KeptRecordsAnswerWhenNoJournalCanBeRead) {
    Log::make("diagnostics-test").notice("kept %{public}s %d", {"/home/jane/file", 7});
    Log::make("diagnostics-test").debug("never shown");
    auto entries = DiagnosticLog::recent(Log::subsystem, Instant{}, 150, logScrubber(),
                                         {replaying({}, false), DiagnosticLog::kept()});
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().message, "kept " + std::string(DiagnosticScrubber::Placeholder::path) + " 7");
    EXPECT_EQ(entries.back().category, "diagnostics-test");
}

TEST(DiagnosticLogTest, ComponentsReadBackFromJournalFields) {
    auto pieces = Log::components("a %{public}s b %d c %s", R"(["x", 3, null])");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].text, "x");
    EXPECT_EQ(pieces[1].number, 3.0);
    EXPECT_EQ(pieces[2].literal, " c ");
    EXPECT_TRUE(pieces[2].isPrivate);
    EXPECT_TRUE(Log::components("%s", "not json")[0].isPrivate);
}

// A journald of our own when this machine runs none: it needs root and writes only below
// /run/log/journal, which it owns.
bool journalListens() {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, platform::journal::socketPath, sizeof address.sun_path - 1);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

class OwnJournal {
public:
    OwnJournal() {
        if (journalListens()) {
            usable_ = true;
            return;
        }
        if (::geteuid() != 0 || ::access("/lib/systemd/systemd-journald", X_OK) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/lib/systemd/systemd-journald", "systemd-journald", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 200 && !journalListens(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        usable_ = journalListens();
    }
    ~OwnJournal() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            // Leave no socket that other processes would take for a running journal.
            ::unlink(platform::journal::socketPath);
        }
    }
    bool usable() const { return usable_; }

private:
    pid_t pid_ = -1;
    bool usable_ = false;
};

TEST(DiagnosticLogTest, RecentReadsThisProcessFromARealJournal) {
    OwnJournal journal;
    if (!journal.usable()) GTEST_SKIP() << "no journald can run here";
    Instant since = std::chrono::system_clock::now() - std::chrono::seconds(1);
    Logger logger = Log::make("journal-test");
    for (int i = 0; i < 1000; ++i) {
        logger.debug("debug %d", {i});
        logger.notice("notice %d of %{public}s", {i, "/home/jane/p"});
    }
    // The journal takes entries asynchronously; wait until the last one can be read.
    std::vector<DiagnosticLog::Entry> entries;
    for (int i = 0; i < 200; ++i) {
        entries = DiagnosticLog::recent(Log::subsystem, since, 150, logScrubber(), {DiagnosticLog::journal()});
        if (!entries.empty() && entries.back().message.starts_with("notice 999")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(entries.size(), 150u);
    EXPECT_EQ(entries.front().message, "notice 850 of " + std::string(DiagnosticScrubber::Placeholder::path));
    EXPECT_EQ(entries.back().category, "journal-test");
    for (const auto& entry : entries) EXPECT_EQ(entry.message.find("debug"), std::string::npos);
}

}  // namespace
}  // namespace morrowlake
