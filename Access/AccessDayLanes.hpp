#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessPlaces.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/Places/DayPlaces.hpp"

namespace morrowlake {

// One stretch of the user's presence.
struct AccessPresenceSpan {
    int64_t start = 0;
    int64_t end = 0;
    int64_t seconds = 0;  // 0 when end is before start
    std::string state;    // "active", "idle", "locked", "asleep"
    std::optional<std::string> reason;

    AccessPresenceSpan() = default;
    AccessPresenceSpan(int64_t start, int64_t end, int64_t seconds, std::string state,
                       std::optional<std::string> reason);
    explicit AccessPresenceSpan(const DayPlaces::Span& span);

    nlohmann::json json() const;
    static AccessPresenceSpan fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessPresenceSpan&, const AccessPresenceSpan&) = default;
};

// A day's totals as its record holds them; the agent coverage seconds are not carried.
struct AccessDayTotals {
    int64_t activeSeconds = 0;
    int64_t changes = 0;
    int64_t agentSeconds = 0;
    int64_t attentionSeconds = 0;
    int64_t hiddenSeconds = 0;
    int64_t prompts = 0;

    AccessDayTotals() = default;
    AccessDayTotals(int64_t activeSeconds, int64_t changes, int64_t agentSeconds, int64_t attentionSeconds,
                    int64_t hiddenSeconds, int64_t prompts);
    explicit AccessDayTotals(const DayPlaces::Totals& totals);

    nlohmann::json json() const;
    static AccessDayTotals fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessDayTotals&, const AccessDayTotals&) = default;
};

// One day as its record keeps it: presence, the four day trees with every stored row, totals.
struct AccessDayLanes {
    int schemaVersion = AccessSchema::version;
    std::string date;
    std::string source;  // "derived" (built from the current raw rows) or "stored"
    int64_t recordSchema = 0;
    std::vector<AccessPresenceSpan> presence;
    std::vector<AccessPlaceTree> trees;
    AccessDayTotals totals;
    std::vector<std::string> notes;
    std::vector<std::string> omitted;

    AccessDayLanes() = default;
    AccessDayLanes(int schemaVersion, std::string date, std::string source, int64_t recordSchema,
                   std::vector<AccessPresenceSpan> presence, std::vector<AccessPlaceTree> trees,
                   AccessDayTotals totals, std::vector<std::string> notes, std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessDayLanes fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessDayLanes&, const AccessDayLanes&) = default;
};

}  // namespace morrowlake
