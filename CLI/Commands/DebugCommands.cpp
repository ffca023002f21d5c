#include "CLI/Commands/DebugCommands.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <ostream>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "CLI/CLIEntry.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/JSONWriter.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Foundation/SecureRandom.hpp"

namespace morrowlake {

namespace {

constexpr const char* shell = "/bin/sh";

bool isFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A script that never reads its input must not end the tool with SIGPIPE: its exit status
// is what the command reports.
class IgnoredBrokenPipe {
public:
    IgnoredBrokenPipe() { previous_ = ::signal(SIGPIPE, SIG_IGN); }
    ~IgnoredBrokenPipe() { ::signal(SIGPIPE, previous_); }
    IgnoredBrokenPipe(const IgnoredBrokenPipe&) = delete;
    IgnoredBrokenPipe& operator=(const IgnoredBrokenPipe&) = delete;

private:
    sighandler_t previous_;
};

}  // namespace

CLIError::CLIError(Case errorCase, int status, std::string sentence)
    : MorrowlakeError(std::move(sentence)), case_(errorCase), status_(status) {}

CLIError CLIError::hookFailed(int status) {
    return CLIError(Case::hookFailed, status, "The hook script exited with status " + std::to_string(status) + ".");
}

CLIError CLIError::hookNotFound() {
    return CLIError(Case::hookNotFound, 0, "Could not find morrowlake-claude-hook.sh. Pass --hook PATH.");
}

DebugCommands::DebugCommands(const CLIEntry& entry) : entry_(entry) {}

std::string DebugCommands::sessionID() {
    // The first 8 characters of a UUID's text are its first four bytes in hex.
    std::array<uint8_t, 4> bytes{};
    SecureRandom::fill(bytes);
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2], bytes[3]);
    return std::string(sessionPrefix) + text;
}

std::string DebugCommands::payload(const std::string& prompt, const std::string& cwd, const std::string& sessionID) {
    nlohmann::json object = nlohmann::json::object();
    object["cwd"] = cwd;
    object["hook_event_name"] = ClaudeHookInstaller::promptEventKey;
    object["prompt"] = prompt;
    object["session_id"] = sessionID;
    return JSONWriter::write(object, {});
}

std::optional<std::filesystem::path> DebugCommands::resolveHook(const std::optional<std::string>& explicitPath) const {
    if (explicitPath) {
        std::filesystem::path given(
            PathText::expandingTilde(*explicitPath, AppPaths::homeDirectory(entry_.environment()).string()));
        if (isFile(given)) return given;
    }
    std::filesystem::path shipped = ClaudeHookInstaller::bundledScriptURL();
    if (isFile(shipped)) return shipped;
    return std::nullopt;
}

int DebugCommands::runScript(const std::filesystem::path& script, const std::string& input) const {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "Could not make a pipe");

    std::vector<std::string> variables;
    for (const auto& [name, value] : entry_.environment()) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string scriptPath = script.string();
    char* argv[] = {const_cast<char*>(shell), scriptPath.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
    pid_t pid = 0;
    // Anything the tool printed so far comes before what the script prints.
    entry_.out().flush();
    const int started = ::posix_spawn(&pid, shell, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[0]);
    if (started != 0) {
        ::close(pipe[1]);
        throw std::system_error(started, std::generic_category(), std::string("Could not start ") + shell);
    }

    {
        IgnoredBrokenPipe ignored;
        size_t written = 0;
        while (written < input.size()) {
            const ssize_t n = ::write(pipe[1], input.data() + written, input.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the script closed its input; its status tells how it went
            written += static_cast<size_t>(n);
        }
        ::close(pipe[1]);
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "Could not wait for the hook script");
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void DebugCommands::hookLine(const std::string& text, const std::optional<std::string>& hookPath,
                             const std::optional<std::string>& cwd) const {
    const std::optional<std::filesystem::path> script = resolveHook(hookPath);
    if (!script) throw CLIError::hookNotFound();

    std::string folder;
    if (cwd) {
        folder = *cwd;
    } else {
        std::error_code error;
        folder = std::filesystem::current_path(error).string();
    }
    const std::string input = payload(text, folder, sessionID());

    const int status = runScript(*script, input);
    if (status != 0) throw CLIError::hookFailed(status);

    // The inbox the shipped script appends to: MORROWLAKE_HOME's when set, as the script finds it.
    const std::filesystem::path inbox = AppPaths::live(entry_.environment()).claudeInboxURL();
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(inbox, error);
    if (error) size = 0;

    entry_.print("wrote a " + std::to_string(input.size()) + "-byte payload through " + script->string());
    entry_.print("inbox " + inbox.string() + " is now " + std::to_string(size) + " byte(s)");
}

int DebugCommands::dispatchHookLine(CLIEntry& entry) {
    const CLIOptions& options = entry.options();
    if (options.arguments.empty() || options.arguments.front().empty()) entry.fail(CLIEntry::hookLineUsage);
    try {
        DebugCommands(entry).hookLine(options.arguments.front(), options.hookPath, options.cwd);
    } catch (...) {
        entry.fail(describe(std::current_exception()));
    }
    return static_cast<int>(CLIStatus::success);
}

}  // namespace morrowlake
