#include "Core/Diagnostics/CrashReportSummary.hpp"
#include "Support/TestTime.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace morrowlake {
namespace {

using Entry = CrashReportSummary::Entry;
DiagnosticScrubber scrubber() { return DiagnosticScrubber({}, "/home/jane", {"jane"}); }

std::string frames(int count, const char* image) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "                #" + std::to_string(i) + "  0x00007f00000" + std::to_string(1000 + i) + " fn" +
                std::to_string(i) + " (" + image + " + 0x" + std::to_string(100 + i) + ")\n";
    }
    return text;
}

Entry entry(int64_t seconds, std::string exe, std::string message) {
    return {{"COREDUMP_EXE", std::move(exe)},
            {"COREDUMP_TIMESTAMP", std::to_string(seconds * 1'000'000)},
            {"COREDUMP_SIGNAL_NAME", "SIGSEGV"},
            {"COREDUMP_UID", std::to_string(::getuid())},
            {"MESSAGE", std::move(message)}};
}

const std::string twoThreads =
    "Process 4242 (morrowlake) of user 1000 dumped core.\n"
    "\n"
    "Module /usr/bin/morrowlake with build-id 0123456789abcdef\n"
    "Module libc.so.6 with build-id fedcba9876543210\n"
    "Module libnobuild.so without build-id.\n"
    "Stack trace of thread 4242:\n"
    "#0  0x00007f1c2b3a4e2c __pthread_kill_implementation (libc.so.6 + 0x8ae2c)\n"
    "#1  0x00007f1c2b357fb2 raise (libc.so.6 + 0x3bfb2)\n"
    "#2  0x000055d5c5a3b1a9 n/a (morrowlake + 0x11a9)\n"
    "#3  0x000055d5c5a3b1b0 n/a (n/a + 0x0)\n"
    "#4  0x000055d5c5a3b1c0 helper (libnobuild.so + 0x42)\n"
    "#5  0x000055d5c5a3b1d0 n/a\n"
    "\n"
    "Stack trace of thread 4243:\n"
    "#0  0x00007f1c2b3a4e2c other (libother.so + 0x1)\n"
    "ELF object binary architecture: AMD x86-64\n";

TEST(CrashReportSummaryTest, ParsesTheCrashedThreadAndItsModules) {
    auto summary = CrashReportSummary::parse(entry(1741076100, "/usr/bin/morrowlake", twoThreads), scrubber(), utc);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->timestamp, "2025-03-04 08:15:00.00 +0000");
    EXPECT_EQ(summary->exception, "SIGSEGV");
    EXPECT_FALSE(summary->termination);
    EXPECT_TRUE(summary->messages.empty());
    ASSERT_EQ(summary->frames.size(), 6u);
    EXPECT_EQ(summary->frames[0], (CrashReportSummary::Frame{"libc.so.6", 0x8ae2c, "__pthread_kill_implementation", {}}));
    EXPECT_EQ(summary->frames[2], (CrashReportSummary::Frame{"morrowlake", 0x11a9, {}, {}}));
    EXPECT_EQ(summary->frames[5], (CrashReportSummary::Frame{"???", 0, {}, {}}));
    // libc once although two frames lie in it; a module without build id is left out.
    EXPECT_EQ(summary->images, (std::vector<CrashReportSummary::Image>{{"libc.so.6", "fedcba9876543210", 0},
                                                                        {"morrowlake", "0123456789abcdef", 0}}));
    std::vector<std::string> lines = summary->lines();
    EXPECT_EQ(lines[0], "2025-03-04 08:15:00.00 +0000 \u00B7  () \u00B7 ");
    EXPECT_EQ(lines[1], "  exception    SIGSEGV");
    EXPECT_EQ(lines[2], "  crashed thread");
    EXPECT_EQ(lines[3], "     0  libc.so.6      +0x8ae2c  __pthread_kill_implementation");
    EXPECT_EQ(lines[5], "     2  morrowlake     +0x11a9");
    EXPECT_EQ(lines[9], "  images");
    EXPECT_EQ(lines[10], "    libc.so.6      0x0  fedcba9876543210");
}

