#include "Platform/Linux/Logind/LogindIdleHint.hpp"

#include "Platform/Linux/Logind/LogindSession.hpp"

#include <systemd/sd-bus.h>

namespace morrowlake::platform::logind {

std::optional<IdleHint> idleHint() {
    auto path = sessionObjectPath();
    if (!path) return std::nullopt;
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return std::nullopt;
    sd_bus_set_method_call_timeout(bus, 2'000'000);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int idle = 0;
    uint64_t since = 0;
    int rc = sd_bus_get_property_trivial(bus, "org.freedesktop.login1", path->c_str(), "org.freedesktop.login1.Session",
                                         "IdleHint", &error, 'b', &idle);
    sd_bus_error_free(&error);
    if (rc >= 0) {
        rc = sd_bus_get_property_trivial(bus, "org.freedesktop.login1", path->c_str(),
                                         "org.freedesktop.login1.Session", "IdleSinceHint", &error, 't', &since);
        sd_bus_error_free(&error);
    }
    sd_bus_flush_close_unref(bus);
    if (rc < 0) return std::nullopt;
    return IdleHint{idle != 0, since};
}

}  // namespace morrowlake::platform::logind
