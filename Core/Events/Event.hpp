#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Core/Database/DatabaseValue.hpp"
#include "Core/Events/EventKind.hpp"

namespace morrowlake {
class Row;
}

namespace morrowlake {

// One row of table `events`.
struct Event {
    static constexpr const char* databaseTableName = "events";

    std::optional<int64_t> id;
    int64_t ts = 0;
    EventKind kind = EventKind::session;
    std::string source;
    std::optional<std::string> key;
    std::optional<std::string> payload;  // JSON text, not decoded
    std::optional<int64_t> lastTs;
    std::optional<int64_t> samples;

    // The payload decoded as `Payload`, or none when absent, not JSON or of another shape.
    template <class Payload>
    std::optional<Payload> decodePayload() const {
        if (!payload) return std::nullopt;
        try {
            return nlohmann::json::parse(*payload).get<Payload>();
        } catch (...) {
            return std::nullopt;
        }
    }

    // A row selected with the column names above; `ts`, `kind` and `source` must be
    // present. An unknown kind throws EventDecodingError.
    static Event fromRow(const Row& row);
    // ts, kind, source, key, payload, last_ts, samples: the insert's arguments.
    DatabaseArguments insertArguments() const;

    friend bool operator==(const Event&, const Event&) = default;
};

}  // namespace morrowlake
