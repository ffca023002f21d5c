#include "Platform/Linux/Thermal/ThermalZones.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

namespace morrowlake::platform::thermal {

namespace {

std::optional<std::string> readLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

std::optional<int64_t> readInteger(const std::filesystem::path& file) {
    auto line = readLine(file);
    if (!line || line->empty()) return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(line->data(), line->data() + line->size(), value);
    if (error != std::errc() || end != line->data() + line->size()) return std::nullopt;
    return value;
}

ThermalLevel levelOfTrip(const std::string& type) {
    if (type == "critical") return ThermalLevel::critical;
    if (type == "hot" || type == "passive") return ThermalLevel::serious;
    if (type == "active") return ThermalLevel::fair;
    return ThermalLevel::nominal;
}

}  // namespace

ThermalLevel levelOf(const ThermalZone& zone) {
    auto level = ThermalLevel::nominal;
    if (!zone.milliCelsius) return level;
    for (const auto& trip : zone.trips) {
        // Firmware leaves unused trips at 0 or below; they would mark every zone.
        if (trip.milliCelsius <= 0 || *zone.milliCelsius < trip.milliCelsius) continue;
        level = std::max(level, levelOfTrip(trip.type));
    }
    return level;
}

std::vector<ThermalZone> readZones(const std::filesystem::path& root) {
    std::vector<ThermalZone> zones;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        auto name = it->path().filename().string();
        if (name.rfind("thermal_zone", 0) != 0) continue;
        ThermalZone zone{name, readInteger(it->path() / "temp"), {}};
        for (int index = 0;; ++index) {
            auto prefix = "trip_point_" + std::to_string(index) + "_";
            auto type = readLine(it->path() / (prefix + "type"));
            auto temp = readInteger(it->path() / (prefix + "temp"));
            if (!type && !temp) break;
            if (type && temp) zone.trips.push_back({*type, *temp});
        }
        zones.push_back(std::move(zone));
    }
    std::sort(zones.begin(), zones.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return zones;
}

ThermalLevel currentLevel(const std::filesystem::path& root) {
    auto level = ThermalLevel::nominal;
    for (const auto& zone : readZones(root)) level = std::max(level, levelOf(zone));
    return level;
}

}  // namespace morrowlake::platform::thermal
