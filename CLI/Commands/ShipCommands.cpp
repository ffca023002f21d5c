#include "CLI/Commands/ShipCommands.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string_view>

#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIEntry.hpp"
#include "CLI/CLIOptions.hpp"
#include "CLI/Commands/DebugCommands.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Maintenance/NightlyMaintenance.hpp"
#include "Core/Maintenance/RetentionPolicy.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Foundation/PathText.hpp"

namespace morrowlake {

namespace {

std::string joined(const auto& words, std::string_view separator) {
    std::string text;
    for (const auto& word : words) {
        if (!text.empty()) text += separator;
        text += word;
    }
    return text;
}

std::string_view trimmingSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string statusLine(const ClaudeHookStatus& status, const ClaudeHookInstaller& installer) {
    switch (status.value) {
        case ClaudeHookStatus::installed: return "installed → " + status.path;
        case ClaudeHookStatus::installedElsewhere: return "installed, but pointing at " + status.path;
        case ClaudeHookStatus::installedPartially:
            return "installed → " + status.path + ", but missing " + joined(status.missing, ", ");
        case ClaudeHookStatus::settingsUnreadable: return "unreadable: " + status.reason;
        case ClaudeHookStatus::notInstalled: break;
    }
    return "not installed in " + installer.settingsURL().string();
}

}  // namespace

ShipOptions::ShipOptions(const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        if (word == "--db") {
            databasePath = value();
        } else if (word == "--settings") {
            settingsPath = value();
        } else if (word == "--hook") {
            hookPath = value();
        } else if (word == "--yes" || word == "-y") {
            yes = true;
        } else {
            positional.push_back(word);
        }
    }
}

ShipCommands::ShipCommands(const CLIDatabase& database, const Environment& environment, std::istream& in,
                           std::ostream& out, std::ostream& err)
    : database_(database), environment_(environment), in_(in), out_(out), err_(err) {}

std::string ShipCommands::usage() { return CLIOptions::helpText("hook"); }

int ShipCommands::run(CLIEntry& entry) {
    ShipCommands commands(entry.database(), entry.environment(), std::cin, entry.out(), entry.err());
    return commands.dispatch(entry.options().command, entry.arguments());
}

int ShipCommands::dispatch(const std::string& command, const std::vector<std::string>& arguments) {
    const ShipOptions options(arguments);
    try {
        if (command == "retention") {
            int status = retention(options);
            out_.flush();
            return status;
        }
        if (command == "hook") {
            int status = hook(options);
            out_.flush();
            return status;
        }
        out_ << usage() << '\n';
        out_.flush();
        return static_cast<int>(CLIStatus::usage);
    } catch (const CLIExit&) {
        throw;
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        Log::app().failure("%{public}s failed", {command}, failure, LogLevel::info);
        out_.flush();
        err_ << describe(failure) << '\n';
        err_.flush();
        return static_cast<int>(CLIStatus::failure);
    }
}

std::filesystem::path ShipCommands::expanded(const std::string& path) const {
    std::filesystem::path location(PathText::expandingTilde(path, AppPaths::homeDirectory(environment_).string()));
    if (location.is_relative()) {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(location, error);
        if (!error) return absolute;
    }
    return location;
}

ClaudeHookInstaller ShipCommands::installer(const ShipOptions& options) const {
    std::filesystem::path settings =
        options.settingsPath ? expanded(*options.settingsPath) : AppPaths::claudeSettingsURL(environment_);
    std::filesystem::path script = options.hookPath ? expanded(*options.hookPath) : ClaudeHookInstaller::bundledScriptURL();
    return ClaudeHookInstaller(std::move(settings), std::move(script), true, AppPaths::homeDirectory(environment_));
}

