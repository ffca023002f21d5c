#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/Diagnostics/DiagnosticInputs.hpp"

namespace morrowlake {

class CLIEntry;

// `debug report`: the scrubbed diagnostic report, made by the tool alone for the live data
// folder or the one holding `--db`. It fills in what a separate process can know and reads the
// database read-only when its key may be had; nothing fails it, the report just holds less.
class ReportCommand {
public:
    static constexpr const char* commandName = "debug report";
    static constexpr const char* readState = "unknown (this report was made by morrowlake-cli)";
    static constexpr const char* unreadableSettingsState = "the settings file could not be read";
    static constexpr const char* outsideLocation = "the command-line tool";
    static constexpr int64_t crashWindowSeconds = DiagnosticInputs::crashWindowDays * 86'400;

    explicit ReportCommand(const CLIEntry& entry);

    // Prints the report's text exactly as built. Never throws.
    void run(const std::optional<std::filesystem::path>& databaseURL) const;

    // The executables' names as systemd-coredump records them.
    static std::vector<std::string> processNames();
    // The login name, then the full name of the password database's GECOS field (each when set).
    static std::vector<std::string> userNames();

    // The table's row: `--db` or nothing; success always.
    static int dispatch(CLIEntry& entry);

private:
    // No bundle here: version and build come from the build itself.
    static DiagnosticInputs::App app();

    const CLIEntry& entry_;
};

}  // namespace morrowlake