TEST(CrashReportSummaryTest, KeepsTwentyFourFramesAndAColumnOfAtMost28) {
    std::string long40(40, 'L');
    std::string message = "Stack trace of thread 1:\n" + frames(39, "short.so") + frames(1, long40.c_str());
    auto summary = CrashReportSummary::parse(entry(100, "/opt/morrowlake-cli", message), scrubber(), utc);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->frames.size(), CrashReportSummary::maxFrames);
    EXPECT_EQ(summary->lines()[2 + 24].substr(0, 4 + 2 + 2), "    23  ");

    CrashReportSummary mixed;
    mixed.frames = {{"tenletters", 1, "s", 5}, {long40, 2, {}, {}}};
    std::vector<std::string> lines = mixed.lines();
    EXPECT_EQ(lines[2], "     0  tenletters" + std::string(18, ' ') + "  +0x1  s + 5");
    EXPECT_EQ(lines[3], "     1  " + long40 + "  +0x2");
}

TEST(CrashReportSummaryTest, EntriesThatAreNoCrashOfAProgramGiveNone) {
    EXPECT_FALSE(CrashReportSummary::parse({{"MESSAGE", twoThreads}}, scrubber(), utc));
    EXPECT_FALSE(CrashReportSummary::parse(entry(1, "", twoThreads), scrubber(), utc));
    Entry bad = entry(1, "/usr/bin/morrowlake", twoThreads);
    bad["COREDUMP_TIMESTAMP"] = "soon";
    EXPECT_FALSE(CrashReportSummary::parse(bad, scrubber(), utc));
    // No stack at all still gives a summary with its lone thread line.
    auto bare = CrashReportSummary::parse(entry(1, "/usr/bin/morrowlake", ""), scrubber(), utc);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->lines().back(), "  crashed thread");
}

TEST(CrashReportSummaryTest, RecentTakesTheNewestOfOurProgramsInTheWindow) {
    Instant since{std::chrono::seconds(1000)};
    std::vector<Entry> entries = {
        entry(999, "/usr/bin/morrowlake", twoThreads),        // before the window
        entry(1000, "/usr/bin/morrowlake", twoThreads),       // at its start
        entry(1001, "/usr/bin/other", twoThreads),            // another program
        entry(1002, "/usr/bin/morrowlake-cli", twoThreads),
        entry(1003, "/usr/bin/morrowlake", twoThreads),
        entry(1004, "/usr/bin/Morrowlake", twoThreads),       // names are case-sensitive
        entry(1005, "/usr/bin/morrowlake", twoThreads),
    };
    Entry stranger = entry(1006, "/usr/bin/morrowlake", twoThreads);
    stranger["COREDUMP_UID"] = std::to_string(::getuid() + 1);
    entries.push_back(stranger);
    Entry broken = entry(1007, "/usr/bin/morrowlake", twoThreads);
    broken["COREDUMP_TIMESTAMP"] = "1007000000x";
    entries.push_back(broken);

    auto source = [&entries](Instant, const std::function<void(Entry&&)>& onEntry) {
        for (Entry e : entries) onEntry(std::move(e));
        return true;
    };
    auto names = std::vector<std::string>{"morrowlake", "morrowlake-cli"};
    auto three = CrashReportSummary::recent(names, since, 3, scrubber(), source, utc);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].timestamp, "1970-01-01 00:16:45.00 +0000");  // 1005
    EXPECT_EQ(three[2].timestamp, "1970-01-01 00:16:42.00 +0000");  // 1002
    auto all = CrashReportSummary::recent(names, since, 10, scrubber(), source, utc);
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(all.back().timestamp, "1970-01-01 00:16:40.00 +0000");
    EXPECT_TRUE(CrashReportSummary::recent(names, since, 0, scrubber(), source, utc).empty());
    auto unreadable = [](Instant, const std::function<void(Entry&&)>&) { return false; };
    EXPECT_TRUE(CrashReportSummary::recent(names, since, 3, scrubber(), unreadable, utc).empty());
}

TEST(CrashReportSummaryTest, AvailableOnlyWhenCoresGoToSystemdCoredump) {
    EXPECT_TRUE(CrashReportSummary::isAvailable("|/lib/systemd/systemd-coredump %P %u %g %s %t %c %h"));
    EXPECT_FALSE(CrashReportSummary::isAvailable("core"));
    EXPECT_FALSE(CrashReportSummary::isAvailable("|/usr/share/apport/apport %p"));
}

}  // namespace
}  // namespace morrowlake
