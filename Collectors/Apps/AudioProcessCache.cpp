#include "Collectors/Apps/AudioProcessCache.hpp"

#include <algorithm>
#include <set>

namespace morrowlake {

void AudioProcessCache::prune(const std::vector<uint32_t>& keeping) {
    std::set<uint32_t> kept(keeping.begin(), keeping.end());
    std::erase_if(apps, [&kept](const auto& entry) { return !kept.contains(entry.first); });
}

std::vector<DeviceApp> AudioProcessCache::recordingApps(
    const std::vector<uint32_t>& objects, const std::function<std::optional<DeviceApp>(uint32_t)>& resolve,
    const std::function<bool(uint32_t)>& isRecording) {
    if (!apps.empty()) prune(objects);
    std::vector<DeviceApp> result;
    for (uint32_t object : objects) {
        std::optional<DeviceApp> app;
        if (auto cached = apps.find(object); cached != apps.end()) {
            app = cached->second;
        } else {
            app = resolve(object);
            apps.emplace(object, app);
        }
        if (!app) continue;
        if (std::find(result.begin(), result.end(), *app) != result.end()) continue;
        if (isRecording(object)) result.push_back(*app);
    }
    return result;
}

}  // namespace morrowlake
