#include "Core/Settings/Settings.hpp"

#include <algorithm>
#include <limits>

#include "Core/Foundation/PathText.hpp"
#include "Core/Settings/JSONFields.hpp"

namespace morrowlake {

std::vector<std::string> Settings::suggestedRoots() {
    std::vector<std::string> roots;
    for (const char* root : {"~/code", "~/Documents", "~/Downloads", "~/Desktop"}) {
        roots.push_back(PathText::expandingTilde(root));
    }
    return roots;
}

std::vector<std::string> Settings::expandedRoots() const {
    std::vector<std::string> result;
    result.reserve(roots.size());
    for (const std::string& root : roots) result.push_back(PathText::expandingTilde(root));
    return result;
}

std::filesystem::path Settings::codexSessionsURL(const std::filesystem::path& fallback) const {
    if (codexSessionsDirectory && !codexSessionsDirectory->empty()) {
        return PathText::expandingTilde(*codexSessionsDirectory);
    }
    return fallback;
}

RetentionPolicyConfiguration Settings::retentionPolicy() const {
    // A hand-edited settings.json may hold any number: none may make retention purge more
    // than a sane one would (0 or less would purge yesterday, a tiny budget every week).
    constexpr int64_t longestDays = 3650;
    constexpr int64_t smallestBudget = 1048576;  // 1 MiB
    RetentionPolicyConfiguration configuration;
    configuration.rawRetentionDays = std::clamp<int64_t>(retention.rawRetentionDays.value_or(14), 1, longestDays);
    configuration.rawRetentionDaysOverBudget = std::min<int64_t>(configuration.rawRetentionDays, 7);
    configuration.maxRetentionDaysWithoutDigest = std::clamp<int64_t>(
        retention.maxRetentionDaysWithoutDigest.value_or(45), configuration.rawRetentionDays, longestDays);
    if (retention.budgetMegabytes) {
        // A budget too large for 64 bits means "no practical limit", not a crash.
        int64_t bytes = 0;
        if (__builtin_mul_overflow(*retention.budgetMegabytes, int64_t{1048576}, &bytes)) {
            bytes = *retention.budgetMegabytes < 0 ? smallestBudget : std::numeric_limits<int64_t>::max();
        }
        configuration.budgetBytes = std::max(bytes, smallestBudget);
    } else {
        configuration.budgetBytes = 262144000;
    }
    return configuration;
}

bool Settings::ignoreClassesDiffer(const Settings& other) const {
    return ignoredPaths != other.ignoredPaths || ignoredDirectoryNames != other.ignoredDirectoryNames ||
           ignoredFileNames != other.ignoredFileNames;
}

bool Settings::ignoreRulesDiffer(const Settings& other) const {
    return ignoredBundleIDs != other.ignoredBundleIDs || ignoredDomains != other.ignoredDomains ||
           ignoredTitleKeywords != other.ignoredTitleKeywords || ignoreClassesDiffer(other) ||
           ignorePrivateBrowsing != other.ignorePrivateBrowsing || extraPrivateMarkers != other.extraPrivateMarkers;
}

void Settings::resetIgnoreRulesToDefaults() {
    ignoredPaths = Defaults::ignoredPaths();
    ignoredDirectoryNames = Defaults::ignoredDirectoryNames();
    ignoredFileNames = Defaults::ignoredFileNames();
    ignoreClassesVersion = 2;
    ignoredBundleIDs = Defaults::ignoredBundleIDs();
    ignoredDomains = Defaults::ignoredDomains();
    ignoredTitleKeywords = Defaults::ignoredTitleKeywords();
    ignorePrivateBrowsing = true;
    extraPrivateMarkers.clear();
}

bool Settings::ignoreRulesAreDefault() const {
    return ignoredPaths == Defaults::ignoredPaths() && ignoredDirectoryNames == Defaults::ignoredDirectoryNames() &&
           ignoredFileNames == Defaults::ignoredFileNames() && ignoredBundleIDs == Defaults::ignoredBundleIDs() &&
           ignoredDomains == Defaults::ignoredDomains() && ignoredTitleKeywords == Defaults::ignoredTitleKeywords() &&
           ignorePrivateBrowsing && extraPrivateMarkers.empty();
}

std::vector<std::string> Settings::userIgnoredPaths() const {
    const std::vector<std::string>& builtIn = Defaults::ignoredPaths();
    std::vector<std::string> result;
    for (const std::string& path : ignoredPaths) {
        if (std::find(builtIn.begin(), builtIn.end(), path) == builtIn.end()) result.push_back(path);
    }
    return result;
}

nlohmann::json Settings::json() const {
    nlohmann::json object = nlohmann::json::object();
    object["roots"] = roots;
    object["ignoredPaths"] = ignoredPaths;
    object["ignoredDirectoryNames"] = ignoredDirectoryNames;
    object["ignoredFileNames"] = ignoredFileNames;
    object["ignoreClassesVersion"] = ignoreClassesVersion;
    object["ignoredBundleIDs"] = ignoredBundleIDs;
    object["ignoredDomains"] = ignoredDomains;
    object["ignoredTitleKeywords"] = ignoredTitleKeywords;
    object["ignorePrivateBrowsing"] = ignorePrivateBrowsing;
    object["extraPrivateMarkers"] = extraPrivateMarkers;
    object["captureEnabled"] = captureEnabled;
    object["windowPollSeconds"] = windowPollSeconds;
    object["idleThresholdSeconds"] = idleThresholdSeconds;
    object["deviceUsageEnabled"] = deviceUsageEnabled;
    object["deviceUsageMinimumSeconds"] = deviceUsageMinimumSeconds;
    object["powerTrackingEnabled"] = powerTrackingEnabled;
    object["vpnTrackingEnabled"] = vpnTrackingEnabled;
    object["wifiTrackingEnabled"] = wifiTrackingEnabled;
    object["codexWatchingEnabled"] = codexWatchingEnabled;
    if (codexSessionsDirectory) object["codexSessionsDirectory"] = *codexSessionsDirectory;
    object["claudeHookInstalled"] = claudeHookInstalled;
    object["retention"] = retention.json();
    object["externalAccess"] = externalAccess.json();
    object["checksForUpdatesAutomatically"] = checksForUpdatesAutomatically;
    object["installsUpdatesSilently"] = installsUpdatesSilently;
    object["launchAtLogin"] = launchAtLogin;
    object["showDockIcon"] = showDockIcon;
    object["onboardingCompleted"] = onboardingCompleted;
    object["accentHex"] = accentHex;
    return object;
}

Settings Settings::fromJSON(const nlohmann::json& value) {
    using F = JSONFields;
    const nlohmann::json& o = F::object(value, "");
    const Settings d;
    Settings s;
    s.roots = F::texts(o, "roots", d.roots);
    s.ignoredPaths = F::texts(o, "ignoredPaths", d.ignoredPaths);
    s.ignoredDirectoryNames = F::texts(o, "ignoredDirectoryNames", d.ignoredDirectoryNames);
    s.ignoredFileNames = F::texts(o, "ignoredFileNames", d.ignoredFileNames);
    s.ignoreClassesVersion = F::integer(o, "ignoreClassesVersion", d.ignoreClassesVersion);
    s.ignoredBundleIDs = F::texts(o, "ignoredBundleIDs", d.ignoredBundleIDs);
    s.ignoredDomains = F::texts(o, "ignoredDomains", d.ignoredDomains);
    s.ignoredTitleKeywords = F::texts(o, "ignoredTitleKeywords", d.ignoredTitleKeywords);
    s.ignorePrivateBrowsing = F::boolean(o, "ignorePrivateBrowsing", d.ignorePrivateBrowsing);
    s.extraPrivateMarkers = F::texts(o, "extraPrivateMarkers", d.extraPrivateMarkers);
    s.captureEnabled = F::boolean(o, "captureEnabled", d.captureEnabled);
    s.windowPollSeconds = F::number(o, "windowPollSeconds", d.windowPollSeconds);
    s.idleThresholdSeconds = F::number(o, "idleThresholdSeconds", d.idleThresholdSeconds);
    s.deviceUsageEnabled = F::boolean(o, "deviceUsageEnabled", d.deviceUsageEnabled);
    s.deviceUsageMinimumSeconds = F::integer(o, "deviceUsageMinimumSeconds", d.deviceUsageMinimumSeconds);
    s.powerTrackingEnabled = F::boolean(o, "powerTrackingEnabled", d.powerTrackingEnabled);
    s.vpnTrackingEnabled = F::boolean(o, "vpnTrackingEnabled", d.vpnTrackingEnabled);
    s.wifiTrackingEnabled = F::boolean(o, "wifiTrackingEnabled", d.wifiTrackingEnabled);
    s.codexWatchingEnabled = F::boolean(o, "codexWatchingEnabled", d.codexWatchingEnabled);
    s.codexSessionsDirectory = F::optionalText(o, "codexSessionsDirectory");
    s.claudeHookInstalled = F::boolean(o, "claudeHookInstalled", d.claudeHookInstalled);
    if (auto found = o.find("retention"); found != o.end() && !found->is_null()) {
        s.retention = RetentionOverrides::fromJSON(*found, "retention");
    }
    if (auto found = o.find("externalAccess"); found != o.end() && !found->is_null()) {
        s.externalAccess = ExternalAccessSettings::fromJSON(*found, "externalAccess");
    }
    s.checksForUpdatesAutomatically = F::lenientBoolean(o, "checksForUpdatesAutomatically", d.checksForUpdatesAutomatically);
    s.installsUpdatesSilently = F::lenientBoolean(o, "installsUpdatesSilently", d.installsUpdatesSilently);
    s.launchAtLogin = F::boolean(o, "launchAtLogin", d.launchAtLogin);
    s.showDockIcon = F::boolean(o, "showDockIcon", d.showDockIcon);
    s.onboardingCompleted = F::boolean(o, "onboardingCompleted", d.onboardingCompleted);
    s.accentHex = F::text(o, "accentHex", d.accentHex);
    return s;
}

}  // namespace morrowlake
