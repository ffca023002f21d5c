#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The power supplies of /sys/class/power_supply, read attribute by attribute.
// Plain Linux, nothing of ours.
namespace morrowlake::platform::powersupply {

inline constexpr const char* defaultRoot = "/sys/class/power_supply";

// One supply's folder. An attribute that is missing or unreadable is none.
struct PowerSupply {
    std::string name;                   // the folder name: "BAT0", "AC", "hidpp_battery_0"
    std::optional<std::string> type;    // "Battery", "Mains", "USB", …
    std::optional<std::string> scope;   // "System", "Device", "Unknown"; usually absent
    std::optional<std::string> status;  // "Charging", "Discharging", "Full", "Not charging", "Unknown"
    std::optional<int64_t> online;      // Mains and USB: 1 when connected
    std::optional<int64_t> capacity;    // percent
    std::optional<int64_t> energyNow;   // µWh
    std::optional<int64_t> energyFull;
    std::optional<int64_t> chargeNow;   // µAh
    std::optional<int64_t> chargeFull;

    bool operator==(const PowerSupply&) const = default;
};

// Every supply under `root`, sorted by name; none when the folder is missing.
std::vector<PowerSupply> readAll(const std::filesystem::path& root = defaultRoot);

}  // namespace morrowlake::platform::powersupply
