#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIOptions.hpp"
#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

class CLIEntry;
class Database;

// The tool's exit statuses; restart mode and some commands end with other numbers.
enum class CLIStatus : int { success = 0, failure = 1, usage = 2, restartTimedOut = 3 };

// How a command ends the run before its work returns: thrown by `fail` and the usage checks,
// turned into the exit status by the entry. Deliberately no std::exception, so that a
// command's own handlers of failures never swallow it.
struct CLIExit {
    int status = 1;
    std::optional<std::string> message;  // written with a line feed to standard error
};

// One row of the command table: the words it answers to and its work, which returns the
// exit status. No subcommand: any second word (or none). A row with `options` has its command
// line checked before the work (CLIOptions::mistake); a mistake is one sentence on standard
// error, then `usage` (on standard output where `usageToOutput`), status 2.
struct CLICommand {
    std::string command;
    std::optional<std::string> subcommand;
    std::function<int(CLIEntry&)> run;
    std::optional<std::vector<std::string_view>> options = std::nullopt;
    std::string usage = {};
    bool usageToOutput = false;
    std::optional<size_t> freeText = std::nullopt;  // see CLIOptions::mistake
};

// The tool's entry: one command per process. Takes the words after the program path,
// recognises restart mode, parses the options once, composes the command name and runs the
// command of the table, turning its outcome into the exit status.
class CLIEntry {
public:
    static constexpr const char* hookLineUsage = "Usage: morrowlake-cli debug hook-line \"<prompt>\" [--hook PATH]";
    static constexpr const char* ignoreUsage =
        "Usage: morrowlake-cli debug ignore \"<window title>\" [--bundle ID] [--url URL] [--document PATH]";
    static constexpr const char* sqlUsage =
        "Usage: morrowlake-cli debug sql \"<SQL>\" --db PATH   (a throwaway container's database)";
    static constexpr const char* demoDatabaseUsage = "Usage: morrowlake-cli demo-db PATH [--weeks 8] [--seed 42]";

    // The process environment, the login keyring for the live database.
    CLIEntry(std::ostream& out, std::ostream& err);
    CLIEntry(Environment environment, std::ostream& out, std::ostream& err, std::shared_ptr<const CLIDatabase> database);

    // The whole start-up; answers the exit status.
    int run(std::vector<std::string> arguments);
    static int main(int argc, char** argv);

    // One row per command; later commands add their row here.
    static const std::vector<CLICommand>& table();

    // Set once by `run`.
    const std::vector<std::string>& arguments() const { return arguments_; }
    const CLIOptions& options() const { return options_; }
    // "morrowlake-cli " + command + " " + subcommand.
    const std::string& commandName() const { return commandName_; }

    // The message and a line feed on standard error, status 1. Never returns.
    [[noreturn]] void fail(const std::string& message) const;
    // A usage error: the message (if any) on standard error, status 2. Never returns.
    [[noreturn]] void usageError(std::optional<std::string> message) const;
    // A mistake in the command line: the sentence on standard error, then the usage on `out`
    // or standard error; answers status 2.
    static int mistake(std::string_view sentence, std::string_view usage, bool usageToOutput, std::ostream& out,
                       std::ostream& err);
    // One result line on standard output.
    void print(std::string_view line) const;

    std::ostream& out() const { return out_; }
    std::ostream& err() const { return err_; }
    const Environment& environment() const { return environment_; }
    const CLIDatabase& database() const { return *database_; }

    // "--db", else "morrowlake.sqlite" in the data folder of AppPaths::live.
    std::filesystem::path defaultDatabaseURL() const;
    // The default database opened read-only for the debug commands, or `fail`.
    std::shared_ptr<Database> openDatabase() const;
    // The key of an existing file, purpose debugRead, or `fail`.
    std::optional<DatabaseKey> inspectedKey(const std::filesystem::path& databaseURL) const;

    // "--last", a negative one as 0 (a negative SQL limit would read the whole table), else `fallback`.
    int64_t last(int64_t fallback) const;
    // "--date" when it names a calendar day, else today's key; a typo is a usage error
    // ("Not a day: X (use YYYY-MM-DD).", status 2) rather than an empty listing.
    std::string dayKey() const { return dayKey(options_.date); }
    static std::string dayKey(const std::optional<std::string>& date);

private:
    int dispatch();
    int printHelp(std::string_view topic) const;

    Environment environment_;
    std::ostream& out_;
    std::ostream& err_;
    std::shared_ptr<const CLIDatabase> database_;

    std::vector<std::string> arguments_;
    CLIOptions options_;
    std::string commandName_;
};

}  // namespace morrowlake
