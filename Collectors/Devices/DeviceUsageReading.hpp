#pragma once

#include "Collectors/Apps/DeviceApp.hpp"

#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

// One answer of a device-usage provider.
struct DeviceUsageReading {
    std::vector<DeviceApp> microphone;     // distinct apps recording now, in the sound server's order
    bool cameraInUse = false;              // some process holds a camera
    std::optional<DeviceApp> frontmost;
    // Why the microphone users could not be asked (no sound server); the collector shows it.
    std::optional<std::string> unavailable;

    bool operator==(const DeviceUsageReading&) const = default;
};

}  // namespace morrowlake
