#pragma once

#include <vector>

#include <asio/awaitable.hpp>

#include "Collectors/Agents/AgentSpan.hpp"
#include "Core/Concurrency/LatestStream.hpp"

namespace morrowlake {

// The open agent intervals for file capture: the current list, and a stream that starts
// with it and then carries every changed list.
class AgentActivityProvider {
public:
    virtual ~AgentActivityProvider() = default;
    virtual asio::awaitable<std::vector<AgentSpan>> openSpansNow() = 0;
    virtual asio::awaitable<LatestStream<std::vector<AgentSpan>>> openSpansStream() = 0;
};

}  // namespace morrowlake
