#pragma once

#include "Collectors/Session/SessionPresence.hpp"

#include <asio/awaitable.hpp>

namespace morrowlake {

class SessionPresenceProvider {
public:
    virtual ~SessionPresenceProvider() = default;
    virtual asio::awaitable<SessionPresence> presence() = 0;
};

}  // namespace morrowlake
