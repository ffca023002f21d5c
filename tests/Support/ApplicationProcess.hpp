#pragma once

// The built application as a child process, its output in a file and its input empty.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace morrowlake::testing {

class ApplicationProcess {
public:
    ApplicationProcess(const std::string& program, const std::map<std::string, std::string>& environment,
                       const std::filesystem::path& log, std::vector<std::string> arguments = {}) {
        std::vector<std::string> variables;
        for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string logPath = log.string();
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            // Nothing allocates after the fork.
            int output = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(output, 1);
            ::dup2(output, 2);
            int input = ::open("/dev/null", O_RDONLY);
            ::dup2(input, 0);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ApplicationProcess(const ApplicationProcess&) = delete;
    ApplicationProcess& operator=(const ApplicationProcess&) = delete;
    ~ApplicationProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    void terminate() const {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }
    // Reaps the child when it has ended; until then its times stay readable in /proc.
    bool running() {
        if (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
            }
        }
        return pid_ > 0;
    }
    // The exit status; -1 when a signal ended it or it did not end within the bound.
    int wait() {
        for (int turn = 0; turn < 3000 && running(); ++turn) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return running() ? -1 : status_.value_or(-1);
    }

    // The signal that ended it, once reaped; none when it exited.
    std::optional<int> endingSignal() const { return signal_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::optional<int> signal_;
};

}  // namespace morrowlake::testing
