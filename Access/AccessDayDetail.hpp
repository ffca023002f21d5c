#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessEvent.hpp"
#include "Access/AccessSchema.hpp"
#include "Access/AccessStats.hpp"
#include "Access/AccessThread.hpp"

namespace morrowlake {

// Everything about one day; each part behind its scope is absent (threads empty) while the
// scope is withheld.
struct AccessDayDetail {
    int schemaVersion = AccessSchema::version;
    std::string date;
    std::string status;  // the row's status, or "missing" without a row
    std::optional<std::string> model;
    std::optional<int64_t> activeMinutes;  // stats
    std::optional<std::string> dayNote;    // digests
    std::vector<AccessThreadEntry> threads;  // digests
    std::optional<AccessDayStats> stats;     // stats
    std::optional<std::vector<AccessEvent>> events;  // raw_events: the first of the day
    std::optional<int64_t> eventCount;               // raw_events: all of the day
    bool eventsTruncated = false;
    std::vector<std::string> notes;
    std::vector<std::string> omitted;

    AccessDayDetail() = default;
    AccessDayDetail(int schemaVersion, std::string date, std::string status, std::optional<std::string> model,
                    std::optional<int64_t> activeMinutes, std::optional<std::string> dayNote,
                    std::vector<AccessThreadEntry> threads, std::optional<AccessDayStats> stats,
                    std::optional<std::vector<AccessEvent>> events, std::optional<int64_t> eventCount,
                    bool eventsTruncated, std::vector<std::string> notes, std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessDayDetail fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessDayDetail&, const AccessDayDetail&) = default;
};

}  // namespace morrowlake
