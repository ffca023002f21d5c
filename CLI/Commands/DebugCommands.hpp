#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

class CLIEntry;

// Why a debug command could not do its work; what() is the sentence the tool prints.
class CLIError : public MorrowlakeError {
public:
    enum class Case { hookFailed, hookNotFound };

    static CLIError hookFailed(int status);
    static CLIError hookNotFound();

    Case errorCase() const { return case_; }
    int status() const { return status_; }  // hookFailed

private:
    CLIError(Case errorCase, int status, std::string sentence);

    Case case_;
    int status_;
};

// `debug hook-line`: the Claude Code integration end to end without Claude Code. A prompt
// payload goes through the hook script under /bin/sh, and the inbox the script appends to is
// measured. Opens no database.
class DebugCommands {
public:
    static constexpr const char* sessionPrefix = "debug-";

    explicit DebugCommands(const CLIEntry& entry);

    // Prints "wrote a N-byte payload through SCRIPT" and the inbox's size. Throws CLIError,
    // and the failure to start the script.
    void hookLine(const std::string& text, const std::optional<std::string>& hookPath,
                  const std::optional<std::string>& cwd) const;

    // The compact payload a prompt-submit hook gets: keys sorted, "/" plain.
    static std::string payload(const std::string& prompt, const std::string& cwd, const std::string& sessionID);
    // "debug-" and the first 8 characters of a fresh random UUID in upper case.
    static std::string sessionID();

    // The table's row: the prompt must be given and not empty.
    static int dispatchHookLine(CLIEntry& entry);

private:
    // "--hook" when a file lies there, else the script shipped beside the program; never a
    // path relative to the current folder, which would run whatever a checkout holds.
    std::optional<std::filesystem::path> resolveHook(const std::optional<std::string>& explicitPath) const;
    // The script's exit status (128 + the signal when one ended it).
    int runScript(const std::filesystem::path& script, const std::string& input) const;

    const CLIEntry& entry_;
};

}  // namespace morrowlake
