#pragma once

// A session bus of our own, with or without gnome-keyring on it, for the keyring tests. The bus
// activates nothing, so a service is there only when the test starts it.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake::testing {

class PrivateKeyring {
public:
    enum class Keyring { none, noLoginKeyring, unlockedLogin };

    // `reason()` is empty when the bus (and the keyring, when asked for) came up.
    explicit PrivateKeyring(Keyring keyring) {
        std::filesystem::create_directories(folder_ / "home");
        std::filesystem::create_directories(folder_ / "runtime");
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
        home_.emplace("HOME", (folder_ / "home").c_str());
        dataHome_.emplace("XDG_DATA_HOME", (folder_ / "home" / "share").c_str());
        runtime_.emplace("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str());
        display_.emplace("DISPLAY", nullptr);
        wayland_.emplace("WAYLAND_DISPLAY", nullptr);
        if (!onPath("dbus-daemon")) {
            reason_ = "dbus-daemon is not installed";
            return;
        }
        std::filesystem::path config = folder_ / "bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                 "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:dir="
                              << (folder_ / "runtime").string()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        std::string started =
            output("dbus-daemon --config-file=" + config.string() + " --fork --print-address=1 --print-pid=1 2>&1");
        size_t newline = started.find('\n');
        if (newline == std::string::npos || std::atol(started.c_str() + newline + 1) <= 0) {
            reason_ = "no private session bus: " + started;
            return;
        }
        busPid_ = static_cast<pid_t>(std::atol(started.c_str() + newline + 1));
        bus_.emplace("DBUS_SESSION_BUS_ADDRESS", started.substr(0, newline).c_str());
        if (keyring == Keyring::none) return;
        if (!onPath("gnome-keyring-daemon")) {
            reason_ = "gnome-keyring is not installed";
            return;
        }
        // With a password on its input the daemon creates and unlocks the login keyring.
        output(keyring == Keyring::unlockedLogin
                   ? "printf morrowlake | gnome-keyring-daemon --unlock --components=secrets 2>&1"
                   : "gnome-keyring-daemon --start --components=secrets </dev/null 2>&1");
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string owned = output(
                "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>&1");
            if (owned.find("boolean true") != std::string::npos) return;
            ::usleep(100'000);
        }
        reason_ = "gnome-keyring did not start on the private bus";
    }
    ~PrivateKeyring() {
        // The keyring daemon leaves with its bus.
        if (busPid_ > 0) ::kill(busPid_, SIGTERM);
    }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    const std::string& reason() const { return reason_; }
    // The default data folder under this keyring's home.
    std::filesystem::path defaultContainer() const { return folder_ / "home" / "share" / "Morrowlake"; }

    static bool onPath(const char* program) {
        std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
    static std::string output(const std::string& command) {
        std::string text;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        ::pclose(pipe);
        return text;
    }

private:
    TemporaryDirectory folder_;
    std::optional<ScopedEnvironment> home_, dataHome_, runtime_, display_, wayland_, bus_;
    std::string reason_;
    pid_t busPid_ = 0;
};

}  // namespace morrowlake::testing
