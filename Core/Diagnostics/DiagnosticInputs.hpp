#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Agents/Claude/ClaudeHookStatus.hpp"
#include "Core/Diagnostics/CrashReportSummary.hpp"
#include "Core/Diagnostics/DiagnosticLog.hpp"
#include "Core/Diagnostics/DiagnosticReport.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Maintenance/MaintenanceScheduler.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

// Everything a diagnostic report is made from that the database does not hold, filled by
// the application and by the command-line tool alike.
struct DiagnosticInputs {
    struct App {
        std::string version;
        std::string build;
        std::string bundleID;
        std::string signature;
        std::string location;
        std::optional<double> runningFor;  // seconds since launch

        bool operator==(const App&) const = default;
    };

    struct Mac {
        std::string osVersion;
        std::string model;
        int64_t cores = 0;
        uint64_t memoryBytes = 0;
        std::optional<int64_t> freeDiskBytes;
        bool lowPowerMode = false;
        std::string thermalState = "unknown";  // "nominal", "fair", "serious", "critical" or "unknown"

        bool operator==(const Mac&) const = default;
    };

    // Where currentMac reads the machine; tests point it at fixture files.
    struct MacSources {
        std::vector<std::filesystem::path> osRelease;  // empty: the standard files
        std::filesystem::path productName = "/sys/class/dmi/id/product_name";
        std::filesystem::path deviceTreeModel = "/proc/device-tree/model";
        std::filesystem::path thermal = "/sys/class/thermal";
        std::filesystem::path platformProfile = "/sys/firmware/acpi/platform_profile";
        // power-profiles-daemon's active profile (a blocking bus call); none without the daemon.
        std::function<std::optional<std::string>()> powerProfile;  // empty: ask the daemon
    };

    static constexpr int64_t logLimit = 150;
    static constexpr int64_t crashWindowDays = 30;
    static constexpr int64_t crashLimit = 3;

    // This system's builds carry no bundle and no code signature.
    static constexpr const char* bundleIdentifier = "com.morrowlake.app";
    static constexpr const char* unavailableSignature = "not available on this system";

    App app;
    Mac mac;
    std::string state;
    // Its externalAccess is the consent stored in the database where the caller could read
    // it, so the report says what access honours.
    std::optional<Settings> settings;
    std::optional<MaintenanceStatus> maintenance;
    std::optional<ClaudeHookStatus> hook;
    std::optional<int64_t> trackers;
    std::vector<DiagnosticReport::Section> sections;
    // Absent when this process cannot read its log; empty when it held nothing.
    std::optional<std::vector<DiagnosticLog::Entry>> log;
    // Absent when this system keeps no crash reports (CrashReportSummary::isAvailable()).
    std::optional<std::vector<CrashReportSummary>> crashes = std::vector<CrashReportSummary>{};

    bool operator==(const DiagnosticInputs&) const = default;

    // This build's version and build number, the fixed bundle id and the signature wording;
    // "development" as the version of a build made without one.
    static App thisBuild(std::string location, std::optional<double> runningFor = std::nullopt);

    // Where systemd-coredump keeps its dumps. The crash summaries are read from the journal's
    // entries, never from this folder; it is named for callers that show where crashes go.
    static std::filesystem::path crashReportsDirectory();

    // The machine's facts; every unreadable one takes its fallback ("unknown" model, no free space).
    static Mac currentMac(const std::filesystem::path& home);
    static Mac currentMac(const std::filesystem::path& home, const MacSources& sources);

    // Where the program runs from, by plain prefix tests; the path itself is never shown.
    static std::string location(std::string_view bundlePath, std::string_view home);

    // The literal values the scrubber must remove: the data folder and database paths, the
    // `extra` values and the settings' folders, lists and markers; first every one with "~"
    // expanded, then the whole list as given.
    static std::vector<std::string> sensitiveValues(const std::optional<Settings>& settings, const AppPaths& paths,
                                                    const std::vector<std::string>& extra);
    static std::vector<std::string> sensitiveValues(const std::optional<Settings>& settings, const AppPaths& paths,
                                                    const std::vector<std::string>& extra, std::string_view home);

    // The computer's host name and its pretty name (/etc/machine-info), each when set: both
    // callers give them to sensitiveValues as `extra`, since the report promises to leave
    // the computer's name out.
    static std::vector<std::string> hostNames();
    static std::vector<std::string> hostNames(const std::filesystem::path& machineInfo);

    // The login name, then the full name of the password database's GECOS field (each when set).
    static std::vector<std::string> userNames();
};

}  // namespace morrowlake
