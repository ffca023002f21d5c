#include "Core/Diagnostics/DiagnosticInputs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

#include "Core/Foundation/PathText.hpp"
#include "Platform/Linux/Host/HostInfo.hpp"
#include "Platform/Linux/PowerProfiles/PowerProfiles.hpp"
#include "Platform/Linux/Thermal/ThermalZones.hpp"

#ifndef MORROWLAKE_VERSION
#define MORROWLAKE_VERSION ""
#endif
#ifndef MORROWLAKE_BUILD_NUMBER
#define MORROWLAKE_BUILD_NUMBER ""
#endif

namespace morrowlake {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The hottest zone's level; "unknown" when no zone reports a temperature, since a machine
// without sensors is not known to be cool.
std::string thermalState(const std::filesystem::path& root) {
    namespace thermal = platform::thermal;
    std::optional<thermal::ThermalLevel> hottest;
    for (const thermal::ThermalZone& zone : thermal::readZones(root)) {
        if (!zone.milliCelsius) continue;
        thermal::ThermalLevel level = thermal::levelOf(zone);
        if (!hottest || level > *hottest) hottest = level;
    }
    if (!hottest) return "unknown";
    switch (*hottest) {
        case thermal::ThermalLevel::nominal: return "nominal";
        case thermal::ThermalLevel::fair: return "fair";
        case thermal::ThermalLevel::serious: return "serious";
        case thermal::ThermalLevel::critical: return "critical";
    }
    return "unknown";
}

}  // namespace

DiagnosticInputs::App DiagnosticInputs::thisBuild(std::string location, std::optional<double> runningFor) {
    std::string version = MORROWLAKE_VERSION;
    std::string build = MORROWLAKE_BUILD_NUMBER;
    if (version.empty()) {
        version = "development";
        build = "\u2014";
    }
    return App{version, build, bundleIdentifier, unavailableSignature, std::move(location), runningFor};
}

std::filesystem::path DiagnosticInputs::crashReportsDirectory() { return "/var/lib/systemd/coredump"; }

DiagnosticInputs::Mac DiagnosticInputs::currentMac(const std::filesystem::path& home) {
    return currentMac(home, MacSources{});
}

DiagnosticInputs::Mac DiagnosticInputs::currentMac(const std::filesystem::path& home, const MacSources& sources) {
    namespace host = platform::host;
    Mac mac;
    std::optional<std::string> system =
        sources.osRelease.empty() ? host::osPrettyName() : host::osPrettyName(sources.osRelease);
    mac.osVersion = system.value_or("Linux");
    if (std::optional<std::string> kernel = host::kernelRelease()) mac.osVersion += " \u00B7 kernel " + *kernel;
    mac.model = host::hardwareModel(sources.productName, sources.deviceTreeModel).value_or("unknown");
    mac.cores = host::onlineProcessors();
    mac.memoryBytes = host::physicalMemoryBytes();
    mac.freeDiskBytes = host::availableBytes(home);
    std::optional<std::string> daemon =
        sources.powerProfile ? sources.powerProfile() : platform::powerprofiles::activeProfile();
    mac.lowPowerMode = platform::powerprofiles::isLowPower(
        daemon, platform::powerprofiles::platformProfile(sources.platformProfile));
    mac.thermalState = thermalState(sources.thermal);
    return mac;
}

std::string DiagnosticInputs::location(std::string_view bundlePath, std::string_view home) {
    if (startsWith(bundlePath, "/usr/") || startsWith(bundlePath, "/opt/")) return "installed for every user";
    if (!home.empty() && startsWith(bundlePath, std::string(home) + "/.local/")) return "installed in the home folder";
    return "run from its own folder";
}

std::vector<std::string> DiagnosticInputs::sensitiveValues(const std::optional<Settings>& settings,
                                                           const AppPaths& paths,
                                                           const std::vector<std::string>& extra) {
    return sensitiveValues(settings, paths, extra, currentHomeDirectory());
}

std::vector<std::string> DiagnosticInputs::sensitiveValues(const std::optional<Settings>& settings,
                                                           const AppPaths& paths,
                                                           const std::vector<std::string>& extra,
                                                           std::string_view home) {
    std::vector<std::string> given = {paths.container().string(), paths.databaseURL().string()};
    given.insert(given.end(), extra.begin(), extra.end());
    if (settings) {
        for (const std::vector<std::string>* list :
             {&settings->roots, &settings->ignoredPaths, &settings->ignoredBundleIDs, &settings->ignoredDomains,
              &settings->ignoredTitleKeywords, &settings->extraPrivateMarkers}) {
            given.insert(given.end(), list->begin(), list->end());
        }
        if (settings->codexSessionsDirectory) given.push_back(*settings->codexSessionsDirectory);
    }
    std::vector<std::string> values;
    values.reserve(given.size() * 2);
    for (const std::string& value : given) values.push_back(PathText::expandingTilde(value, home));
    values.insert(values.end(), given.begin(), given.end());
    return values;
}

std::vector<std::string> DiagnosticInputs::hostNames() { return hostNames(platform::host::defaultMachineInfo); }

std::vector<std::string> DiagnosticInputs::hostNames(const std::filesystem::path& machineInfo) {
    std::vector<std::string> names;
    if (std::optional<std::string> name = platform::host::hostName()) names.push_back(*name);
    if (std::optional<std::string> pretty = platform::host::prettyHostName(machineInfo)) {
        if (std::find(names.begin(), names.end(), *pretty) == names.end()) names.push_back(*pretty);
    }
    return names;
}

std::vector<std::string> DiagnosticInputs::userNames() {
    std::vector<std::string> names;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16'384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result) return names;
    if (result->pw_name && *result->pw_name) names.emplace_back(result->pw_name);
    if (result->pw_gecos) {
        // GECOS: "Full Name,room,work phone,home phone,other"; only the name is the user's.
        std::string gecos = result->pw_gecos;
        std::string fullName = gecos.substr(0, gecos.find(','));
        if (!fullName.empty()) names.push_back(std::move(fullName));
    }
    return names;
}

}  // namespace morrowlake
