#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessSchema.hpp"
#include "Core/Changes/ChangeRow.hpp"

namespace morrowlake {

// One stored change bucket as sent; every key is always written.
struct AccessChangeRow {
    int64_t id = 0;  // 0 for a row without id
    int64_t bucketTs = 0;
    std::string root;
    std::string path;
    bool isDir = false;
    int64_t here = 0;
    int64_t away = 0;
    int64_t agent = 0;  // an overlay on here and away, not a third count
    int64_t total = 0;  // here + away
    std::vector<std::string> flags;

    AccessChangeRow() = default;
    explicit AccessChangeRow(const ChangeRow& row);
    AccessChangeRow(int64_t id, int64_t bucketTs, std::string root, std::string path, bool isDir, int64_t here,
                    int64_t away, int64_t agent, int64_t total, std::vector<std::string> flags);

    nlohmann::json json() const;
    static AccessChangeRow fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessChangeRow&, const AccessChangeRow&) = default;
};

// One page of change buckets, ascending by bucket_ts then id.
struct AccessChangesResponse {
    int schemaVersion = AccessSchema::version;
    std::string from;
    std::string to;
    std::vector<AccessChangeRow> rows;
    bool truncated = false;
    std::optional<std::string> nextCursor;  // exactly when truncated
    std::vector<std::string> notes;
    std::vector<std::string> omitted;

    AccessChangesResponse() = default;
    AccessChangesResponse(int schemaVersion, std::string from, std::string to, std::vector<AccessChangeRow> rows,
                          bool truncated, std::optional<std::string> nextCursor, std::vector<std::string> notes,
                          std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessChangesResponse fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessChangesResponse&, const AccessChangesResponse&) = default;
};

}  // namespace morrowlake
