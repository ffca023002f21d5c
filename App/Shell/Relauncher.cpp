#include "App/Shell/Relauncher.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "App/Shell/AccessHelper.hpp"
#include "App/Shell/AppTermination.hpp"
#include "Core/Foundation/Log.hpp"

extern char** environ;

namespace morrowlake {

bool Relauncher::isRestarting = false;
std::function<std::optional<std::string>()> Relauncher::toolLocator;
std::function<bool()> Relauncher::explain;

namespace {
// posix_spawn's own error, with its reason.
int spawnTool(const std::string& tool, const std::vector<std::string>& words, pid_t& child) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // Our own session: the tool outlives us and no terminal hang-up reaches it. It gets the
    // default for a broken pipe, which the application ignores.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int result = posix_spawn(&child, tool.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}
}  // namespace

bool Relauncher::relaunch(const std::filesystem::path& bundleURL) {
    if (isRestarting) return true;
    auto tool = toolLocator ? toolLocator() : AccessHelper::path();
    if (!tool) {
        Log::app().error("Could not schedule restart: no morrowlake-cli to wait for the quit");
        return false;
    }
    isRestarting = true;
    pid_t child = 0;
    int result = spawnTool(*tool, {"--relaunch-after", std::to_string(::getpid()), bundleURL.string()}, child);
    if (result != 0) {
        isRestarting = false;
        Log::app().error("Could not schedule restart: %{private}s", {std::strerror(result)});
        return false;
    }
    // The tool is not waited for: it is a child that runs past our exit (init reaps it).
    AppTermination::requestQuit();
    return true;
}

void Relauncher::relaunchOrExplain() {
    if (relaunch(AccessHelper::runningExecutable())) return;
    if (explain && explain()) AppTermination::requestQuit();
}

void Relauncher::resetForTesting() {
    isRestarting = false;
    toolLocator = nullptr;
    explain = nullptr;
}

}  // namespace morrowlake
