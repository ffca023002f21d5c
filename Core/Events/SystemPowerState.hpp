#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "Core/Events/PowerState.hpp"
#include "Platform/Linux/PowerSupply/PowerSupply.hpp"

namespace morrowlake {

// The power source read from the system's power supplies each time it is asked.
// Only batteries that power the machine count (type "Battery", scope not "Device",
// so mice and headsets are ignored). On battery: one of them is discharging. The
// percent is the battery's capacity; with several batteries the energy (else charge)
// left over the energy (else charge) when full, else the mean of their capacities.
class SystemPowerState final : public PowerStateProviding {
public:
    explicit SystemPowerState(std::filesystem::path root = platform::powersupply::defaultRoot);

    PowerState current() const override;

    // The rule over supplies already read.
    static PowerState state(const std::vector<platform::powersupply::PowerSupply>& supplies);

private:
    std::filesystem::path root_;
};

}  // namespace morrowlake
