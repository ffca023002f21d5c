#pragma once

#include <asio/any_io_executor.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Diagnostics/DiagnosticReportModel.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Diagnostics/CrashReportSummary.hpp"
#include "Core/Diagnostics/DiagnosticInputs.hpp"
#include "Core/Diagnostics/DiagnosticLog.hpp"
#include "Core/Diagnostics/DiagnosticReport.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class UpdaterBox;
class AccessBox;

// How the running code is signed. Builds on this system carry no code signature.
struct SigningDescription {
    static std::string current();
};

// What the application's report reads of the system; tests point each at a fixture.
struct DiagnosticSources {
    std::filesystem::path home;
    std::function<std::vector<std::string>()> hostNames;
    std::function<std::vector<std::string>()> userNames;
    // When this process started; none when the system does not say.
    std::function<std::optional<Instant>()> launchDate;
    std::function<std::string()> bundlePath;
    std::function<DiagnosticInputs::Mac(const std::filesystem::path& home)> mac;
    std::function<bool()> isAccessibilityTrusted;
    std::function<std::vector<std::string>()> trackerNames;
    std::filesystem::path loginItemFile;
    std::filesystem::path claudeSettingsURL;
    std::filesystem::path hookScriptURL;
    // Empty: the journal, else what the log kept in memory.
    std::vector<DiagnosticLog::Store> logStores;
    // None: this system keeps no crash reports.
    std::optional<CrashReportSummary::Source> crashes;
    // Where the report is built, off the main thread; empty: the model's blocking pool.
    asio::any_io_executor pool;

    static DiagnosticSources live(const AppPaths& paths);
    static DiagnosticSources live(const AppPaths& paths, const Environment& environment);
};

// The application's own parts of the report: its sections and texts.
struct AppDiagnostics {
    static constexpr const char* cliProcessName = "morrowlake-cli";
    static constexpr const char* appProcessName = "morrowlake";
    static constexpr const char* locationNotNeeded = "not needed on this system";
    static constexpr int64_t logWindowSeconds = 86'400;
    static constexpr int64_t crashWindowSeconds = 2'592'000;

    // "enabled", "not registered" or "unknown" (the file cannot be read).
    static std::string loginItemStatus(const std::filesystem::path& autostartFile);

    static DiagnosticReport::Section permissionsSection(bool accessibilityTrusted, const std::string& loginItem);
    static DiagnosticReport::Section servicesSection(const UpdaterBox& updater, const AccessBox& access,
                                                     const Calendar& calendar = Calendar::current());

    // "starting", "couldn’t start: <message>", or the capture title with " until <pause end>".
    static std::string readyState(std::string_view captureTitle, std::optional<Instant> pausedUntil,
                                  const Calendar& calendar = Calendar::current());
    // An abbreviated date and a short time in the user's locale and the calendar's zone.
    static std::string dateAndTime(Instant instant, const Calendar& calendar = Calendar::current());
};

}  // namespace morrowlake
