#pragma once

#include "Collectors/Apps/DeviceApp.hpp"
#include "Platform/Linux/Desktop/DesktopEntries.hpp"
#include "Platform/Linux/Proc/ProcReader.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// One identifier per program, the same whichever way the program was started. The first that is
// known wins: the Flatpak application id, the desktop-file id, the WM_CLASS class, the executable's
// base name, and only then "unknown." and the process id. The common browsers' Linux names are
// then mapped onto the identifiers the capture rules know them by. The name is the desktop
// file's Name, else the class. Stateless apart from its readers; thread-safe.
class AppIdentity {
public:
    // Where a process says it was launched from: its systemd scope or its launcher's variable.
    struct LaunchScope {
        std::string applicationID;  // a Flatpak id or a desktop-file id (without ".desktop")
        bool isFlatpak = false;

        bool operator==(const LaunchScope&) const = default;
    };

    AppIdentity(std::shared_ptr<const platform::proc::ProcReader> proc,
                std::shared_ptr<const platform::desktop::DesktopEntries> desktop);

    // The application of a window's client (its _NET_WM_PID and WM_CLASS, each possibly unknown).
    DeviceApp application(std::optional<int32_t> pid, const std::optional<std::string>& instanceName,
                          const std::optional<std::string>& className) const;
    // The application a windowless process belongs to by its Flatpak sandbox or its launch scope;
    // none when neither names an installed application.
    std::optional<DeviceApp> containingApplication(int32_t pid) const;

    // The Flatpak id of a process: FLATPAK_ID in its environment, else its "app-flatpak-…" scope.
    std::optional<std::string> flatpakID(int32_t pid) const;
    // The desktop-file ids a process's launch left behind, most specific first.
    std::vector<std::string> launchedDesktopIDs(int32_t pid) const;

    // "app[-<launcher>]-<id>[-<random>].scope", "app[-<launcher>]-<id>[@<random>].service"
    // (with "\x2d" for "-" in the id) and "snap.<name>.<app>…" as the last part of a cgroup path.
    static std::optional<LaunchScope> launchScope(std::string_view cgroupPath);
    // The alias of a browser's Linux identifier (compared ignoring ASCII case), else the identifier.
    static std::string aliased(std::string_view identifier);

private:
    std::optional<platform::desktop::DesktopEntry> launchedEntry(int32_t pid,
                                                                 const std::optional<std::string>& instanceName,
                                                                 const std::optional<std::string>& className) const;

    std::shared_ptr<const platform::proc::ProcReader> proc_;
    std::shared_ptr<const platform::desktop::DesktopEntries> desktop_;
};

}  // namespace morrowlake
