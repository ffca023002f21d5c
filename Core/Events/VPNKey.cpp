#include "Core/Events/VPNKey.hpp"

#include "Core/Events/WindowKey.hpp"

namespace morrowlake {

std::string VPNKey::make(const VPNPayload& payload) {
    std::string key = payload.name.value_or("");
    key += WindowKey::separator;
    key += !payload.allTraffic ? "unknown" : (*payload.allTraffic ? "all" : "some");
    return key;
}

}  // namespace morrowlake
