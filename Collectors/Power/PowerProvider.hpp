#pragma once

#include "Collectors/Apps/DeviceApp.hpp"
#include "Collectors/Power/PowerAssertion.hpp"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

// Where the power collector reads locks and the frontmost app; never fails.
class PowerProvider {
public:
    virtual ~PowerProvider() = default;
    virtual asio::awaitable<std::vector<PowerAssertion>> assertions() = 0;
    virtual asio::awaitable<std::optional<DeviceApp>> frontmostApp() = 0;
    // Why the last assertions() could not ask the system (no bus, no logind); none when it could.
    virtual std::optional<std::string> unavailableReason() const { return std::nullopt; }
};

}  // namespace morrowlake
