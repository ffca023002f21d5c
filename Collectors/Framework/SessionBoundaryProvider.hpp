#pragma once

#include "Collectors/Framework/SessionActivityProvider.hpp"
#include "Collectors/Session/SessionActivityChange.hpp"

namespace morrowlake {

// Presence boundaries with their times (the current flag with the present time first).
class SessionBoundaryProvider : public SessionActivityProvider {
public:
    virtual asio::awaitable<LatestStream<SessionActivityChange>> activityChanges() = 0;
};

}  // namespace morrowlake
