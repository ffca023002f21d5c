#include "Core/Events/PowerKey.hpp"

#include "Core/Events/WindowKey.hpp"

namespace morrowlake {

std::string PowerKey::make(PowerPayload::State state, const std::optional<std::string>& bundleID) {
    std::string key(rawValue(state));
    if (PowerPayload::isCurrent(state) && bundleID) {
        key += WindowKey::separator;
        key += *bundleID;
    }
    return key;
}

}  // namespace morrowlake
