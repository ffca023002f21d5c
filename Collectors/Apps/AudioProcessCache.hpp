#pragma once

#include "Collectors/Apps/DeviceApp.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace morrowlake {

// The application of each audio client object, resolved once while the object exists. An entry
// without an app records an object that cannot be credited. A plain value; the owner locks it.
struct AudioProcessCache {
    std::map<uint32_t, std::optional<DeviceApp>> apps;

    void prune(const std::vector<uint32_t>& keeping);
    // The apps recording now, each once, in object order; an object of an app already counted
    // is not asked whether it records.
    std::vector<DeviceApp> recordingApps(const std::vector<uint32_t>& objects,
                                         const std::function<std::optional<DeviceApp>(uint32_t)>& resolve,
                                         const std::function<bool(uint32_t)>& isRecording);
};

}  // namespace morrowlake
