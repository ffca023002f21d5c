#pragma once

// Runs the built morrowlake-cli as a user would: its own process, an environment of the test's
// choosing (nothing inherited but the sanitizers' settings), both output streams captured.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace morrowlake::testing {

struct CLIOutcome {
    int status = -1;  // the exit status; -1 when a signal ended it
    std::string out;
    std::string err;
};

inline std::string cliPath() {
#ifdef MORROWLAKE_CLI_PATH
    return MORROWLAKE_CLI_PATH;
#else
    throw std::runtime_error("MORROWLAKE_CLI_PATH is not defined for this test");
#endif
}

// A minimal environment: PATH, no session bus, logs off (no journal here would put them on
// stderr), the sanitizers' options when the test has them; then `extra`.
inline std::map<std::string, std::string> cliEnvironment(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> environment{{"PATH", "/usr/bin:/bin"}, {"MORROWLAKE_LOG_LEVEL", "off"}};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TZ"}) {
        if (const char* value = std::getenv(name)) environment[name] = value;
    }
    for (const auto& [name, value] : extra) environment[name] = value;
    return environment;
}

// The tool's minimal environment with every XDG folder under `home`, the runtime folder and the
// data folder given, temporary roots allowed and `logLevel`; then `extra`.
inline std::map<std::string, std::string> applicationEnvironment(const std::filesystem::path& home,
                                                                 const std::filesystem::path& runtime,
                                                                 const std::filesystem::path& data,
                                                                 const std::string& logLevel,
                                                                 std::map<std::string, std::string> extra) {
    std::map<std::string, std::string> environment{
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"XDG_STATE_HOME", (home / ".local/state").string()},
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"MORROWLAKE_HOME", data.string()},
        {"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"},
        {"MORROWLAKE_LOG_LEVEL", logLevel},
    };
    for (auto& [name, value] : extra) environment[name] = std::move(value);
    return cliEnvironment(environment);
}

// A started tool; `finish` reads both streams to their end (which waits for anything the tool
// started with its streams, too) and reaps it. Standard input is the null device, or with
// `pipedInput` a pipe the test writes with `send` and ends with `closeInput`.
class CLIProcess {
public:
    CLIProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
               const std::string& workingFolder = {}, bool pipedInput = false) {
        int out[2], err[2], in[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        if (pipedInput) {
            // A tool that exits early must fail the write, not end the test.
            ::signal(SIGPIPE, SIG_IGN);
            if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        }
        std::vector<std::string> variables;
        for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
        const std::string program = cliPath();
        // Made before the fork: the child of a threaded process may not allocate, since another
        // thread can hold the allocator's lock at the fork and the child would wait on it forever.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            int input = pipedInput ? in[0] : ::open("/dev/null", O_RDONLY);
            ::dup2(input, 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (pipedInput) {
            ::close(in[0]);
            in_ = in[1];
        }
    }
    ~CLIProcess() {
        if (pid_ > 0) finish();
    }
    CLIProcess(const CLIProcess&) = delete;
    CLIProcess& operator=(const CLIProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Reads standard output until what was read holds `text` or `timeout` has passed; answers all
    // of standard output read so far (`finish` gives it again, followed by the rest).
    std::string readOutputUntil(const std::string& text, std::chrono::milliseconds timeout) {
        return readOutputUntil([&](const std::string& read) { return read.find(text) != std::string::npos; }, timeout);
    }
    template <class Done>
        requires std::is_invocable_r_v<bool, const Done&, const std::string&>
    std::string readOutputUntil(const Done& done, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done(early_) && out_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd fd{out_, POLLIN, 0};
            int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char buffer[4096];
            ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            early_.append(buffer, static_cast<size_t>(n));
        }
        return early_;
    }

    // Writes all of `text` to the tool's standard input; false once the tool stopped reading.
    bool send(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(in_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    void closeInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    // The next line of standard output without its line feed; none at end of output.
    std::optional<std::string> readLine() {
        for (;;) {
            size_t end = early_.find('\n');
            if (end != std::string::npos) {
                std::string line = early_.substr(0, end);
                early_.erase(0, end + 1);
                return line;
            }
            char buffer[4096];
            ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            early_.append(buffer, static_cast<size_t>(n));
        }
    }

    CLIOutcome finish() {
        closeInput();
        CLIOutcome outcome;
        outcome.out = std::move(early_);
        early_.clear();
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        std::string* targets[2] = {&outcome.out, &outcome.err};
        int open = 2;
        while (open > 0) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                char buffer[4096];
                ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                } else {
                    targets[i]->append(buffer, static_cast<size_t>(n));
                }
            }
        }
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    static CLIOutcome run(const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment,
                          const std::string& workingFolder = {}) {
        CLIProcess process(arguments, environment, workingFolder);
        return process.finish();
    }

private:
    pid_t pid_ = -1;
    std::string early_;  // standard output read before `finish` and not yet taken by `readLine`
    int out_ = -1;
    int err_ = -1;
    int in_ = -1;
};

}  // namespace morrowlake::testing
