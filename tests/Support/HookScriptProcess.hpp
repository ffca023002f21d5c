#pragma once

// Runs the Claude Code hook script from the source tree under /bin/sh, the way Claude Code
// does: the hook input on standard input, an environment of the test's choosing.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

namespace morrowlake::testing {

inline std::filesystem::path hookScriptPath() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "Resources" /
           "morrowlake-claude-hook.sh";
}

// One running script; `finish` writes nothing more, closes its input and waits.
class HookScriptProcess {
public:
    struct Outcome {
        int exitCode = -1;
        std::string standardOutput;
    };

    // With `deferInput` the script starts and waits for its input until `sendInput`, so that
    // many scripts can be released at the same moment.
    HookScriptProcess(const std::string& input, const std::map<std::string, std::string>& environment,
                      bool deferInput = false)
        : input_(input) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        std::vector<std::string> variables;
        for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
        variables.push_back("PATH=/usr/bin:/bin");
        // Made before the fork: the child of a threaded process may not allocate.
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        const std::string script = hookScriptPath().string();
        char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>(script.c_str()), nullptr};
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::execve("/bin/sh", argv, envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        output_ = out[0];
        inputPipe_ = in[1];
        ::signal(SIGPIPE, SIG_IGN);
        if (!deferInput) sendInput();
    }

    void sendInput() {
        if (inputPipe_ < 0) return;
        size_t written = 0;
        while (written < input_.size()) {
            const ssize_t n = ::write(inputPipe_, input_.data() + written, input_.size() - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        ::close(inputPipe_);
        inputPipe_ = -1;
    }
    HookScriptProcess(const HookScriptProcess&) = delete;
    HookScriptProcess& operator=(const HookScriptProcess&) = delete;
    ~HookScriptProcess() {
        if (pid_ > 0) finish();
    }

    Outcome finish() {
        sendInput();
        Outcome outcome;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            outcome.standardOutput.append(buffer, static_cast<size_t>(n));
        }
        ::close(output_);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    // Like `finish`, but a script still running after `limit` is killed and none is given.
    // The process is reaped only here, so the number killed is always still ours.
    std::optional<Outcome> finishWithin(std::chrono::milliseconds limit) {
        sendInput();
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == pid_) {
            ::close(output_);
            pid_ = -1;
            return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
        }
        ::kill(pid_, SIGKILL);
        finish();
        return std::nullopt;
    }

    static Outcome run(const std::string& input, const std::map<std::string, std::string>& environment) {
        HookScriptProcess process(input, environment);
        return process.finish();
    }

private:
    std::string input_;
    pid_t pid_ = -1;
    int output_ = -1;
    int inputPipe_ = -1;
};

}  // namespace morrowlake::testing
