#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Events/DayFingerprint.hpp"

namespace morrowlake {

// The statistics of one local day, stored as compact JSON in days.stats_json so that
// they outlive the day's raw rows. The all-fields constructor and reading establish the
// invariants: 24 hours, none negative; ranked lists of at most 8; prompts of at least 1.
struct DayStats {
    static constexpr int64_t currentSchema = 2;
    static constexpr size_t maxEncodedBytes = 1536;
    static constexpr size_t maxListEntries = 8;

    struct AppStat {
        std::string name;      // "n", at most 40 characters
        std::string bundleID;  // "b", at most 64 characters
        int64_t minutes = 0;   // "m"

        AppStat() = default;
        // Texts made valid UTF-8 and cut; negative minutes raised to 0.
        AppStat(std::string_view name, std::string_view bundleID, int64_t minutes);

        // The bundle identifier, or the name when it is empty.
        const std::string& id() const { return bundleID.empty() ? name : bundleID; }

        friend bool operator==(const AppStat&, const AppStat&) = default;
    };

    struct DirectoryStat {
        std::string path;     // "p", a display label of at most 64 characters
        int64_t changes = 0;  // "c"

        DirectoryStat() = default;
        DirectoryStat(std::string_view path, int64_t changes);

        friend bool operator==(const DirectoryStat&, const DirectoryStat&) = default;
    };

    int64_t schema = currentSchema;             // "schema"
    std::optional<int64_t> eventsMaxTs;         // "max_ts"
    std::optional<DayFingerprint> fingerprint;  // "fp"
    int64_t activeMinutes = 0;                  // "active_minutes"
    std::vector<int64_t> activeMinutesByHour = std::vector<int64_t>(24, 0);  // "by_hour"
    std::optional<int64_t> firstActiveTs;       // "first_ts"
    std::optional<int64_t> lastActiveTs;        // "last_ts"
    int64_t sessions = 0;                       // "sessions"
    int64_t longestSessionMinutes = 0;          // "longest_min"
    int64_t windowEvents = 0;                   // "window_events"
    int64_t windowSamples = 0;                  // "window_samples"
    int64_t hiddenMinutes = 0;                  // "hidden_min"
    std::vector<AppStat> topApps;               // "apps"
    std::map<std::string, int64_t> promptCounts;  // "prompts", agent tool name to count
    int64_t fileChanges = 0;                    // "file_changes"
    std::vector<DirectoryStat> topDirectories;  // "dirs"
    int64_t noisyDirectories = 0;               // "noisy_dirs"

    // DayStats::empty().
    DayStats() = default;
    DayStats(int64_t schema, std::optional<int64_t> eventsMaxTs, std::optional<DayFingerprint> fingerprint,
             int64_t activeMinutes, std::vector<int64_t> activeMinutesByHour, std::optional<int64_t> firstActiveTs,
             std::optional<int64_t> lastActiveTs, int64_t sessions, int64_t longestSessionMinutes,
             int64_t windowEvents, int64_t windowSamples, int64_t hiddenMinutes, std::vector<AppStat> topApps,
             std::map<std::string, int64_t> promptCounts, int64_t fileChanges,
             std::vector<DirectoryStat> topDirectories, int64_t noisyDirectories);

    static DayStats empty() { return DayStats(); }

    // Missing keys (and null) take their defaults; a wrong type, a fraction or a number past
    // 64 bits, an entry or fingerprint without one of its keys throws DayRecordError.
    static DayStats fromJSON(std::string_view text);
    // The text to store: fitted to maxEncodedBytes.
    std::string jsonString() const;
    // The whole record's text, never fitted.
    std::string wholeJSON() const;
    // Drops the last application or folder in turns, folders first while there are at least
    // as many of them, until the text fits or both lists are empty.
    DayStats fitted(size_t maxBytes) const;
    size_t encodedByteCount() const;

    // Entries with a count above 0, largest first, ties by name (or path) in byte order;
    // stable; at most `limit`.
    static std::vector<AppStat> ranked(std::vector<AppStat> entries, size_t limit);
    static std::vector<DirectoryStat> ranked(std::vector<DirectoryStat> entries, size_t limit);

    int64_t promptTotal() const;
    int64_t prompts(std::string_view tool) const;
    // The earliest hour with the most minutes, when that is above 0.
    std::optional<int> peakHour() const;
    bool hasDetail() const;
    bool isEmpty() const;

    friend bool operator==(const DayStats&, const DayStats&) = default;
};

}  // namespace morrowlake
