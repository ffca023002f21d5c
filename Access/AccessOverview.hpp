#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessSchema.hpp"
#include "Access/AccessThread.hpp"
#include "Core/Settings/ExternalAccessSettings.hpp"

namespace morrowlake {

// What the consent shares; scopes by wire name in their fixed order.
struct AccessScopeReport {
    bool enabled = false;
    std::vector<std::string> granted;   // empty while access is off
    std::vector<std::string> withheld;  // all four while access is off
    bool httpEnabled = false;
    int64_t httpPort = 0;

    AccessScopeReport() = default;
    AccessScopeReport(bool enabled, std::vector<std::string> granted, std::vector<std::string> withheld,
                      bool httpEnabled, int64_t httpPort);
    explicit AccessScopeReport(const ExternalAccessSettings& consent);

    nlohmann::json json() const;
    static AccessScopeReport fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessScopeReport&, const AccessScopeReport&) = default;
};

// Whether an interpretation layer writes records; it no longer does.
struct AccessInterpretationReport {
    bool enabled = false;
    std::string note;

    static const AccessInterpretationReport removed;

    nlohmann::json json() const;
    static AccessInterpretationReport fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessInterpretationReport&, const AccessInterpretationReport&) = default;
};

// How far the stored kinds reach: local day keys and whole Unix seconds.
struct AccessCoverage {
    std::optional<std::string> firstDay;
    std::optional<std::string> lastDay;
    std::optional<int64_t> firstEventTs;
    std::optional<int64_t> lastEventTs;
    std::optional<std::string> rawEventsFrom;
    std::optional<std::string> placesFirstDay;
    std::optional<std::string> placesLastDay;
    std::optional<std::string> changesFrom;
    std::optional<std::string> agentWorkFrom;
    // The default window, whatever the user set.
    int64_t rawRetentionDays = 14;

    nlohmann::json json() const;
    static AccessCoverage fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessCoverage&, const AccessCoverage&) = default;
};

// Row counts of the stored kinds.
struct AccessCounts {
    int64_t days = 0;
    int64_t daysDone = 0;
    int64_t daysPending = 0;  // every status but "done" and "failed"
    int64_t daysFailed = 0;
    int64_t daysWithStats = 0;
    int64_t threads = 0;
    int64_t threadsActive = 0;
    int64_t threadsPaused = 0;
    int64_t threadDays = 0;
    int64_t weeks = 0;
    int64_t events = 0;  // activity kinds only
    int64_t daysWithPlaces = 0;
    int64_t changes = 0;
    int64_t agentWorkIntervals = 0;

    nlohmann::json json() const;
    static AccessCounts fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessCounts&, const AccessCounts&) = default;
};

// A place worth naming in the overview.
struct AccessPlaceExample {
    std::string tree;
    std::string label;
    double share = 0;

    AccessPlaceExample() = default;
    AccessPlaceExample(std::string tree, std::string label, double share);

    nlohmann::json json() const;
    static AccessPlaceExample fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessPlaceExample&, const AccessPlaceExample&) = default;
};

// A tool's first call: scopes, coverage, counts, examples and the guidance notes.
struct AccessOverview {
    int schemaVersion = AccessSchema::version;
    int64_t generatedAt = 0;
    std::string today;
    std::string timeZone;
    std::vector<std::string> databaseMigrations;
    AccessScopeReport scopes;
    AccessInterpretationReport interpretation = AccessInterpretationReport::removed;
    AccessCoverage coverage;
    AccessCounts counts;
    std::vector<AccessPlaceExample> examplePlaces;
    std::vector<AccessThreadBrief> activeThreads;
    std::vector<std::string> notes;
    std::vector<std::string> omitted;

    AccessOverview() = default;
    AccessOverview(int schemaVersion, int64_t generatedAt, std::string today, std::string timeZone,
                   std::vector<std::string> databaseMigrations, AccessScopeReport scopes,
                   AccessInterpretationReport interpretation, AccessCoverage coverage, AccessCounts counts,
                   std::vector<AccessPlaceExample> examplePlaces, std::vector<AccessThreadBrief> activeThreads,
                   std::vector<std::string> notes, std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessOverview fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessOverview&, const AccessOverview&) = default;
};

}  // namespace morrowlake
