#include "CLI/CLIEntry.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "CLI/Commands/AccessCommands.hpp"
#include "CLI/Commands/DebugCommands.hpp"
#include "CLI/Commands/DebugDaysCommand.hpp"
#include "CLI/Commands/DemoDatabase.hpp"
#include "CLI/Commands/DeviceCommands.hpp"
#include "CLI/Commands/IgnoreCommands.hpp"
#include "CLI/Commands/PlacesCommands.hpp"
#include "CLI/Commands/PowerCommands.hpp"
#include "CLI/Commands/ReportCommand.hpp"
#include "CLI/Commands/SQLCommand.hpp"
#include "CLI/Commands/ShipCommands.hpp"
#include "CLI/RestartMode.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

// SQLCipher writes its own log to stderr by default; the tool's stderr carries only its messages.
void silenceEngineLog() {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_exec(handle, "PRAGMA cipher_log = off", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(handle);
}

int printDatabasePath(CLIEntry& entry) {
    entry.print(entry.defaultDatabaseURL().string());
    return static_cast<int>(CLIStatus::success);
}

}  // namespace

CLIEntry::CLIEntry(std::ostream& out, std::ostream& err)
    : CLIEntry(processEnvironment(), out, err, std::make_shared<CLIDatabase>()) {}

CLIEntry::CLIEntry(Environment environment, std::ostream& out, std::ostream& err,
                   std::shared_ptr<const CLIDatabase> database)
    : environment_(std::move(environment)), out_(out), err_(err), database_(std::move(database)) {}

const std::vector<CLICommand>& CLIEntry::table() {
    using Options = std::vector<std::string_view>;
    const std::string& general = CLIOptions::generalSection();
    const std::string places = CLIOptions::helpText("places");
    const std::string ship = CLIOptions::helpText("retention");
    const std::string access = CLIOptions::helpText("access");
    static const std::vector<CLICommand> commands{
        {"debug", "events", DebugCommands::dispatchEvents, Options{"--last", "--db"}, general},
        {"debug", "changes", DebugCommands::dispatchChanges, Options{"--last", "--db"}, general},
        {"debug", "status", DebugCommands::dispatchStatus, Options{"--db"}, general},
        {"debug", "days", DebugDaysCommand::dispatch, Options{"--last", "--db"}, general},
        {"debug", "tail", DebugCommands::dispatchTail, Options{"--follow", "--last", "--db"}, general},
        {"debug", "wifi", DebugCommands::dispatchWiFi, Options{"--date", "--db"}, general},
        {"debug", "devices", DeviceCommands::dispatch, Options{"--date", "--db", "--follow"}, general},
        {"debug", "power", PowerCommands::dispatchPower, Options{"--date", "--db", "--follow"}, general},
        {"debug", "vpn", PowerCommands::dispatchVPN, Options{"--date", "--db", "--follow"}, general},
        {"debug", "hook-line", DebugCommands::dispatchHookLine, Options{"--hook", "--cwd"}, hookLineUsage, false, 2},
        {"debug", "ignore", IgnoreCommands::dispatch, Options{"--bundle", "--url", "--document", "--settings"},
         ignoreUsage, false, 2},
        {"debug", "report", ReportCommand::dispatch, Options{"--db"}, general},
        {"debug", "sql", SQLCommand::dispatch, Options{"--db"}, sqlUsage, false, 2},
        {"hook", std::nullopt, ShipCommands::run, Options{"--settings", "--hook", "--yes"}, ship, true},
        {"retention", std::nullopt, ShipCommands::run, Options{"--db"}, ship, true},
        {"places", std::nullopt, PlacesCommands::run, Options{"--range", "--date", "--tree", "--db"}, places, true},
        {"mcp", std::nullopt, AccessCommands::run, Options{"--db"}, access},
        {"access", "status", AccessCommands::run, Options{"--db", "--last"}, access},
        {"access", "tools", AccessCommands::run, Options{}, access},
        {"access", "query", AccessCommands::run, Options{"--db", "--compact"}, AccessCommands::queryUsage, false, 3},
        {"access", std::nullopt, AccessCommands::run},
        {"db", "path", printDatabasePath, Options{"--db"}, general},
        {"demo-db", std::nullopt, DemoDatabase::dispatch, Options{"--weeks", "--seed"}, demoDatabaseUsage},
        {"help", std::nullopt, [](CLIEntry& entry) { return entry.printHelp(entry.options().subcommand); }},
        // No command at all: the whole help.
        {"", std::nullopt, [](CLIEntry& entry) { return entry.printHelp(""); }},
    };
    return commands;
}

int CLIEntry::main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    silenceEngineLog();
    // Standard error carries plain sentences to the person at the terminal; the log goes to the
    // journal alone, unless a developer asks for it here with MORROWLAKE_LOG_LEVEL.
    if (!std::getenv("MORROWLAKE_LOG_LEVEL")) Log::setStderrFallback(false);
    CLIEntry entry(std::cout, std::cerr);
    int status = entry.run(std::move(arguments));
    std::cout.flush();
    return status;
}

