#include "Platform/Linux/Logind/LogindMonitor.hpp"

#include "Platform/Linux/Logind/LogindSession.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace morrowlake::platform::logind {
namespace {

constexpr const char* service = "org.freedesktop.login1";
constexpr const char* managerPath = "/org/freedesktop/login1";
constexpr const char* managerInterface = "org.freedesktop.login1.Manager";
constexpr const char* sessionInterface = "org.freedesktop.login1.Session";
constexpr uint64_t monitorCallTimeoutMicroseconds = 2'000'000;
// logind's own limit is InhibitDelayMaxSec (5 s by default); let go a little earlier.
constexpr uint64_t sleepDelayMicroseconds = 3'000'000;

uint64_t monotonicMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

sd_bus* asBus(void* bus) { return static_cast<sd_bus*>(bus); }

}  // namespace

LogindMonitor::LogindMonitor(Handler handler) : handler_(std::move(handler)) {
    wakeFD_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

LogindMonitor::~LogindMonitor() {
    stopping_ = true;
    if (wakeFD_ >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(wakeFD_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    if (wakeFD_ >= 0) close(wakeFD_);
    dropInhibitor();
}

void LogindMonitor::releaseSleepDelay() {
    dropInhibitor();
    std::lock_guard lock(inhibitorMutex_);
    sleepDeadlineMicroseconds_ = 0;
}

void LogindMonitor::dropInhibitor() {
    std::lock_guard lock(inhibitorMutex_);
    if (inhibitorFD_ >= 0) close(inhibitorFD_);
    inhibitorFD_ = -1;
}

void LogindMonitor::takeInhibitor() {
    {
        std::lock_guard lock(inhibitorMutex_);
        if (inhibitorFD_ >= 0) return;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int rc = sd_bus_call_method(asBus(bus_), service, managerPath, managerInterface, "Inhibit", &error, &reply, "ssss",
                                "sleep", "Morrowlake", "Recording the end of the session before sleep", "delay");
    sd_bus_error_free(&error);
    if (rc < 0) return;
    int fd = -1;
    if (sd_bus_message_read(reply, "h", &fd) >= 0 && fd >= 0) {
        int owned = fcntl(fd, F_DUPFD_CLOEXEC, 3);  // the reply owns its descriptor
        std::lock_guard lock(inhibitorMutex_);
        inhibitorFD_ = owned;
    }
    sd_bus_message_unref(reply);
}

void LogindMonitor::applyProperty(const std::string& name, bool value) {
    if (name == "LockedHint") {
        if (locked_ == value) return;
        bool known = locked_.has_value();
        locked_ = value;
        if (known || value) handler_(value ? SessionEvent::locked : SessionEvent::unlocked);
    } else if (name == "Active") {
        if (active_ == value) return;
        bool known = active_.has_value();
        active_ = value;
        if (known || !value) handler_(value ? SessionEvent::becameActive : SessionEvent::resignedActive);
    }
}

void LogindMonitor::refreshProperty(const char* name) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int value = 0;
    int rc = sd_bus_get_property_trivial(asBus(bus_), service, sessionPath_.c_str(), sessionInterface, name, &error,
                                         'b', &value);
    sd_bus_error_free(&error);
    if (rc >= 0) applyProperty(name, value != 0);
}

void LogindMonitor::handlePropertiesChanged(void* raw) {
    auto* message = static_cast<sd_bus_message*>(raw);
    const char* interface = nullptr;
    if (sd_bus_message_read(message, "s", &interface) < 0 || interface == nullptr) return;
    if (std::strcmp(interface, sessionInterface) != 0) return;
    if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0) return;
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* name = nullptr;
        if (sd_bus_message_read(message, "s", &name) < 0 || name == nullptr) break;
        std::string key(name);
        if (key == "LockedHint" || key == "Active") {
            int value = 0;
            if (sd_bus_message_enter_container(message, 'v', "b") > 0) {
                if (sd_bus_message_read(message, "b", &value) >= 0) applyProperty(key, value != 0);
                sd_bus_message_exit_container(message);
            } else {
                sd_bus_message_skip(message, "v");
            }
        } else {
            sd_bus_message_skip(message, "v");
        }
        sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    // Properties sent as invalidated carry no value: ask for them.
    if (sd_bus_message_enter_container(message, 'a', "s") > 0) {
        const char* name = nullptr;
        while (sd_bus_message_read(message, "s", &name) > 0) {
            if (name && (std::strcmp(name, "LockedHint") == 0 || std::strcmp(name, "Active") == 0))
                refreshProperty(name);
        }
        sd_bus_message_exit_container(message);
    }
}

void LogindMonitor::handlePrepareForSleep(void* raw) {
    int starting = 0;
    if (sd_bus_message_read(static_cast<sd_bus_message*>(raw), "b", &starting) < 0) return;
    if (starting) {
        {
            std::lock_guard lock(inhibitorMutex_);
            sleeping_ = true;
            sleepDeadlineMicroseconds_ = monotonicMicroseconds() + sleepDelayMicroseconds;
        }
        handler_(SessionEvent::preparingForSleep);
    } else {
        {
            std::lock_guard lock(inhibitorMutex_);
            sleeping_ = false;
            sleepDeadlineMicroseconds_ = 0;
        }
        takeInhibitor();
        handler_(SessionEvent::resumed);
    }
}

int LogindMonitor::onPropertiesChanged(void* message, void* self, void*) {
    static_cast<LogindMonitor*>(self)->handlePropertiesChanged(message);
    return 0;
}

int LogindMonitor::onPrepareForSleep(void* message, void* self, void*) {
    static_cast<LogindMonitor*>(self)->handlePrepareForSleep(message);
    return 0;
}

void LogindMonitor::run() {
    auto path = sessionObjectPath();
    sd_bus* bus = nullptr;
    if (!path || sd_bus_open_system(&bus) < 0) return;
    bus_ = bus;
    sessionPath_ = *path;
    sd_bus_set_method_call_timeout(bus, monitorCallTimeoutMicroseconds);
    auto propertiesHandler = [](sd_bus_message* m, void* self, sd_bus_error* e) {
        return onPropertiesChanged(m, self, e);
    };
    auto sleepHandler = [](sd_bus_message* m, void* self, sd_bus_error* e) { return onPrepareForSleep(m, self, e); };
    int rc1 = sd_bus_match_signal(bus, nullptr, service, sessionPath_.c_str(), "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged", propertiesHandler, this);
    int rc2 = sd_bus_match_signal(bus, nullptr, service, managerPath, managerInterface, "PrepareForSleep",
                                  sleepHandler, this);
    if (rc1 < 0 || rc2 < 0) {
        sd_bus_flush_close_unref(bus);
        bus_ = nullptr;
        return;
    }
    // Start from the current values so only real changes are reported.
    refreshProperty("LockedHint");
    refreshProperty("Active");
    takeInhibitor();
    connected_ = true;

    while (!stopping_) {
        int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) break;
        if (processed > 0) continue;
        uint64_t timeout = UINT64_MAX;
        sd_bus_get_timeout(bus, &timeout);
        int waitMilliseconds = -1;
        uint64_t now = monotonicMicroseconds();
        if (timeout != UINT64_MAX) waitMilliseconds = timeout > now ? int((timeout - now) / 1000) + 1 : 0;
        {
            std::lock_guard lock(inhibitorMutex_);
            if (sleepDeadlineMicroseconds_ != 0) {
                if (sleepDeadlineMicroseconds_ <= now) {
                    if (inhibitorFD_ >= 0) close(inhibitorFD_);
                    inhibitorFD_ = -1;
                    sleepDeadlineMicroseconds_ = 0;
                } else {
                    int left = int((sleepDeadlineMicroseconds_ - now) / 1000) + 1;
                    waitMilliseconds = waitMilliseconds < 0 ? left : std::min(waitMilliseconds, left);
                }
            }
        }
        pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                         {wakeFD_, POLLIN, 0}};
        if (poll(fds, 2, waitMilliseconds) < 0 && errno != EINTR) break;
    }
    connected_ = false;
    sd_bus_flush_close_unref(bus);
    bus_ = nullptr;
}

}  // namespace morrowlake::platform::logind
