#include "CLI/RestartMode.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <ostream>
#include <thread>

#include "CLI/CLIEntry.hpp"
#include "CLI/CLIOptions.hpp"
#include "Core/Foundation/Log.hpp"

extern char** environ;

namespace morrowlake {

namespace {

using SteadyClock = std::chrono::steady_clock;

int milliseconds(SteadyClock::duration duration) {
    auto count = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    if (count < 0) return 0;
    return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(count);
}

// Without process descriptors (kernels before 5.3): the existence test, repeated.
bool waitBySignalling(pid_t pid, SteadyClock::time_point deadline) {
    for (;;) {
        if (::kill(pid, 0) != 0) return true;  // gone, or not ours to signal
        if (SteadyClock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

RestartMode::RestartMode(std::ostream& err, std::chrono::milliseconds limit) : err_(err), limit_(limit) {}

std::optional<int32_t> RestartMode::processIdentifier(std::string_view word) {
    std::optional<int64_t> number = CLIOptions::signedNumber(word);
    if (!number || *number < std::numeric_limits<int32_t>::min() || *number > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*number);
}

bool RestartMode::isApplication(const std::filesystem::path& path) {
    if (!path.is_absolute() || path.filename() != applicationName) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool RestartMode::waitForExit(pid_t pid) const {
    const SteadyClock::time_point deadline = SteadyClock::now() + limit_;
    int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0 && errno == ESRCH) return true;
    if (descriptor < 0) return waitBySignalling(pid, deadline);
    bool ended = false;
    if (::kill(pid, 0) != 0 && errno == ESRCH) {
        ended = true;
    } else {
        for (;;) {
            pollfd entry{descriptor, POLLIN, 0};
            int ready = ::poll(&entry, 1, milliseconds(deadline - SteadyClock::now()));
            if (ready > 0) {
                ended = true;
                break;
            }
            if (ready < 0 && errno == EINTR) continue;
            break;  // timed out (or the descriptor failed: treat as still running)
        }
    }
    ::close(descriptor);
    return ended;
}

int RestartMode::run(const std::vector<std::string>& words) const {
    const int usage = static_cast<int>(CLIStatus::usage);
    if (words.size() != 2) return usage;
    std::optional<int32_t> pid = processIdentifier(words[0]);
    if (!pid || *pid < 2) return usage;
    const std::filesystem::path application(words[1]);
    if (!isApplication(application)) return usage;

    if (!waitForExit(static_cast<pid_t>(*pid))) return static_cast<int>(CLIStatus::restartTimedOut);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own, so that the new copy outlives this tool and its terminal; signals
    // this tool ignores are not handed on.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::string program = application.string();
    std::string argument = openMainArgument;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t started = 0;
    int error = ::posix_spawn(&started, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        // The application gives the tool no streams: the journal is where the reason stays.
        Log::app().error("Could not start the application again: %{public}s", {std::strerror(error)});
        err_ << "Could not start " << program << ": " << std::strerror(error) << '\n';
        err_.flush();
        return static_cast<int>(CLIStatus::failure);
    }
    return static_cast<int>(CLIStatus::success);
}

}  // namespace morrowlake
