#include <chrono>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Model/AppModel.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Collectors/Framework/CollectorDiagnostics.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Diagnostics/DiagnosticReportBuilder.hpp"
#include "Core/Diagnostics/DiagnosticScrubber.hpp"

namespace morrowlake {

DiagnosticSources& AppModel::sources() {
    if (!diagnosticSources) diagnosticSources = DiagnosticSources::live(paths_);
    return *diagnosticSources;
}

std::string AppModel::diagnosticState() const {
    switch (loadState_.value) {
        case LoadState::idle: return "starting";
        case LoadState::failed: return "couldn\u2019t start: " + loadState_.message;
        case LoadState::ready: break;
    }
    std::optional<Instant> pausedUntil;
    if (captureWiring_) pausedUntil = captureWiring_->pausedUntil();
    return AppDiagnostics::readyState(captureSummary().title(), pausedUntil);
}

DiagnosticReport::Section AppModel::servicesSection() const {
    return AppDiagnostics::servicesSection(updaterBox, *access_);
}

MainTask<DiagnosticReport> AppModel::makeDiagnosticReport() {
    const Instant now = clock_->now();
    const bool ready = loadState_.value == LoadState::ready;
    DiagnosticSources& given = sources();
    const std::optional<Settings> settings = ready ? std::optional<Settings>(settings_) : std::nullopt;

    const std::optional<Instant> launch = given.launchDate ? given.launchDate() : std::nullopt;
    std::optional<double> runningFor;
    if (launch) runningFor = std::chrono::duration<double>(now - *launch).count();
    DiagnosticInputs inputs;
    inputs.app = DiagnosticInputs::thisBuild(
        DiagnosticInputs::location(given.bundlePath ? given.bundlePath() : std::string(), given.home.string()),
        runningFor);
    inputs.app.version = AppVersion::shortVersion();
    inputs.app.signature = SigningDescription::current();

    const std::vector<std::string> trackerNames = given.trackerNames ? given.trackerNames() : std::vector<std::string>{};
    inputs.mac = given.mac ? given.mac(given.home) : DiagnosticInputs::Mac{};
    inputs.state = diagnosticState();
    inputs.settings = settings;
    inputs.maintenance = maintenance.status();
    if (ready) inputs.trackers = static_cast<int64_t>(trackerNames.size());
    // The permissions section goes first once the task has read it.
    inputs.sections = {CollectorDiagnostics::collectors(collectorStatuses_), servicesSection()};
    inputs.log = std::nullopt;
    inputs.crashes = std::nullopt;

    asio::any_io_executor pool = given.pool ? given.pool : threads().blocking();
    // Names, files, the journal and the database are read off the main thread.
    auto work = [inputs = std::move(inputs), extra = trackerNames, sources = given, paths = paths_,
                 database = database, now, launch]() mutable {
            // Asking the display blocks for a round trip.
            inputs.sections.insert(
                inputs.sections.begin(),
                AppDiagnostics::permissionsSection(sources.isAccessibilityTrusted && sources.isAccessibilityTrusted(),
                                                   AppDiagnostics::loginItemStatus(sources.loginItemFile)));
            if (sources.hostNames) {
                for (std::string& name : sources.hostNames()) extra.push_back(std::move(name));
            }
            const std::string home = sources.home.string();
            const DiagnosticScrubber scrubber(DiagnosticInputs::sensitiveValues(inputs.settings, paths, extra, home),
                                              home, sources.userNames ? sources.userNames() : std::vector<std::string>{});
            inputs.hook = ClaudeHookInstaller(sources.claudeSettingsURL, sources.hookScriptURL, true, home).status();
            if (sources.crashes) {
                inputs.crashes = CrashReportSummary::recent(
                    {AppDiagnostics::appProcessName, AppDiagnostics::cliProcessName},
                    now - std::chrono::seconds(AppDiagnostics::crashWindowSeconds), DiagnosticInputs::crashLimit,
                    scrubber, *sources.crashes);
            }
            const Instant since = launch.value_or(now - std::chrono::seconds(AppDiagnostics::logWindowSeconds));
            inputs.log = sources.logStores.empty()
                             ? DiagnosticLog::recent(Log::subsystem, since, DiagnosticInputs::logLimit, scrubber)
                             : DiagnosticLog::recent(Log::subsystem, since, DiagnosticInputs::logLimit, scrubber,
                                                     sources.logStores);
            return DiagnosticReportBuilder::build(inputs, database, paths, scrubber, now);
        };
    // A named closure: g++ 12 destroys a temporary inside a co_await expression twice.
    DiagnosticReport report = co_await offMainThread(pool, std::move(work));
    co_return report;
}

void AppModel::presentDiagnosticReport() {
    if (!diagnosticReport_) {
        DiagnosticReportModel::Services services;
        services.makeReport = [this] { return makeDiagnosticReport(); };
        setDiagnosticReport(std::make_shared<DiagnosticReportModel>(std::move(services)));
    }
    MainWindowOpener::openMainWindow();
}

}  // namespace morrowlake
