#pragma once

#include <string>

#include "Core/Events/VPNPayload.hpp"

namespace morrowlake {

// Source and key of a vpn row: the name (empty when none), U+001F, "all", "some" or "unknown".
struct VPNKey {
    static constexpr const char* source = "vpn";

    static std::string make(const VPNPayload& payload);
};

}  // namespace morrowlake
