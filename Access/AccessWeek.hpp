#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessSchema.hpp"
#include "Core/Days/WeekRollup.hpp"

namespace morrowlake {

// One thread's share of a stored week.
struct AccessWeekThread {
    std::string threadID;
    std::string name;
    int64_t days = 0;
    std::string summary;

    AccessWeekThread() = default;
    AccessWeekThread(std::string threadID, std::string name, int64_t days, std::string summary);
    explicit AccessWeekThread(const WeekThread& thread);

    nlohmann::json json() const;
    static AccessWeekThread fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessWeekThread&, const AccessWeekThread&) = default;
};

// One stored row of `weeks`; a missing or undecodable roll-up reads as empty.
struct AccessWeek {
    std::string isoWeek;
    std::string headline;
    std::string note;
    std::vector<AccessWeekThread> threads;
    std::optional<int64_t> createdAt;

    AccessWeek() = default;
    AccessWeek(std::string isoWeek, std::string headline, std::string note, std::vector<AccessWeekThread> threads,
               std::optional<int64_t> createdAt);

    nlohmann::json json() const;
    static AccessWeek fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessWeek&, const AccessWeek&) = default;
};

struct AccessWeeksResponse {
    int schemaVersion = AccessSchema::version;
    std::vector<AccessWeek> weeks;  // the newest of the range, ascending
    bool truncated = false;
    std::vector<std::string> omitted;

    AccessWeeksResponse() = default;
    AccessWeeksResponse(int schemaVersion, std::vector<AccessWeek> weeks, bool truncated,
                        std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessWeeksResponse fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessWeeksResponse&, const AccessWeeksResponse&) = default;
};

}  // namespace morrowlake
