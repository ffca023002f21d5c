#include "Platform/Linux/PowerSupply/PowerSupply.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace morrowlake::platform::powersupply {

namespace {

// The first line of a sysfs attribute without its line feed.
std::optional<std::string> text(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::string line;
    if (!std::getline(in, line) && line.empty()) return std::nullopt;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

std::optional<int64_t> integer(const std::filesystem::path& file) {
    std::optional<std::string> value = text(file);
    if (!value || value->empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(value->c_str(), &end, 10);
    if (errno != 0 || end == value->c_str() || *end != '\0') return std::nullopt;
    return static_cast<int64_t>(parsed);
}

}  // namespace

std::vector<PowerSupply> readAll(const std::filesystem::path& root) {
    std::vector<PowerSupply> supplies;
    std::error_code error;
    std::filesystem::directory_iterator it(root, error);
    if (error) return supplies;
    for (const auto& entry : it) {
        // Entries are symbolic links into /sys/devices; follow them.
        std::error_code kind;
        if (!std::filesystem::is_directory(entry.path(), kind)) continue;
        const std::filesystem::path& folder = entry.path();
        PowerSupply supply;
        supply.name = folder.filename().string();
        supply.type = text(folder / "type");
        supply.scope = text(folder / "scope");
        supply.status = text(folder / "status");
        supply.online = integer(folder / "online");
        supply.capacity = integer(folder / "capacity");
        supply.energyNow = integer(folder / "energy_now");
        supply.energyFull = integer(folder / "energy_full");
        supply.chargeNow = integer(folder / "charge_now");
        supply.chargeFull = integer(folder / "charge_full");
        supplies.push_back(std::move(supply));
    }
    std::sort(supplies.begin(), supplies.end(),
              [](const PowerSupply& a, const PowerSupply& b) { return a.name < b.name; });
    return supplies;
}

}  // namespace morrowlake::platform::powersupply
