#pragma once

#include "Collectors/Apps/DeviceApp.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace morrowlake {

// The applications the desktop shows: on Linux, the processes that own a managed top-level window.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;
    // The application whose process this is; none for a process without a window.
    virtual std::optional<DeviceApp> application(int32_t pid) = 0;
    // The first running application with this identifier.
    virtual std::optional<DeviceApp> firstApplication(std::string_view bundleID) = 0;
};

}  // namespace morrowlake
