#include "CLI/RestartMode.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "CLI/CLIEntry.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::CLIOutcome;
using testing::CLIProcess;
using testing::cliEnvironment;
using testing::TemporaryDirectory;
using testing::writeFile;

// A child that runs until the test closes its input.
class BlockedChild {
public:
    BlockedChild() {
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), const_cast<char*>("read x"),
                            nullptr};
            ::execv("/bin/sh", argv);
            ::_exit(127);
        }
        ::close(in[0]);
        input_ = in[1];
    }
    ~BlockedChild() {
        release();
        reap();
    }
    pid_t pid() const { return pid_; }
    void release() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    void reap() {
        if (pid_ <= 0) return;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// A process number that names no process: a child that ended and was reaped.
pid_t endedProcess() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// Whether the process holds a process descriptor: restart mode is waiting.
bool holdsProcessDescriptor(pid_t pid) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError).string() == "anon_inode:[pidfd]") return true;
    }
    return false;
}

class RestartModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        application = root / "bin" / "morrowlake";
        marker = root / "started";
        // Records its arguments, the three variables, whether it leads its own session, and
        // leaves a marker; its output goes to the tool's standard output.
        writeScript(application,
                    "#!/bin/sh\n"
                    "printf 'args=%s\\n' \"$*\"\n"
                    "printf 'home=%s\\n' \"${MORROWLAKE_HOME-unset}\"\n"
                    "printf 'e2e=%s\\n' \"${MORROWLAKE_E2E-unset}\"\n"
                    "printf 'temp=%s\\n' \"${MORROWLAKE_ALLOW_TEMP_ROOTS-unset}\"\n"
                    "session=$(cut -d' ' -f6 /proc/$$/stat)\n"
                    "[ \"$session\" = \"$$\" ] && echo 'own session'\n"
                    ": > '" + marker.string() + "'\n");
    }

    static void writeScript(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        writeFile(path, text);
        fs::permissions(path, fs::perms(0755));
    }

    int runInProcess(const std::vector<std::string>& words, std::chrono::milliseconds limit = RestartMode::defaultLimit) {
        std::ostringstream err;
        int status = RestartMode(err, limit).run(words);
        lastError = err.str();
        return status;
    }

    TemporaryDirectory dir;
    fs::path root, application, marker;
    std::string lastError;
};

TEST_F(RestartModeTest, WrongWordsEndWithUsageAndStartNothing) {
    const std::string pid = std::to_string(endedProcess());
    const std::string app = application.string();
    writeFile(root / "bin2" / "morrowlake", "#!/bin/sh\n");  // not executable
    fs::create_directories(root / "dir" / "morrowlake");
    writeScript(root / "bin3" / "morrowlake-app", "#!/bin/sh\n");
    const std::vector<std::string> cases[] = {
        {},
        {pid},
        {pid, app, "extra"},
        {"1", app},
        {"0", app},
        {"-5", app},
        {"abc", app},
        {"12x", app},
        {"", app},
        {" 42", app},
        {"+-5", app},
        {"2147483648", app},
        {pid, "morrowlake"},
        {pid, "bin/../bin/morrowlake"},
        {pid, (root / "missing" / "morrowlake").string()},
        {pid, (root / "bin2" / "morrowlake").string()},
        {pid, (root / "dir" / "morrowlake").string()},
        {pid, (root / "bin3" / "morrowlake-app").string()},
        {pid, "/bin/sh"},
    };
    for (const auto& words : cases) {
        std::string shown;
        for (const auto& word : words) shown += "[" + word + "]";
        EXPECT_EQ(runInProcess(words), 2) << shown;
        EXPECT_EQ(lastError, "") << shown;
    }
    EXPECT_FALSE(fs::exists(marker));

    // The entry hands over before any option is parsed: no help here.
    std::ostringstream out, err;
    CLIEntry entry({}, out, err, std::make_shared<CLIDatabase>());
    EXPECT_EQ(entry.run({"--relaunch-after", "--help"}), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
}

TEST_F(RestartModeTest, ProcessIdentifiersAreSignedDecimal32Bit) {
    EXPECT_EQ(RestartMode::processIdentifier("2147483647"), 2147483647);
    EXPECT_EQ(RestartMode::processIdentifier("+42"), 42);
    EXPECT_EQ(RestartMode::processIdentifier("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(RestartMode::processIdentifier("2147483648"), std::nullopt);
    EXPECT_EQ(RestartMode::processIdentifier("0x10"), std::nullopt);
}

TEST_F(RestartModeTest, WaitsForTheProcessUpToTheLimit) {
    std::ostringstream err;
    RestartMode shortWait(err, std::chrono::milliseconds(50));
    EXPECT_TRUE(shortWait.waitForExit(endedProcess()));

    BlockedChild child;
    EXPECT_FALSE(shortWait.waitForExit(child.pid()));
    // Still running at the limit: status 3 and nothing started.
    EXPECT_EQ(runInProcess({std::to_string(child.pid()), application.string()}, std::chrono::milliseconds(50)), 3);
    EXPECT_FALSE(fs::exists(marker));

    // Ended but not yet reaped counts as ended.
    child.release();
    EXPECT_TRUE(RestartMode(err).waitForExit(child.pid()));
    EXPECT_EQ(err.str(), "");
}

TEST_F(RestartModeTest, StartsTheProgramAtOnceWhenTheProcessIsGone) {
    auto environment = cliEnvironment({{"MORROWLAKE_HOME", "/tmp/demo"}, {"MORROWLAKE_E2E", ""}});
    CLIOutcome outcome =
        CLIProcess::run({"--relaunch-after", std::to_string(endedProcess()), application.string()}, environment);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "args=--open-main\nhome=/tmp/demo\ne2e=\ntemp=unset\nown session\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(fs::exists(marker));
}

TEST_F(RestartModeTest, StartsTheProgramOnceTheProcessEnds) {
    BlockedChild child;
    auto environment = cliEnvironment({{"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}});
    CLIProcess tool({"--relaunch-after", std::to_string(child.pid()), application.string()}, environment);
    // Release the process only once the tool waits on it.
    for (int i = 0; i < 2000 && !holdsProcessDescriptor(tool.pid()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(fs::exists(marker));
    child.release();
    CLIOutcome outcome = tool.finish();
    // A wait that missed the exit would end at the limit with status 3.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "args=--open-main\nhome=unset\ne2e=unset\ntemp=1\nown session\n");
    EXPECT_TRUE(fs::exists(marker));
}

TEST_F(RestartModeTest, AProgramThatCannotStartEndsWithItsReason) {
    const fs::path broken = root / "broken" / "morrowlake";
    writeScript(broken, "#!/nonexistent/interpreter\n");
    EXPECT_EQ(runInProcess({std::to_string(endedProcess()), broken.string()}), 1);
    EXPECT_EQ(lastError, "Could not start " + broken.string() + ": No such file or directory\n");
}

}  // namespace
}  // namespace morrowlake
