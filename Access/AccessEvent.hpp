#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessSchema.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Settings/ExternalAccessSettings.hpp"

namespace morrowlake {

// The outside form of one activity row of table `events`; payload fields only where the
// row's kind has them and its payload decodes.
struct AccessEvent {
    int64_t id = 0;  // 0 for a row without id
    int64_t ts = 0;
    std::optional<int64_t> lastTs;
    std::optional<int64_t> samples;
    std::string kind;
    std::string source;
    std::optional<std::string> key;
    std::optional<std::string> app;
    std::optional<std::string> title;
    std::optional<std::string> document;  // a web address stripped like `url`
    std::optional<std::string> url;
    std::optional<std::string> hidden;
    std::optional<std::string> root;
    std::optional<bool> noisy;
    std::optional<int64_t> changes;  // file rows: the row's samples, even when the payload does not decode
    std::optional<std::string> sessionID;
    std::optional<std::string> reason;

    AccessEvent() = default;
    // The seven base fields; every payload field absent.
    AccessEvent(int64_t id, int64_t ts, std::optional<int64_t> lastTs, std::optional<int64_t> samples,
                std::string kind, std::string source, std::optional<std::string> key);

    // None for a context kind (wifi, device, power, vpn). `access` does not change the record.
    static std::optional<AccessEvent> make(const Event& event, const ExternalAccessSettings& access);

    nlohmann::json json() const;
    static AccessEvent fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessEvent&, const AccessEvent&) = default;
};

// One page of raw events, ascending by ts then id.
struct AccessEventsResponse {
    int schemaVersion = AccessSchema::version;
    std::string from;
    std::string to;
    std::vector<AccessEvent> events;
    bool truncated = false;
    std::optional<std::string> nextCursor;  // exactly when truncated
    std::vector<std::string> notes;
    std::vector<std::string> omitted;

    AccessEventsResponse() = default;
    AccessEventsResponse(int schemaVersion, std::string from, std::string to, std::vector<AccessEvent> events,
                         bool truncated, std::optional<std::string> nextCursor, std::vector<std::string> notes,
                         std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessEventsResponse fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessEventsResponse&, const AccessEventsResponse&) = default;
};

}  // namespace morrowlake
