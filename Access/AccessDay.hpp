#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessSchema.hpp"

namespace morrowlake {

// One thread of a stored day digest, as the days list shows it.
struct AccessDayThread {
    std::optional<std::string> threadID;
    std::string name;
    int64_t intensity = 0;  // as stored, not clamped

    AccessDayThread() = default;
    AccessDayThread(std::optional<std::string> threadID, std::string name, int64_t intensity);

    nlohmann::json json() const;
    static AccessDayThread fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessDayThread&, const AccessDayThread&) = default;
};

// One stored row of `days`.
struct AccessDaySummary {
    std::string date;
    std::string status;
    std::optional<std::string> model;
    std::optional<int64_t> activeMinutes;  // absent when the stats scope is withheld
    std::optional<std::string> dayNote;    // absent when the digests scope is withheld
    std::vector<AccessDayThread> threads;
    bool hasStats = false;

    AccessDaySummary() = default;
    AccessDaySummary(std::string date, std::string status, std::optional<std::string> model,
                     std::optional<int64_t> activeMinutes, std::optional<std::string> dayNote,
                     std::vector<AccessDayThread> threads, bool hasStats);

    nlohmann::json json() const;
    static AccessDaySummary fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessDaySummary&, const AccessDaySummary&) = default;
};

// The stored days of a range, oldest first.
struct AccessDaysResponse {
    int schemaVersion = AccessSchema::version;
    std::string from;
    std::string to;
    std::vector<AccessDaySummary> days;
    bool truncated = false;
    std::vector<std::string> omitted;

    AccessDaysResponse() = default;
    AccessDaysResponse(int schemaVersion, std::string from, std::string to, std::vector<AccessDaySummary> days,
                       bool truncated, std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessDaysResponse fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessDaysResponse&, const AccessDaysResponse&) = default;
};

}  // namespace morrowlake
