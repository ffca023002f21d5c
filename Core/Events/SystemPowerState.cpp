#include "Core/Events/SystemPowerState.hpp"

#include <cmath>

namespace morrowlake {

using platform::powersupply::PowerSupply;

namespace {

std::optional<int64_t> percent(int64_t now, int64_t full) {
    if (full <= 0) return std::nullopt;
    return static_cast<int64_t>(std::lround(static_cast<double>(now) / static_cast<double>(full) * 100.0));
}

std::optional<int64_t> percentOf(const PowerSupply& battery) {
    if (battery.capacity) return battery.capacity;
    if (battery.energyNow && battery.energyFull) return percent(*battery.energyNow, *battery.energyFull);
    if (battery.chargeNow && battery.chargeFull) return percent(*battery.chargeNow, *battery.chargeFull);
    return std::nullopt;
}

// Sum of now over sum of full, when every battery reports both in this unit.
std::optional<int64_t> pooled(const std::vector<const PowerSupply*>& batteries,
                              std::optional<int64_t> PowerSupply::*now, std::optional<int64_t> PowerSupply::*full) {
    int64_t nowSum = 0;
    int64_t fullSum = 0;
    for (const PowerSupply* battery : batteries) {
        if (!(battery->*now) || !(battery->*full) || *(battery->*full) <= 0) return std::nullopt;
        nowSum += *(battery->*now);
        fullSum += *(battery->*full);
    }
    return percent(nowSum, fullSum);
}

}  // namespace

SystemPowerState::SystemPowerState(std::filesystem::path root) : root_(std::move(root)) {}

PowerState SystemPowerState::current() const { return state(platform::powersupply::readAll(root_)); }

PowerState SystemPowerState::state(const std::vector<PowerSupply>& supplies) {
    std::vector<const PowerSupply*> batteries;
    for (const PowerSupply& supply : supplies) {
        if (supply.type == "Battery" && supply.scope != "Device") batteries.push_back(&supply);
    }
    if (batteries.empty()) return PowerState::mains;

    PowerState state;
    for (const PowerSupply* battery : batteries) {
        if (battery->status == "Discharging") state.onBattery = true;
    }
    if (batteries.size() == 1) {
        state.batteryPercent = percentOf(*batteries.front());
        return state;
    }
    state.batteryPercent = pooled(batteries, &PowerSupply::energyNow, &PowerSupply::energyFull);
    if (!state.batteryPercent) state.batteryPercent = pooled(batteries, &PowerSupply::chargeNow, &PowerSupply::chargeFull);
    if (!state.batteryPercent) {
        int64_t sum = 0;
        int64_t known = 0;
        for (const PowerSupply* battery : batteries) {
            if (std::optional<int64_t> p = percentOf(*battery)) {
                sum += *p;
                ++known;
            }
        }
        if (known > 0) state.batteryPercent = static_cast<int64_t>(std::lround(static_cast<double>(sum) / known));
    }
    return state;
}

}  // namespace morrowlake
