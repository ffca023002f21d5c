#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Events/EventKind.hpp"

namespace morrowlake {

class Connection;

// One write of an open-ended context stretch (device, power, VPN): extends the
// row named by `continuing`, or starts a chain of one row per local day, cut at
// each local midnight.
struct ContextInterval {
    EventKind kind = EventKind::device;
    std::string source;
    std::string key;
    std::string payload;                     // already encoded
    std::optional<std::string> splitPayload;  // rows after a midnight cut; none: `payload`
    int64_t start = 0;
    int64_t lastSeen = 0;
    std::optional<int64_t> continuing;  // the id the previous write gave

    // Runs inside the caller's write transaction. Gives the id of the row that carries
    // the stretch at `lastSeen`, or none when nothing was written or the last insert
    // was dropped by the cleared-history trigger.
    std::optional<int64_t> write(Connection& db, const Calendar& calendar) const;

    // The next local midnight after `t`; a multiple of 86400 when the day has no range.
    static int64_t endOfLocalDay(int64_t t, const Calendar& calendar);
};

}  // namespace morrowlake
