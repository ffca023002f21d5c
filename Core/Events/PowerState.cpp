#include "Core/Events/PowerState.hpp"

namespace morrowlake {

bool PowerState::isSafeToSummarize(int64_t minimumPercent) const {
    return !(onBattery && batteryPercent && *batteryPercent < minimumPercent);
}

std::string PowerState::description() const {
    if (!batteryPercent) return onBattery ? "on battery" : "on mains power";
    return (onBattery ? "on battery, " : "charging, ") + std::to_string(*batteryPercent) + "%";
}

}  // namespace morrowlake
