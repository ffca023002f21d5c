#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The thermal zones of /sys/class/thermal and how hot the machine is as a whole.
// Plain Linux, nothing of ours.
namespace morrowlake::platform::thermal {

inline constexpr const char* defaultRoot = "/sys/class/thermal";

// Ordered from cool to hot, so the machine's level is the hottest zone's.
enum class ThermalLevel { nominal, fair, serious, critical };

struct TripPoint {
    std::string type;  // "critical", "hot", "passive", "active"
    int64_t milliCelsius = 0;
    bool operator==(const TripPoint&) const = default;
};

struct ThermalZone {
    std::string name;  // "thermal_zone0"
    std::optional<int64_t> milliCelsius;
    std::vector<TripPoint> trips;
    bool operator==(const ThermalZone&) const = default;
};

// A zone at or past a critical trip: critical; a hot or passive trip: serious; an active
// trip (a fan stage): fair; else, or without a temperature, nominal.
ThermalLevel levelOf(const ThermalZone& zone);
// Every `thermal_zone*` folder under `root`, sorted by name; none when the folder is missing.
std::vector<ThermalZone> readZones(const std::filesystem::path& root = defaultRoot);
// The hottest zone's level; nominal without zones.
ThermalLevel currentLevel(const std::filesystem::path& root = defaultRoot);

}  // namespace morrowlake::platform::thermal
