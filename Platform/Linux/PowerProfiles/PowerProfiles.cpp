#include "Platform/Linux/PowerProfiles/PowerProfiles.hpp"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <fstream>

namespace morrowlake::platform::powerprofiles {

namespace {

std::optional<std::string> askProperty(sd_bus* bus, const char* service, const char* path, const char* interface) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char* value = nullptr;
    int rc = sd_bus_get_property_string(bus, service, path, interface, "ActiveProfile", &error, &value);
    sd_bus_error_free(&error);
    if (rc < 0 || value == nullptr) return std::nullopt;
    std::string result(value);
    std::free(value);
    return result;
}

}  // namespace

std::optional<std::string> activeProfile() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return std::nullopt;
    sd_bus_set_method_call_timeout(bus, 2'000'000);
    auto profile = askProperty(bus, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles");
    if (!profile)
        profile = askProperty(bus, "org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
                              "org.freedesktop.UPower.PowerProfiles");
    sd_bus_flush_close_unref(bus);
    return profile;
}

std::optional<std::string> platformProfile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

bool isLowPower(const std::optional<std::string>& daemonProfile, const std::optional<std::string>& firmwareProfile) {
    if (daemonProfile) return *daemonProfile == "power-saver";
    return firmwareProfile && *firmwareProfile == "low-power";
}

bool lowPowerMode(const std::filesystem::path& file) { return isLowPower(activeProfile(), platformProfile(file)); }

}  // namespace morrowlake::platform::powerprofiles
