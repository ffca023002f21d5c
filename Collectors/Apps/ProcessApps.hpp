#pragma once

#include "Collectors/Apps/AppIdentity.hpp"
#include "Collectors/Apps/DeviceApp.hpp"
#include "Collectors/Apps/RunningApplications.hpp"
#include "Platform/Linux/Proc/ProcReader.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace morrowlake {

// Maps a process to the application the user would name: a running application stands for
// itself; a helper or background process is credited to the application whose sandbox or
// launch scope it runs in. Holds only its readers; may be called from any thread as far as
// they allow.
class ProcessApps {
public:
    ProcessApps(std::shared_ptr<RunningApplications> running, std::shared_ptr<const AppIdentity> identity,
                std::shared_ptr<const platform::proc::ProcReader> proc);

    // `bundleID`: what the caller already knows of the process (the sound server's client), if anything.
    std::optional<DeviceApp> resolve(int32_t pid, const std::optional<std::string>& bundleID = std::nullopt) const;
    // The first application among the process's ancestors, at most `maxDepth` parent steps up;
    // processes 1 and 0 are never resolved.
    std::optional<DeviceApp> launchingApp(int32_t pid, int maxDepth) const;
    std::optional<std::string> executablePath(int32_t pid) const;
    // The path up to and including the first component ending in ".app"; none without one.
    static std::optional<std::string> outermostApp(std::string_view path);

private:
    std::shared_ptr<RunningApplications> running_;
    std::shared_ptr<const AppIdentity> identity_;
    std::shared_ptr<const platform::proc::ProcReader> proc_;
};

}  // namespace morrowlake
