#pragma once

#include "Core/Events/VPNPayload.hpp"

#include <asio/awaitable.hpp>

#include <vector>

namespace morrowlake {

// The VPN connections that are up now, one payload each; never fails. Safe from any task.
class VPNProvider {
public:
    virtual ~VPNProvider() = default;
    virtual asio::awaitable<std::vector<VPNPayload>> tunnels() = 0;
};

}  // namespace morrowlake
