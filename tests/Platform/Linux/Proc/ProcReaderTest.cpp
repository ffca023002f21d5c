#include "Platform/Linux/Proc/ProcReader.hpp"

#include "Support/ProcessFixtures.hpp"
#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace morrowlake::platform::proc {
namespace {

using morrowlake::testing::FixtureProcess;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeBytes;
using morrowlake::testing::writeProcess;

TEST(ProcReaderTest, ReadsExecutableParentEnvironmentAndCgroupsOfAFixtureTree) {
    TemporaryDirectory root;
    FixtureProcess process;
    process.exe = "/usr/lib/firefox-esr/firefox-esr (deleted)";
    process.command = "Web Content) S 9";  // a command that looks like more fields
    process.parent = 812;
    process.environment = {{"FLATPAK_IDX", "no"}, {"FLATPAK_ID", "org.mozilla.firefox"}, {"EMPTY", ""}};
    process.cgroup = "12:pids:/user.slice\n0::/user.slice/app.slice/app-gnome-firefox\\x2desr-4242.scope\n";
    writeProcess(root.path(), 4242, process);

    ProcReader reader(root.path());
    EXPECT_EQ(reader.executablePath(4242), "/usr/lib/firefox-esr/firefox-esr");
    EXPECT_EQ(reader.parentPID(4242), 812);
    EXPECT_EQ(reader.environmentValue(4242, "FLATPAK_ID"), "org.mozilla.firefox");
    EXPECT_EQ(reader.environmentValue(4242, "EMPTY"), "");
    EXPECT_EQ(reader.environmentValue(4242, "HOME"), std::nullopt);
    EXPECT_EQ(reader.cgroupPaths(4242),
              (std::vector<std::string>{"/user.slice", "/user.slice/app.slice/app-gnome-firefox\\x2desr-4242.scope"}));
}

TEST(ProcReaderTest, MissingOrMalformedEntriesGiveNothing) {
    TemporaryDirectory root;
    writeBytes(root / "7/stat", "7 (broken");
    writeBytes(root / "8/stat", "8 (x) S notanumber 1");
    ProcReader reader(root.path());
    for (int32_t pid : {7, 8, 9, 0, -3}) {
        EXPECT_EQ(reader.parentPID(pid), std::nullopt) << pid;
        EXPECT_EQ(reader.executablePath(pid), std::nullopt) << pid;
        EXPECT_EQ(reader.environmentValue(pid, "PATH"), std::nullopt) << pid;
        EXPECT_TRUE(reader.cgroupPaths(pid).empty()) << pid;
    }
}

TEST(ProcReaderTest, ReadsThisProcessFromTheRealProc) {
    ProcReader reader;
    auto self = static_cast<int32_t>(::getpid());
    auto path = reader.executablePath(self);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(reader.parentPID(self), static_cast<int32_t>(::getppid()));
    // This process started a moment ago.
    auto started = reader.startTime(self);
    ASSERT_TRUE(started.has_value());
    double now = static_cast<double>(::time(nullptr));
    EXPECT_LE(*started, now + 1);
    EXPECT_GT(*started, now - 3600);
}

TEST(ProcReaderTest, StartTimeIsBootTimePlusTicks) {
    TemporaryDirectory root;
    long perSecond = ::sysconf(_SC_CLK_TCK);
    std::string fields = "S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 " + std::to_string(perSecond * 30) + " 21 22";
    writeBytes(root / "9/stat", "9 (a (b) c) " + fields);
    writeBytes(root / "stat", "cpu  1 2 3\nbtime 1700000000\nprocesses 5\n");
    ProcReader reader(root.path());
    EXPECT_EQ(reader.startTime(9), 1700000030.0);
    EXPECT_EQ(reader.startTicks(9), static_cast<uint64_t>(perSecond * 30));
    writeBytes(root / "8/stat", "8 (short) S 1 2");
    EXPECT_EQ(reader.startTime(8), std::nullopt);
    EXPECT_EQ(reader.startTicks(8), std::nullopt);
    writeBytes(root / "7/stat", "no parenthesis");
    EXPECT_EQ(reader.startTicks(7), std::nullopt);
}

}  // namespace
}  // namespace morrowlake::platform::proc
