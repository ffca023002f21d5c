#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessSchema.hpp"
#include "Core/Days/DayDigest.hpp"

namespace morrowlake {

// One thread of the registry; `aliases` is filled only in the thread detail.
struct AccessThreadSummary {
    std::string id;
    std::string name;
    std::optional<std::string> summary;
    std::string status;
    std::optional<std::string> firstActive;
    std::optional<std::string> lastActive;
    int64_t activeDays = 0;
    std::vector<std::string> aliases;

    AccessThreadSummary() = default;
    AccessThreadSummary(std::string id, std::string name, std::optional<std::string> summary, std::string status,
                        std::optional<std::string> firstActive, std::optional<std::string> lastActive,
                        int64_t activeDays, std::vector<std::string> aliases);

    nlohmann::json json() const;
    static AccessThreadSummary fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessThreadSummary&, const AccessThreadSummary&) = default;
};

struct AccessThreadsResponse {
    int schemaVersion = AccessSchema::version;
    std::vector<AccessThreadSummary> threads;
    bool truncated = false;
    std::vector<std::string> omitted;

    AccessThreadsResponse() = default;
    AccessThreadsResponse(int schemaVersion, std::vector<AccessThreadSummary> threads, bool truncated,
                          std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessThreadsResponse fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessThreadsResponse&, const AccessThreadsResponse&) = default;
};

// One day of a thread's timeline; the thread id is not carried.
struct AccessThreadDay {
    std::string date;
    int64_t intensity = 0;
    std::string summary;
    std::vector<std::string> evidence;

    AccessThreadDay() = default;
    AccessThreadDay(std::string date, int64_t intensity, std::string summary, std::vector<std::string> evidence);
    explicit AccessThreadDay(const ThreadDay& day);

    nlohmann::json json() const;
    static AccessThreadDay fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessThreadDay&, const AccessThreadDay&) = default;
};

struct AccessThreadDetail {
    int schemaVersion = AccessSchema::version;
    AccessThreadSummary thread;
    std::vector<AccessThreadDay> timeline;  // the newest days, ascending
    bool truncated = false;
    std::vector<std::string> omitted;

    AccessThreadDetail() = default;
    AccessThreadDetail(int schemaVersion, AccessThreadSummary thread, std::vector<AccessThreadDay> timeline,
                       bool truncated, std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessThreadDetail fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessThreadDetail&, const AccessThreadDetail&) = default;
};

// A recently active thread, as the overview lists it.
struct AccessThreadBrief {
    std::string id;
    std::string name;
    std::string status;
    std::optional<std::string> lastActive;

    AccessThreadBrief() = default;
    AccessThreadBrief(std::string id, std::string name, std::string status, std::optional<std::string> lastActive);
    explicit AccessThreadBrief(const ThreadRecord& record);

    nlohmann::json json() const;
    static AccessThreadBrief fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessThreadBrief&, const AccessThreadBrief&) = default;
};

// One thread of a day digest, as the one-day record shows it.
struct AccessThreadEntry {
    std::optional<std::string> threadID;
    std::string name;
    std::string summary;
    int64_t intensity = 0;
    std::vector<std::string> evidence;
    std::string status;

    AccessThreadEntry() = default;
    AccessThreadEntry(std::optional<std::string> threadID, std::string name, std::string summary, int64_t intensity,
                      std::vector<std::string> evidence, std::string status);
    explicit AccessThreadEntry(const ThreadEntry& entry);

    nlohmann::json json() const;
    static AccessThreadEntry fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessThreadEntry&, const AccessThreadEntry&) = default;
};

}  // namespace morrowlake
