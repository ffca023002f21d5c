#include "App/Shell/Relauncher.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "App/Shell/AppTermination.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

std::string readFileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeExecutable(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0700);
}

class RelauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::qtApplication();
        Relauncher::resetForTesting();
        AppTermination::resetForTesting();
        AppTermination::exitApplication = [this] { ++quits; };
        // The fake tool records its words, a marker variable and where its streams go.
        tool = folder / "morrowlake-cli";
        writeExecutable(tool, "#!/bin/sh\n"
                              "out=\"" + (folder / "record").string() + "\"\n"
                              "for word in \"$@\"; do printf '%s\\n' \"$word\"; done > \"$out.tmp\"\n"
                              "printf 'env=%s\\n' \"$RELAUNCH_MARKER\" >> \"$out.tmp\"\n"
                              "fd0=$(readlink /proc/$$/fd/0); fd1=$(readlink /proc/$$/fd/1); fd2=$(readlink /proc/$$/fd/2)\n"
                              "printf 'fd0=%s\\nfd1=%s\\nfd2=%s\\n' \"$fd0\" \"$fd1\" \"$fd2\" >> \"$out.tmp\"\n"
                              "printf 'sid=%s\\n' \"$(ps -o sid= -p $$ | tr -d ' ')\" >> \"$out.tmp\"\n"
                              "printf 'pid=%s\\n' $$ >> \"$out.tmp\"\n"
                              "mv \"$out.tmp\" \"$out\"\n");
        Relauncher::toolLocator = [this]() -> std::optional<std::string> { return tool.string(); };
    }
    void TearDown() override {
        testing::drainMainLoop();
        Relauncher::resetForTesting();
        AppTermination::resetForTesting();
    }

    // The tool is not waited for by the shell; the test waits for its record to appear.
    std::string record() {
        auto path = folder / "record";
        for (int step = 0; step < 500 && !std::filesystem::exists(path); ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return readFileText(path);
    }

    testing::TemporaryDirectory folder;
    testing::ScopedLogRecording log;
    std::filesystem::path tool;
    int quits = 0;
};

TEST_F(RelauncherTest, StartsTheToolWithThreeWordsOurEnvironmentAndNullStreamsThenQuits) {
    testing::ScopedEnvironment marker("RELAUNCH_MARKER", "kept");
    EXPECT_TRUE(Relauncher::relaunch("/opt/morrowlake/bin/morrowlake"));
    EXPECT_EQ(quits, 0) << "the quit is queued, not run inside the call";
    testing::drainMainLoop();
    EXPECT_EQ(quits, 1);

    std::string text = record();
    std::stringstream expected;
    expected << "--relaunch-after\n" << ::getpid() << "\n/opt/morrowlake/bin/morrowlake\nenv=kept\n"
             << "fd0=/dev/null\nfd1=/dev/null\nfd2=/dev/null\n";
    EXPECT_EQ(text.substr(0, expected.str().size()), expected.str());
    // Its own session: the session id is its own pid.
    auto sid = text.substr(text.find("sid=") + 4);
    auto pid = text.substr(text.find("pid=") + 4);
    EXPECT_EQ(sid.substr(0, sid.find('\n')), pid.substr(0, pid.find('\n')));
}

TEST_F(RelauncherTest, ASecondRequestStartsNoSecondTool) {
    int located = 0;
    Relauncher::toolLocator = [&]() -> std::optional<std::string> {
        ++located;
        return tool.string();
    };
    EXPECT_TRUE(Relauncher::relaunch("/a/morrowlake"));
    EXPECT_TRUE(Relauncher::relaunch("/b/morrowlake"));
    testing::drainMainLoop();
    EXPECT_EQ(located, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_NE(record().find("/a/morrowlake"), std::string::npos);
}

TEST_F(RelauncherTest, NoToolAnswersFalseWithTheLogLineAndOffersTheAlert) {
    Relauncher::toolLocator = [] { return std::optional<std::string>(); };
    int alerts = 0;
    Relauncher::explain = [&] {
        ++alerts;
        return false;  // Cancel
    };
    EXPECT_FALSE(Relauncher::relaunch("/a/morrowlake"));
    EXPECT_FALSE(Relauncher::isRestarting);
    EXPECT_EQ(log.sink->messages(LogLevel::error),
              std::vector<std::string>{"Could not schedule restart: no morrowlake-cli to wait for the quit"});
    Relauncher::relaunchOrExplain();
    testing::drainMainLoop();
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(quits, 0) << "Cancel keeps the application running";
    Relauncher::explain = [] { return true; };
    Relauncher::relaunchOrExplain();
    testing::drainMainLoop();
    EXPECT_EQ(quits, 1);
}

TEST_F(RelauncherTest, AFailedStartIsReportedAndALaterRequestTriesAgain) {
    // Executable but no program the kernel can run: posix_spawn fails with ENOEXEC.
    auto broken = folder / "broken-cli";
    writeExecutable(broken, "not a program\n");
    Relauncher::toolLocator = [&]() -> std::optional<std::string> { return broken.string(); };
    EXPECT_FALSE(Relauncher::relaunch("/a/morrowlake"));
    EXPECT_FALSE(Relauncher::isRestarting);
    EXPECT_EQ(log.sink->formats(LogLevel::error), std::vector<std::string>{"Could not schedule restart: %{private}s"});
    testing::drainMainLoop();
    EXPECT_EQ(quits, 0);

    Relauncher::toolLocator = [this]() -> std::optional<std::string> { return tool.string(); };
    EXPECT_TRUE(Relauncher::relaunch("/a/morrowlake"));
    EXPECT_TRUE(Relauncher::isRestarting);
    testing::drainMainLoop();
    EXPECT_EQ(quits, 1);
    EXPECT_NE(record().find("/a/morrowlake"), std::string::npos);
}

}  // namespace
}  // namespace morrowlake
