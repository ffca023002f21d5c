#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessSchema.hpp"

namespace morrowlake {

// One match in the legacy digest records.
struct AccessSearchHit {
    std::string kind;  // thread, thread_alias, thread_day, evidence, day_note
    std::optional<std::string> date;
    std::optional<std::string> threadID;
    std::optional<std::string> threadName;
    std::string text;

    AccessSearchHit() = default;
    AccessSearchHit(std::string kind, std::optional<std::string> date, std::optional<std::string> threadID,
                    std::optional<std::string> threadName, std::string text);

    nlohmann::json json() const;
    static AccessSearchHit fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessSearchHit&, const AccessSearchHit&) = default;
};

struct AccessSearchResponse {
    int schemaVersion = AccessSchema::version;
    std::string query;
    std::string from;
    std::string to;
    std::vector<AccessSearchHit> results;
    bool truncated = false;
    std::vector<std::string> searched;
    std::vector<std::string> omitted;

    AccessSearchResponse() = default;
    AccessSearchResponse(int schemaVersion, std::string query, std::string from, std::string to,
                         std::vector<AccessSearchHit> results, bool truncated, std::vector<std::string> searched,
                         std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessSearchResponse fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessSearchResponse&, const AccessSearchResponse&) = default;
};

}  // namespace morrowlake
