#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace morrowlake {

// The user's optional retention overrides; absent means the built-in value.
struct RetentionOverrides {
    std::optional<int64_t> rawRetentionDays;
    std::optional<int64_t> maxRetentionDaysWithoutDigest;
    std::optional<int64_t> budgetMegabytes;

    bool operator==(const RetentionOverrides&) const = default;

    // Absent overrides are left out of the object.
    nlohmann::json json() const;
    static RetentionOverrides fromJSON(const nlohmann::json& value, const std::string& path);
};

}  // namespace morrowlake
