#include "CLI/Commands/ReportCommand.hpp"

#include <chrono>
#include <exception>
#include <ostream>

#include "Access/AccessSettingsBox.hpp"
#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIEntry.hpp"
#include "Collectors/Framework/CollectorDiagnostics.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Diagnostics/CrashReportSummary.hpp"
#include "Core/Diagnostics/DiagnosticDatabaseFacts.hpp"
#include "Core/Diagnostics/DiagnosticReportBuilder.hpp"
#include "Core/Diagnostics/DiagnosticScrubber.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Settings/SettingsStore.hpp"

namespace morrowlake {

ReportCommand::ReportCommand(const CLIEntry& entry) : entry_(entry) {}

std::vector<std::string> ReportCommand::processNames() { return {"morrowlake", "morrowlake-cli"}; }

std::vector<std::string> ReportCommand::userNames() { return DiagnosticInputs::userNames(); }

DiagnosticInputs::App ReportCommand::app() { return DiagnosticInputs::thisBuild(outsideLocation); }

void ReportCommand::run(const std::optional<std::filesystem::path>& databaseURL) const {
    const Environment& environment = entry_.environment();
    const AppPaths paths = databaseURL ? AppPaths(databaseURL->parent_path()) : AppPaths::live(environment);
    const std::string home = AppPaths::homeDirectory(environment).string();
    const Instant now = std::chrono::system_clock::now();

    std::optional<Settings> settings;
    std::string state = readState;
    try {
        settings = SettingsStore(paths).load();
    } catch (...) {
        Log::settings().failure("debug report could not read the settings", std::current_exception(),
                                LogLevel::info);
        state = unreadableSettingsState;
    }

    const DiagnosticScrubber scrubber(
        DiagnosticInputs::sensitiveValues(settings, paths, DiagnosticInputs::hostNames(), home), home, userNames());

    // The live folder's key is refused to this purpose, so the live report has no database.
    std::shared_ptr<Database> database;
    std::optional<DiagnosticDatabaseFacts> facts;
    std::error_code missing;
    const std::filesystem::path file = paths.databaseURL();
    if (std::filesystem::exists(file, missing)) {
        try {
            std::optional<DatabaseKey> key = entry_.database().key(file, CLIDatabase::Purpose::debugRead, commandName);
            database = CLIDatabase::openReadOnly(file, key);
        } catch (...) {
            Log::database().failure("debug report opens no database", std::current_exception(), LogLevel::info);
        }
        if (database) {
            try {
                facts = DiagnosticDatabaseFacts::load(*database, now);
            } catch (...) {
                Log::database().failure("debug report read no database facts", std::current_exception(),
                                        LogLevel::info);
            }
        }
    }

    // The consent row is what access honours (and `access status` shows); settings.json only
    // mirrors it, and only when the application last wrote it. Without a database the mirror
    // is all there is.
    if (database && settings) settings->externalAccess = AccessSettingsBox(database).access();

    DiagnosticInputs inputs;
    inputs.app = app();
    inputs.mac = DiagnosticInputs::currentMac(home);
    inputs.state = state;
    inputs.settings = settings;
    inputs.hook = ClaudeHookInstaller(AppPaths::claudeSettingsURL(environment),
                                      ClaudeHookInstaller::bundledScriptURL(), true, home)
                      .status();
    inputs.sections = {CollectorDiagnostics::collectors(facts ? facts->storedStatuses
                                                              : std::map<std::string, std::string>{})};
    inputs.log = std::nullopt;
    if (CrashReportSummary::isAvailable()) {
        inputs.crashes = CrashReportSummary::recent(processNames(), now - std::chrono::seconds(crashWindowSeconds),
                                                    DiagnosticInputs::crashLimit, scrubber);
    } else {
        inputs.crashes = std::nullopt;
    }

    DiagnosticReport report = DiagnosticReportBuilder::build(inputs, database, paths, scrubber, now);
    entry_.out() << report.text;
    entry_.out().flush();
}

int ReportCommand::dispatch(CLIEntry& entry) {
    ReportCommand(entry).run(entry.options().databaseURL);
    return static_cast<int>(CLIStatus::success);
}

}  // namespace morrowlake
