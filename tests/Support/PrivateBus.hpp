#pragma once

// A private D-Bus daemon, and a stand-in service on a bus that answers from a thread of its
// own, for the tests of the sd-bus layers.

#include <signal.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace morrowlake::testing {

// `dbus-daemon --session` on a socket of its own; empty address when it cannot start.
class PrivateBus {
public:
    PrivateBus() {
        std::string started;
        if (FILE* pipe = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r")) {
            char buffer[512];
            while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) started.append(buffer, n);
            ::pclose(pipe);
        }
        size_t newline = started.find('\n');
        if (newline == std::string::npos) return;
        pid_ = static_cast<pid_t>(std::atol(started.c_str() + newline + 1));
        if (pid_ > 0) address_ = started.substr(0, newline);
    }
    ~PrivateBus() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

private:
    std::string address_;
    pid_t pid_ = 0;
};

// Owns `name` on the bus at `address` with one object (`path`, `interface`, `vtable` over
// `userdata`) and serves it until destroyed; `ready()` is false when any step failed.
class BusPeer {
public:
    BusPeer(const std::string& address, const char* name, const char* path, const char* interface,
            const sd_bus_vtable* vtable, void* userdata) {
        if (sd_bus_new(&bus_) < 0) return;
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0) return;
        if (sd_bus_add_object_vtable(bus_, nullptr, path, interface, vtable, userdata) < 0) return;
        if (sd_bus_request_name(bus_, name, 0) < 0) return;
        ready_ = true;
        thread_ = std::thread([this] {
            while (!stopping_) {
                int rc = sd_bus_process(bus_, nullptr);
                if (rc < 0) break;
                if (rc == 0) sd_bus_wait(bus_, 50'000);
            }
        });
    }
    ~BusPeer() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        if (bus_) sd_bus_flush_close_unref(bus_);
    }
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;

    bool ready() const { return ready_; }

private:
    sd_bus* bus_ = nullptr;
    bool ready_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace morrowlake::testing
