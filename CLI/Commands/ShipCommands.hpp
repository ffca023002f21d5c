#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

class CLIDatabase;
class CLIEntry;

// The shipping commands' own reading of the words after the program path.
struct ShipOptions {
    std::vector<std::string> positional;  // the command word first
    std::optional<std::string> databasePath;  // --db, as typed
    std::optional<std::string> settingsPath;  // --settings, as typed
    std::optional<std::string> hookPath;      // --hook, as typed
    bool yes = false;                         // --yes, -y

    ShipOptions() = default;
    // Left to right; a value-taking option as the last word sets nothing.
    explicit ShipOptions(const std::vector<std::string>& arguments);

    bool operator==(const ShipOptions&) const = default;
};

// `hook`: show, preview, install and remove the Claude Code hook in a Claude Code settings
// file, with the installer the application uses. `retention`: the daily maintenance pass or the
// launch sweep on a copy of a database, never the live one. Usage texts and results go to
// standard output, thrown errors and the live-folder refusal to standard error.
class ShipCommands {
public:
    ShipCommands(const CLIDatabase& database, const Environment& environment, std::istream& in, std::ostream& out,
                 std::ostream& err);

    // The command word and every word after the program path; the exit status.
    int dispatch(const std::string& command, const std::vector<std::string>& arguments);
    // Throws the installer's errors.
    int hook(const ShipOptions& options);
    // `retention run|sweep --db PATH`; throws the database's and the pass's errors.
    int retention(const ShipOptions& options);
    // The settings file ("--settings", else the user's Claude Code settings), the script
    // ("--hook", else the one shipped beside the program) and the location check on.
    ClaudeHookInstaller installer(const ShipOptions& options) const;
    // The question and " [y/N] "; yes only for a line of "y" or "yes" in any case, spaces and
    // tabs around it ignored. End of input is no.
    bool confirm(const std::string& question);

    // The refusal of a writing command pointed into the live data folder, or none.
    static std::optional<std::string> refuseTheLiveContainer(const std::filesystem::path& location,
                                                             const std::string& command, const CLIDatabase& database);

    // The retention-and-hook section of the help text.
    static std::string usage();

    // The table's row: the process's standard input, the entry's streams.
    static int run(CLIEntry& entry);

private:
    std::filesystem::path expanded(const std::string& path) const;

    const CLIDatabase& database_;
    Environment environment_;
    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace morrowlake
