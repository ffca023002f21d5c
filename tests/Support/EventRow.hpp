#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/Events/Event.hpp"

namespace morrowlake::testing {

// A row as the day readers get it, for tests that hand them rows without a database.
inline Event eventRow(std::optional<int64_t> id, EventKind kind, std::string source, int64_t ts,
                      std::optional<int64_t> lastTs, std::optional<std::string> payload) {
    Event event;
    event.id = id;
    event.kind = kind;
    event.source = std::move(source);
    event.ts = ts;
    event.lastTs = lastTs;
    event.payload = std::move(payload);
    return event;
}

}  // namespace morrowlake::testing
