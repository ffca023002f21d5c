#pragma once

#include "Collectors/Session/SessionBlocker.hpp"
#include "Core/Foundation/Clock.hpp"

#include <optional>
#include <set>

namespace morrowlake {

// A presence snapshot for the collectors that read presence.
struct SessionPresence {
    bool active = false;
    std::set<SessionBlocker> blockers;
    std::optional<Instant> lastStart;
    std::optional<Instant> lastEnd;

    // Locked, idle or switched away; a paused capture or a sleeping machine is not away.
    bool isAway() const;
    bool isIdleOnly() const;

    bool operator==(const SessionPresence&) const = default;
};

}  // namespace morrowlake