int ShipCommands::hook(const ShipOptions& options) {
    const std::string subcommand = options.positional.size() > 1 ? options.positional[1] : "status";
    const ClaudeHookInstaller hookInstaller = installer(options);

    if (subcommand == "status") {
        const ClaudeHookStatus status = hookInstaller.status();
        out_ << statusLine(status, hookInstaller) << '\n';
        if (status.value == ClaudeHookStatus::settingsUnreadable) return static_cast<int>(CLIStatus::failure);
        out_ << "hook events: " << joined(ClaudeHookInstaller::hookEventKeys, ", ") << '\n';
        out_ << "hook script: " << hookInstaller.scriptURL().string() << '\n';
        return static_cast<int>(CLIStatus::success);
    }
    if (subcommand == "diff") {
        const ClaudeHookChange change = hookInstaller.plannedChange(true);
        out_ << (change.isNoop() ? std::string("(no change)") : change.diff) << '\n';
        return static_cast<int>(CLIStatus::success);
    }
    if (subcommand == "install" || subcommand == "uninstall") {
        const bool installing = subcommand == "install";
        // Claude Code runs the hook command itself: a script that cannot run is never installed.
        if (installing && !DebugCommands::isExecutableFile(hookInstaller.scriptURL()))
            throw CLIError::hookNotExecutable(hookInstaller.scriptURL());
        const ClaudeHookChange change = hookInstaller.plannedChange(installing);
        if (change.isNoop()) {
            out_ << "(no change)\n";
            return static_cast<int>(CLIStatus::success);
        }
        out_ << change.diff << '\n';
        if (!options.yes && !confirm("\nApply this to " + hookInstaller.settingsURL().string() + "?")) {
            out_ << "cancelled\n";
            return static_cast<int>(CLIStatus::failure);
        }
        const bool existed = hookInstaller.settingsFileExists();
        if (installing) {
            hookInstaller.install();
        } else {
            hookInstaller.uninstall();
        }
        out_ << (installing ? "installed" : "uninstalled") << '\n';
        if (existed) out_ << "backup: " << hookInstaller.backupURL().string() << '\n';
        return static_cast<int>(CLIStatus::success);
    }
    out_ << usage() << '\n';
    return static_cast<int>(CLIStatus::usage);
}

int ShipCommands::retention(const ShipOptions& options) {
    const std::string subcommand = options.positional.size() > 1 ? options.positional[1] : "";
    if (subcommand != "run" && subcommand != "sweep") {
        out_ << "usage: morrowlake-cli retention run|sweep --db PATH\n";
        return static_cast<int>(CLIStatus::usage);
    }
    if (!options.databasePath) {
        out_ << "retention " << subcommand << " needs --db PATH (a copy; it deletes rows)\n";
        return static_cast<int>(CLIStatus::usage);
    }
    const std::string command = "retention " + subcommand;
    const std::filesystem::path databaseURL = expanded(*options.databasePath);
    // Before anything opens: not even a key file may appear in the live folder.
    if (std::optional<std::string> refusal = refuseTheLiveContainer(databaseURL, command, database_)) {
        out_.flush();
        err_ << *refusal << '\n';
        err_.flush();
        return static_cast<int>(CLIStatus::failure);
    }

    // Opening for writing would make a new database (and key) where none is.
    std::error_code missing;
    if (!std::filesystem::is_regular_file(databaseURL, missing)) {
        out_.flush();
        err_ << "No database at " << databaseURL.string() << ". Point --db at a copy of one.\n";
        err_.flush();
        return static_cast<int>(CLIStatus::failure);
    }

    std::shared_ptr<Database> database = database_.openForWriting(databaseURL, command);
    std::shared_ptr<const Clock> clock = SystemClock::shared();
    const Calendar calendar = Calendar::current();
    auto eventStore = std::make_shared<EventStore>(database, clock, calendar);
    auto dayStore = std::make_shared<DayStore>(database, clock);
    auto state = std::make_shared<CollectorStateStore>(database);
    // The standard policy: the settings file of a throwaway folder is not read.
    RetentionPolicy policy(RetentionPolicy::Configuration::standard(), calendar);
    NightlyMaintenance maintenance(database, eventStore, dayStore, state, policy,
                                   !AppPaths::allowsTemporaryRoots(environment_), false, clock, calendar);

    if (subcommand == "sweep") {
        const ArtifactSweep sweep = maintenance.sweepNow();
        out_ << sweep.summary() << '\n';
        for (const std::string& directory : sweep.transientDirectories) out_ << "  swept  " << directory << '\n';
        for (const std::string& root : sweep.vanishedRoots) out_ << "  gone   " << root << '\n';
        for (const std::string& day : sweep.rebuiltPlacesDays) out_ << "  places " << day << '\n';
        return static_cast<int>(CLIStatus::success);
    }
    const MaintenanceReport report = maintenance.runNow([] { return true; });
    out_ << report.summary() << '\n';
    for (const std::string& warning : report.warnings()) out_ << "  ! " << warning << '\n';
    return static_cast<int>(CLIStatus::success);
}

bool ShipCommands::confirm(const std::string& question) {
    out_ << question << " [y/N] ";
    out_.flush();
    std::string line;
    if (!std::getline(in_, line)) return false;
    // A line typed at a terminal that sends CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string answer(trimmingSpacesAndTabs(line));
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return answer == "y" || answer == "yes";
}

std::optional<std::string> ShipCommands::refuseTheLiveContainer(const std::filesystem::path& location,
                                                                const std::string& command,
                                                                const CLIDatabase& database) {
    // The folder test, and the database test that also catches a link to the live file.
    if (!AppPaths::isInsideRealContainer(location, database.environment()) && !database.isLive(location)) {
        return std::nullopt;
    }
    return "refusing to write " + location.string() + " — that is the live container, which only Morrowlake writes.\n" +
           "Point " + command + " at a throwaway directory.";
}

}  // namespace morrowlake
