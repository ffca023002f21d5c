#include "Platform/Linux/Logind/LogindSession.hpp"

#include <systemd/sd-bus.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <cstdlib>

namespace morrowlake::platform::logind {
namespace {

// A stalled logind must not stall the caller for sd-bus's default 25 seconds.
constexpr uint64_t sessionCallTimeoutMicroseconds = 2'000'000;

// The session this process belongs to, else the user's primary graphical session.
char* currentSession() {
    char* session = nullptr;
    if (sd_pid_get_session(0, &session) >= 0 && session != nullptr) return session;
    free(session);
    session = nullptr;
    if (sd_uid_get_display(getuid(), &session) >= 0 && session != nullptr) return session;
    free(session);
    return nullptr;
}

}  // namespace

std::optional<std::string> sessionObjectPath() {
    char* session = currentSession();
    if (session == nullptr) return std::nullopt;
    char* path = nullptr;
    int rc = sd_bus_path_encode("/org/freedesktop/login1/session", session, &path);
    free(session);
    if (rc < 0 || path == nullptr) return std::nullopt;
    std::string result(path);
    free(path);
    return result;
}

std::optional<bool> lockedHint() {
    auto path = sessionObjectPath();
    if (!path) return std::nullopt;

    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return std::nullopt;
    sd_bus_set_method_call_timeout(bus, sessionCallTimeoutMicroseconds);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int locked = 0;
    int rc = sd_bus_get_property_trivial(bus, "org.freedesktop.login1", path->c_str(), "org.freedesktop.login1.Session",
                                     "LockedHint", &error, 'b', &locked);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    if (rc < 0) return std::nullopt;
    return locked != 0;
}

}  // namespace morrowlake::platform::logind
