#include "App/Diagnostics/AppDiagnostics.hpp"

#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "App/Access/AccessBox.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/Startup/LoginItem.hpp"
#include "App/Startup/Permissions.hpp"
#include "App/Updates/UpdaterBox.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Trackers/ActivityTrackerFile.hpp"

namespace morrowlake {

std::string SigningDescription::current() { return DiagnosticInputs::unavailableSignature; }

DiagnosticSources DiagnosticSources::live(const AppPaths& paths) { return live(paths, processEnvironment()); }

DiagnosticSources DiagnosticSources::live(const AppPaths& paths, const Environment& environment) {
    DiagnosticSources sources;
    sources.home = AppPaths::homeDirectory(environment);
    sources.hostNames = [] { return DiagnosticInputs::hostNames(); };
    sources.userNames = [] { return DiagnosticInputs::userNames(); };
    sources.launchDate = [] { return DiagnosticLog::processStart(); };
    sources.bundlePath = [] { return AccessHelper::runningExecutable().string(); };
    sources.mac = [](const std::filesystem::path& home) { return DiagnosticInputs::currentMac(home); };
    sources.isAccessibilityTrusted = [] { return Permissions::isAccessibilityTrusted(); };
    const std::filesystem::path trackers = ActivityTrackerFile::url(paths.container());
    sources.trackerNames = [trackers] {
        std::vector<std::string> names;
        // Read only: a report never sets a damaged file aside.
        std::ifstream file(trackers, std::ios::binary);
        if (!file) return names;
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        try {
            for (const ActivityTracker& tracker : ActivityTracker::decode(text)) names.push_back(tracker.name);
        } catch (...) {
            Log::app().failure("the report reads no tracker names", std::current_exception(), LogLevel::info);
        }
        return names;
    };
    sources.loginItemFile = LoginItem::autostartFile(environment);
    sources.claudeSettingsURL = AppPaths::claudeSettingsURL(environment);
    sources.hookScriptURL = ClaudeHookInstaller::bundledScriptURL();
    if (CrashReportSummary::isAvailable()) sources.crashes = CrashReportSummary::journal();
    return sources;
}

std::string AppDiagnostics::loginItemStatus(const std::filesystem::path& autostartFile) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(autostartFile, error);
    if (status.type() == std::filesystem::file_type::not_found) return "not registered";
    if (error || !std::filesystem::is_regular_file(status)) return "unknown";
    std::ifstream file(autostartFile, std::ios::binary);
    if (!file) return "unknown";
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad()) return "unknown";
    return LoginItem::isSwitchedOn(contents.str()) ? "enabled" : "not registered";
}

DiagnosticReport::Section AppDiagnostics::permissionsSection(bool accessibilityTrusted, const std::string& loginItem) {
    DiagnosticReport::Section section;
    section.title = "Permissions";
    section.rows = {
        {"X11 window access", accessibilityTrusted ? "granted" : "not granted"},
        {"Location", locationNotNeeded},
        {"login item", loginItem},
    };
    return section;
}

DiagnosticReport::Section AppDiagnostics::servicesSection(const UpdaterBox& updater, const AccessBox& access,
                                                          const Calendar& calendar) {
    std::string updates;
    if (updater.isStopped()) {
        updates = "not in this build";
    } else if (!updater.lastCheck()) {
        updates = "not checked yet";
    } else {
        updates = "last checked " + dateAndTime(*updater.lastCheck(), calendar);
    }
    if (updater.isPostponing()) updates += " \u00B7 waiting for maintenance";

    DiagnosticReport::Section section;
    section.title = "Services";
    section.rows.push_back({"updates", updates});
    const std::optional<int>& port = access.boundPort.get();
    section.rows.push_back({"local API", access.isHTTPRunning.get()
                                             ? "listening on 127.0.0.1:" + (port ? std::to_string(*port) : "?")
                                             : "not listening"});
    if (const std::optional<std::string>& error = access.lastError.get()) {
        section.rows.push_back({"local API error", *error});
    }
    return section;
}

std::string AppDiagnostics::readyState(std::string_view captureTitle, std::optional<Instant> pausedUntil,
                                       const Calendar& calendar) {
    std::string state(captureTitle);
    if (pausedUntil) state += " until " + dateAndTime(*pausedUntil, calendar);
    return state;
}

std::string AppDiagnostics::dateAndTime(Instant instant, const Calendar& calendar) {
    std::string text = calendar.formatStyled(instant, Calendar::Style::mediumStyle, Calendar::Style::shortStyle,
                                             Locale::current());
    return text.empty() ? calendar.format(instant, "yyyy-MM-dd HH:mm") : text;
}

}  // namespace morrowlake