int CLIEntry::run(std::vector<std::string> arguments) {
    arguments_ = std::move(arguments);
    try {
        if (!arguments_.empty() && arguments_.front() == "--relaunch-after") {
            std::vector<std::string> words(arguments_.begin() + 1, arguments_.end());
            return RestartMode(err_).run(words);
        }
        options_ = CLIOptions(arguments_);
        if (options_.help) return printHelp(options_.command);
        commandName_ = "morrowlake-cli " + options_.command + " " + options_.subcommand;
        return dispatch();
    } catch (const CLIExit& exit) {
        out_.flush();
        if (exit.message) err_ << *exit.message << '\n';
        err_.flush();
        return exit.status;
    } catch (...) {
        // A failure no command reported itself (a read after the open, say) ends as `fail` would.
        std::exception_ptr failure = std::current_exception();
        // Info: the journal keeps the reason; where there is none, stderr shows it once, below.
        Log::app().failure("%{public}s failed", {commandName_}, failure, LogLevel::info);
        out_.flush();
        err_ << describe(failure) << '\n';
        err_.flush();
        return static_cast<int>(CLIStatus::failure);
    }
}

int CLIEntry::dispatch() {
    const auto& commands = table();
    auto row = std::find_if(commands.begin(), commands.end(), [&](const CLICommand& candidate) {
        return candidate.command == options_.command &&
               (!candidate.subcommand || *candidate.subcommand == options_.subcommand);
    });
    if (row == commands.end()) {
        const std::string words = options_.subcommand.empty() ? options_.command
                                                              : options_.command + " " + options_.subcommand;
        const std::string sentence = (options_.command == "debug" || options_.command == "db") &&
                                             options_.subcommand.empty()
                                         ? "morrowlake-cli " + options_.command + " needs a subcommand."
                                         : "Unknown command “" + words + "”.";
        return mistake(sentence, CLIOptions::generalSection(), false, out_, err_);
    }
    if (row->options) {
        const std::string words = row->subcommand ? row->command + " " + *row->subcommand : row->command;
        if (std::optional<std::string> sentence = CLIOptions::mistake(arguments_, words, *row->options, row->freeText)) {
            return mistake(*sentence, row->usage, row->usageToOutput, out_, err_);
        }
    }
    int status = row->run(*this);
    out_.flush();
    return status;
}

int CLIEntry::printHelp(std::string_view topic) const {
    print(CLIOptions::helpText(topic));
    out_.flush();
    return static_cast<int>(CLIStatus::success);
}

void CLIEntry::fail(const std::string& message) const { throw CLIExit{static_cast<int>(CLIStatus::failure), message}; }

void CLIEntry::usageError(std::optional<std::string> message) const {
    throw CLIExit{static_cast<int>(CLIStatus::usage), std::move(message)};
}

void CLIEntry::print(std::string_view line) const { out_ << line << '\n'; }

int CLIEntry::mistake(std::string_view sentence, std::string_view usage, bool usageToOutput, std::ostream& out,
                      std::ostream& err) {
    out.flush();
    err << sentence << '\n';
    err.flush();
    if (!usage.empty()) {
        std::ostream& to = usageToOutput ? out : err;
        to << usage << '\n';
        to.flush();
    }
    return static_cast<int>(CLIStatus::usage);
}

std::filesystem::path CLIEntry::defaultDatabaseURL() const {
    if (options_.databaseURL) return *options_.databaseURL;
    return database_->defaultDatabaseURL();
}

std::optional<DatabaseKey> CLIEntry::inspectedKey(const std::filesystem::path& databaseURL) const {
    std::error_code error;
    if (!std::filesystem::exists(databaseURL, error)) {
        fail("No database at " + databaseURL.string() +
             ". Point MORROWLAKE_HOME at a throwaway container, or pass --db PATH.");
    }
    try {
        return database_->key(databaseURL, CLIDatabase::Purpose::debugRead, commandName_);
    } catch (...) {
        fail(describe(std::current_exception()));
    }
}

std::shared_ptr<Database> CLIEntry::openDatabase() const {
    const std::filesystem::path databaseURL = defaultDatabaseURL();
    std::optional<DatabaseKey> key = inspectedKey(databaseURL);
    try {
        return CLIDatabase::openReadOnly(databaseURL, key);
    } catch (const CLIDatabase::Failure& failure) {
        fail(failure.what());
    } catch (...) {
        fail("Could not open " + databaseURL.string() + ": " + describe(std::current_exception()));
    }
}

int64_t CLIEntry::last(int64_t fallback) const {
    if (!options_.last) return fallback;
    return std::max<int64_t>(*options_.last, 0);
}

std::string CLIEntry::dayKey(const std::optional<std::string>& date) {
    Calendar calendar = Calendar::current();
    if (!date) return LocalDay::dayKey(SystemClock().now(), calendar);
    if (!LocalDay::strictRange(*date, calendar)) {
        throw CLIExit{static_cast<int>(CLIStatus::usage), "Not a day: " + *date + " (use YYYY-MM-DD)."};
    }
    return *date;
}

}  // namespace morrowlake
