#pragma once

#include <cstdint>
#include <vector>

namespace morrowlake {

// The items of the microphone and camera section's "Keep uses longer than" picker.
struct DeviceUsageMinimum {
    DeviceUsageMinimum() = delete;

    // The item a stored minimum selects. The sampler reads a negative minimum as 0, so that is
    // the item it selects.
    static int64_t selection(int64_t stored);
    // The standard lengths; a stored value set outside the picker joins them in ascending order,
    // so it stays visible and selected.
    static std::vector<int64_t> choices(int64_t stored);
};

}  // namespace morrowlake
