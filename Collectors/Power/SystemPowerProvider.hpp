#pragma once

#include "Core/Concurrency/Actor.hpp"
#include "Collectors/Power/InhibitorSightings.hpp"
#include "Collectors/Power/PowerProvider.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Platform/Linux/Logind/LogindInhibitors.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

class FrontmostApplication;
class ProcessApps;

// The system answer: logind's blocking inhibitor locks (an "idle" lock keeps the screen on, a
// "sleep" lock keeps the machine awake), each stamped with the time this provider first saw it,
// credited to applications through the process resolution. Reads run on the blocking pool.
class SystemPowerProvider final : public PowerProvider, public Actor {
public:
    using Resolve = std::function<std::optional<DeviceApp>(int32_t pid)>;
    using LaunchingApp = std::function<std::optional<DeviceApp>(int32_t pid, int maxDepth)>;

    struct Sources {
        std::function<platform::logind::InhibitorList()> inhibitors;
        Resolve resolve;
        LaunchingApp launchingApp;
        std::function<std::optional<DeviceApp>()> frontmost;
        int32_t ownPID = 0;

        static Sources system(std::shared_ptr<const ProcessApps> apps, std::shared_ptr<FrontmostApplication> frontmost);
    };
    // A lock with the time it was first seen.
    struct StampedInhibitor {
        platform::logind::Inhibitor inhibitor;
        std::optional<int64_t> started;
    };

    SystemPowerProvider(ActorContext context, Sources sources, std::shared_ptr<const Clock> clock);

    asio::awaitable<std::vector<PowerAssertion>> assertions() override;
    asio::awaitable<std::optional<DeviceApp>> frontmostApp() override;
    std::optional<std::string> unavailableReason() const override;
    // The same, synchronously on the caller's thread.
    std::vector<PowerAssertion> readAssertions();

    // Block-mode locks only; "idle" gives a screen assertion, "sleep" a system one (both for a lock
    // of both). This program's own locks are left out. Each process is resolved once per call.
    static std::vector<PowerAssertion> parse(const std::vector<StampedInhibitor>& inhibitors, int32_t ownPID,
                                             const Resolve& resolve, const LaunchingApp& launchingApp);

private:
    Sources sources_;
    std::shared_ptr<const Clock> clock_;
    mutable std::mutex mutex_;
    InhibitorSightings sightings_;
    std::optional<std::string> unavailable_;
};

}  // namespace morrowlake
