#include "Core/Events/DeviceUsageKey.hpp"

#include "Core/Events/WindowKey.hpp"

namespace morrowlake {

std::string DeviceUsageKey::make(CaptureDevice device, std::string_view bundleID) {
    std::string key(rawValue(device));
    key += WindowKey::separator;
    key += bundleID;
    return key;
}

}  // namespace morrowlake
