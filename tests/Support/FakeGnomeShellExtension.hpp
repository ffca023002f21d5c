#pragma once

#include "Platform/Linux/GNOME/GnomeShellExtension.hpp"
#include "Support/PrivateBus.hpp"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

namespace morrowlake::testing {

using platform::gnome::GnomeShellExtension;

// Our GNOME Shell extension's side of the bus as the reader sees it: it owns the extension's name,
// answers Current and, when a test calls its Focus(ssi), takes that window and signals Changed,
// from its own connection as the extension would. GNOME Shell itself does not start here.
class FakeGnomeShellExtension {
public:
    FakeGnomeShellExtension(const std::string& address, std::string wmClass, std::string title, int32_t pid)
        : wmClass_(std::move(wmClass)), title_(std::move(title)), pid_(pid),
          peer_(std::make_unique<BusPeer>(address, GnomeShellExtension::busName, GnomeShellExtension::objectPath,
                                          GnomeShellExtension::interfaceName, vtable, this)) {}

    bool ready() const { return peer_->ready(); }

private:
    static int current(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<FakeGnomeShellExtension*>(data);
        std::lock_guard lock(self->mutex_);
        return sd_bus_reply_method_return(m, "ssi", self->wmClass_.c_str(), self->title_.c_str(), self->pid_);
    }
    static int focus(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<FakeGnomeShellExtension*>(data);
        const char* wmClass = nullptr;
        const char* title = nullptr;
        int32_t pid = 0;
        if (sd_bus_message_read(m, "ssi", &wmClass, &title, &pid) < 0) return -EINVAL;
        {
            std::lock_guard lock(self->mutex_);
            self->wmClass_ = wmClass;
            self->title_ = title;
            self->pid_ = pid;
        }
        sd_bus_emit_signal(sd_bus_message_get_bus(m), GnomeShellExtension::objectPath,
                           GnomeShellExtension::interfaceName, GnomeShellExtension::changedSignal, "ssi", wmClass,
                           title, pid);
        return sd_bus_reply_method_return(m, "");
    }

    static constexpr sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Current", "", "ssi", current, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Focus", "ssi", "", focus, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    std::mutex mutex_;
    std::string wmClass_;
    std::string title_;
    int32_t pid_;
    std::unique_ptr<BusPeer> peer_;
};

// A test's own connection: it asks the stand-in to focus a window, or signals Changed itself
// as someone who does not own the extension's name.
class GnomeShellBusClient {
public:
    explicit GnomeShellBusClient(const std::string& address) {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        sd_bus_start(bus_);
    }
    ~GnomeShellBusClient() { sd_bus_flush_close_unref(bus_); }
    GnomeShellBusClient(const GnomeShellBusClient&) = delete;
    GnomeShellBusClient& operator=(const GnomeShellBusClient&) = delete;

    bool focus(const std::string& wmClass, const std::string& title, int32_t pid) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int rc = sd_bus_call_method(bus_, GnomeShellExtension::busName, GnomeShellExtension::objectPath,
                                    GnomeShellExtension::interfaceName, "Focus", &error, nullptr, "ssi",
                                    wmClass.c_str(), title.c_str(), pid);
        sd_bus_error_free(&error);
        return rc >= 0;
    }
    bool spoof(const std::string& wmClass, const std::string& title, int32_t pid) {
        return sd_bus_emit_signal(bus_, GnomeShellExtension::objectPath, GnomeShellExtension::interfaceName,
                                  GnomeShellExtension::changedSignal, "ssi", wmClass.c_str(), title.c_str(),
                                  pid) >= 0 &&
               sd_bus_flush(bus_) >= 0;
    }

private:
    sd_bus* bus_ = nullptr;
};

}  // namespace morrowlake::testing
