#include "App/Shell/ApplicationInstance.hpp"

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "Support/QtMainLoop.hpp"
#include "Support/TemporaryDirectory.hpp"

extern char** environ;

namespace morrowlake {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Real copies of the built program, headless, with a private runtime folder and data folder.
class ApplicationInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = folder / "runtime";
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        // A finished setup with capture off: the copies open their window only when asked and
        // record nothing of this machine.
        std::filesystem::create_directories(folder / "data");
        std::ofstream(folder / "data" / "settings.json")
            << R"({"onboardingCompleted": true, "captureEnabled": false, "wifiTrackingEnabled": false})";
    }
    void TearDown() override {
        for (pid_t pid : started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    pid_t start(const std::filesystem::path& runtimeFolder, const std::filesystem::path& log) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            std::string_view text(*entry);
            if (text.starts_with("XDG_") || text.starts_with("QT_QPA_PLATFORM=") || text.starts_with("HOME=") ||
                text.starts_with("MORROWLAKE_HOME=") || text.starts_with("MORROWLAKE_LOG_LEVEL=") ||
                text.starts_with("DISPLAY=") || text.starts_with("DBUS_SESSION_BUS_ADDRESS="))
                continue;
            environment.emplace_back(text);
        }
        environment.push_back("XDG_RUNTIME_DIR=" + runtimeFolder.string());
        environment.push_back("HOME=" + (folder / "home").string());
        environment.push_back("XDG_CONFIG_HOME=" + (folder / "home" / ".config").string());
        environment.push_back("XDG_DATA_HOME=" + (folder / "home" / ".local" / "share").string());
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        environment.push_back("MORROWLAKE_HOME=" + (folder / "data").string());
        environment.push_back("MORROWLAKE_LOG_LEVEL=info");
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = MORROWLAKE_APP_PATH;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        started.push_back(pid);
        return pid;
    }

    // The exit status, or -1 when the process is still running after `seconds`.
    int waitForExit(pid_t pid, int seconds = 20) {
        for (int step = 0; step < seconds * 100; ++step) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(started, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    bool waitFor(const std::function<bool()>& condition, int seconds = 20) {
        for (int step = 0; step < seconds * 100; ++step) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    testing::TemporaryDirectory folder;
    std::filesystem::path runtime;
    std::vector<pid_t> started;
};

TEST_F(ApplicationInstanceTest, ASecondCopyHandsOverAndTheFirstOpensItsWindowThenQuitsOnSIGTERM) {
    auto firstLog = folder / "first.log";
    pid_t first = start(runtime, firstLog);
    auto socket = ApplicationInstance::socketPath(ApplicationInstance::defaultIdentifier, runtime);
    ASSERT_TRUE(waitFor([&] { return ApplicationInstance::existingApplication(ApplicationInstance::defaultIdentifier, runtime).has_value(); }))
        << readFile(firstLog);
    EXPECT_EQ(ApplicationInstance::existingApplication(ApplicationInstance::defaultIdentifier, runtime), first);
    struct stat info{};
    ASSERT_EQ(::stat(socket.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Offscreen there is no tray, so the first copy opened its window at launch.
    ASSERT_TRUE(waitFor([&] { return readFile(firstLog).find("Opening the main window") != std::string::npos; }));
    auto opensBefore = [&] {
        std::string text = readFile(firstLog);
        size_t count = 0;
        for (size_t at = text.find("Opening the main window"); at != std::string::npos;
             at = text.find("Opening the main window", at + 1))
            ++count;
        return count;
    };
    size_t before = opensBefore();

    pid_t second = start(runtime, folder / "second.log");
    EXPECT_EQ(waitForExit(second), 0) << readFile(folder / "second.log");
    EXPECT_TRUE(waitFor([&] { return opensBefore() == before + 1; })) << readFile(firstLog);

    ASSERT_EQ(::kill(first, SIGTERM), 0);
    EXPECT_EQ(waitForExit(first), 0) << readFile(firstLog);
}

TEST_F(ApplicationInstanceTest, AnUnusableLeaseFolderAndNoCopyExitsWithOne) {
    auto notAFolder = folder / "runtime-file";
    std::ofstream(notAFolder) << "x";
    auto log = folder / "unusable.log";
    pid_t copy = start(notAFolder, log);
    EXPECT_EQ(waitForExit(copy), 1);
    EXPECT_NE(readFile(log).find("Cannot acquire application instance: <private>"), std::string::npos) << readFile(log);
}

TEST_F(ApplicationInstanceTest, ThisProcessIsNeverTakenForAnotherCopy) {
    testing::qtApplication();
    EXPECT_EQ(ApplicationInstance::claim("com.morrowlake.test", runtime), ApplicationInstance::Outcome::instance);
    EXPECT_FALSE(ApplicationInstance::existingApplication("com.morrowlake.test", runtime));
    ApplicationInstance::releaseForTesting();
}

}  // namespace
}  // namespace morrowlake
