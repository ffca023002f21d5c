#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Settings/Defaults.hpp"
#include "Core/Settings/ExternalAccessSettings.hpp"
#include "Core/Settings/RetentionOverrides.hpp"
#include "Core/Settings/RetentionPolicyConfiguration.hpp"

namespace morrowlake {

class IgnoreRules;  // Core/CaptureRules/IgnoreRules.hpp
class WindowDeduper;  // Core/Events/WindowDeduper.hpp
class PathFilter;   // Core/CaptureRules/PathFilter.hpp

// The user's settings record, a value: a change is made on a copy and saved through SettingsStore.
struct Settings {
    std::vector<std::string> roots;

    std::vector<std::string> ignoredPaths = Defaults::ignoredPaths();
    std::vector<std::string> ignoredDirectoryNames = Defaults::ignoredDirectoryNames();
    std::vector<std::string> ignoredFileNames = Defaults::ignoredFileNames();
    int64_t ignoreClassesVersion = 2;
    std::vector<std::string> ignoredBundleIDs = Defaults::ignoredBundleIDs();
    std::vector<std::string> ignoredDomains = Defaults::ignoredDomains();
    std::vector<std::string> ignoredTitleKeywords = Defaults::ignoredTitleKeywords();
    bool ignorePrivateBrowsing = true;
    std::vector<std::string> extraPrivateMarkers;

    bool captureEnabled = true;
    double windowPollSeconds = Defaults::windowPollSeconds;
    double idleThresholdSeconds = 600;
    bool deviceUsageEnabled = true;
    int64_t deviceUsageMinimumSeconds = 60;
    bool powerTrackingEnabled = true;
    bool vpnTrackingEnabled = false;
    bool wifiTrackingEnabled = false;

    bool codexWatchingEnabled = true;
    std::optional<std::string> codexSessionsDirectory;
    bool claudeHookInstalled = false;

    RetentionOverrides retention;
    ExternalAccessSettings externalAccess;

    bool checksForUpdatesAutomatically = true;
    bool installsUpdatesSilently = false;

    bool launchAtLogin = false;
    bool showDockIcon = false;
    bool onboardingCompleted = false;
    std::string accentHex = Defaults::accentHex;

    bool operator==(const Settings&) const = default;

    // The built-in default record.
    static Settings defaultSettings() { return Settings{}; }

    // The folders offered for watching: ~/code, ~/Documents, ~/Downloads, ~/Desktop, expanded.
    static std::vector<std::string> suggestedRoots();

    // The roots in their order, each with a leading "~" expanded and no other change.
    std::vector<std::string> expandedRoots() const;

    // codexSessionsDirectory ("~" expanded) when present and not empty, else `fallback`.
    std::filesystem::path codexSessionsURL(const std::filesystem::path& fallback) const;

    // The retention numbers from the overrides, clamped: raw days 1…3650, days without
    // derived records raw days…3650, over-budget days min(raw, 7), a budget of at least 1 MiB.
    // The caller adds the current calendar.
    RetentionPolicyConfiguration retentionPolicy() const;

    // Lists compared in order.
    bool ignoreRulesDiffer(const Settings& other) const;
    bool ignoreClassesDiffer(const Settings& other) const;
    void resetIgnoreRulesToDefaults();
    bool ignoreRulesAreDefault() const;  // ignoreClassesVersion is not compared
    std::vector<std::string> userIgnoredPaths() const;

    // The window ignore rules of these settings (Core/CaptureRules/SettingsCaptureRules.cpp). Never fails.
    IgnoreRules ignoreRules() const;
    // A window de-duplicator over ignoreRules(), with no current stretch (WindowDeduper.cpp).
    WindowDeduper windowDeduper() const;
    // The file filter over the expanded, resolved roots and the live throwaway probe; no
    // list means the built-in temporary locations, an empty list none.
    PathFilter pathFilter(const std::optional<std::vector<std::string>>& temporaryLocations) const;

    // settings.json: the field names as keys, absent optionals left out.
    nlohmann::json json() const;
    // A missing key takes its default; a wrong type throws SettingsDecodingError, except for
    // the two update switches, which fall back to their defaults.
    static Settings fromJSON(const nlohmann::json& value);
};

}  // namespace morrowlake
