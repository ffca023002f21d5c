#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessSchema.hpp"
#include "Core/Days/DayStats.hpp"

namespace morrowlake {

struct RangeGlance;

// One application of a day or a range, by estimated minutes of focus.
struct AccessAppStat {
    std::string name;
    std::string bundleID;
    int64_t minutes = 0;

    AccessAppStat() = default;
    AccessAppStat(std::string name, std::string bundleID, int64_t minutes);

    nlohmann::json json() const;
    static AccessAppStat fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessAppStat&, const AccessAppStat&) = default;
};

// One folder of a day or a range, by file changes.
struct AccessDirectoryStat {
    std::string path;
    int64_t changes = 0;

    AccessDirectoryStat() = default;
    AccessDirectoryStat(std::string path, int64_t changes);

    nlohmann::json json() const;
    static AccessDirectoryStat fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessDirectoryStat&, const AccessDirectoryStat&) = default;
};

// While place names are withheld an entry keeps its numbers and its place in the list and
// loses its name: "app N" with no bundle id, "folder N", N counted from 1.
std::vector<AccessAppStat> withoutNames(std::vector<AccessAppStat> apps);
std::vector<AccessDirectoryStat> withoutNames(std::vector<AccessDirectoryStat> directories);

// One day's statistics as sent.
struct AccessDayStats {
    std::string date;
    int64_t activeMinutes = 0;
    std::vector<int64_t> activeMinutesByHour;  // hour 0 first
    std::optional<int64_t> firstActiveTs;
    std::optional<int64_t> lastActiveTs;
    int64_t sessions = 0;
    int64_t longestSessionMinutes = 0;
    int64_t windowEvents = 0;
    int64_t windowSamples = 0;
    int64_t hiddenMinutes = 0;
    std::vector<AccessAppStat> topApps;  // in the stored order
    std::map<std::string, int64_t> promptCounts;
    int64_t promptTotal = 0;
    int64_t fileChanges = 0;
    std::vector<AccessDirectoryStat> topDirectories;  // in the stored order
    int64_t noisyDirectories = 0;
    std::optional<int64_t> peakHour;  // the earliest busiest hour; none when every hour is 0
    bool isLive = false;              // computed from raw rows for this answer

    AccessDayStats() = default;
    AccessDayStats(std::string date, const DayStats& stats, bool isLive);

    // The same day with the application and folder names withheld.
    AccessDayStats withoutPlaceNames() const;

    nlohmann::json json() const;
    static AccessDayStats fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessDayStats&, const AccessDayStats&) = default;
};

// A range as a whole.
struct AccessStatsAggregate {
    int64_t totalActiveMinutes = 0;
    int64_t activeDayCount = 0;
    int64_t averageMinutesPerActiveDay = 0;
    std::vector<int64_t> activeMinutesByHour;  // 24 sums, or empty when no hour has any
    std::vector<AccessAppStat> topApps;        // at most 5
    std::map<std::string, int64_t> promptCounts;  // positive sums only
    int64_t promptTotal = 0;
    int64_t fileChanges = 0;
    std::vector<AccessDirectoryStat> topDirectories;  // at most 5
    int64_t noisyDirectories = 0;                     // the largest single day
    int64_t hiddenMinutes = 0;
    int64_t daysWithStats = 0;
    int64_t dayCount = 0;

    AccessStatsAggregate() = default;
    AccessStatsAggregate(const RangeGlance& glance, int64_t dayCount);

    AccessStatsAggregate withoutPlaceNames() const;

    nlohmann::json json() const;
    static AccessStatsAggregate fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessStatsAggregate&, const AccessStatsAggregate&) = default;
};

// The statistics of a range: one record per day that has them, oldest first, and the whole.
struct AccessStatsResponse {
    int schemaVersion = AccessSchema::version;
    std::string from;
    std::string to;
    AccessStatsAggregate aggregate;
    std::vector<AccessDayStats> days;
    std::vector<std::string> missingDays;
    std::vector<std::string> notes;
    std::vector<std::string> omitted;

    AccessStatsResponse() = default;
    AccessStatsResponse(int schemaVersion, std::string from, std::string to, AccessStatsAggregate aggregate,
                        std::vector<AccessDayStats> days, std::vector<std::string> missingDays,
                        std::vector<std::string> notes, std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessStatsResponse fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessStatsResponse&, const AccessStatsResponse&) = default;
};

}  // namespace morrowlake
