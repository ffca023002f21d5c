#pragma once

#include "Core/Concurrency/LatestStream.hpp"

#include <asio/awaitable.hpp>

namespace morrowlake {

// Whether the user is present, now and as a stream of flags (current value first).
class SessionActivityProvider {
public:
    virtual ~SessionActivityProvider() = default;
    virtual asio::awaitable<bool> isActiveNow() = 0;
    virtual asio::awaitable<LatestStream<bool>> activityStream() = 0;
};

}  // namespace morrowlake
