#include "App/Features/Settings/Capture/DeviceUsageMinimum.hpp"

#include <algorithm>

#include "Core/Events/DeviceUsagePayload.hpp"

namespace morrowlake {

int64_t DeviceUsageMinimum::selection(int64_t stored) { return std::max<int64_t>(stored, 0); }

std::vector<int64_t> DeviceUsageMinimum::choices(int64_t stored) {
    const auto& standard = DeviceUsagePayload::minimumDurationChoices;
    std::vector<int64_t> items(standard.begin(), standard.end());
    const int64_t selected = selection(stored);
    if (std::find(items.begin(), items.end(), selected) == items.end())
        items.insert(std::upper_bound(items.begin(), items.end(), selected), selected);
    return items;
}

}  // namespace morrowlake
