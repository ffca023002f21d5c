#pragma once

#include <string>
#include <string_view>

#include "Core/Events/CaptureDevice.hpp"

namespace morrowlake {

// Key of a device stretch: the device's raw value, U+001F, the bundle identifier as given.
struct DeviceUsageKey {
    static std::string make(CaptureDevice device, std::string_view bundleID);
};

}  // namespace morrowlake
