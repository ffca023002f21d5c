#pragma once

#include "Collectors/Framework/PollingCollector.hpp"
#include "Collectors/VPN/VPNProvider.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/VPNPayload.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace morrowlake {

// Records VPN connections: every 60 s it asks the provider for the tunnels that are up and keeps
// one open stretch per distinct VPN, written from its first sighting and extended in place. A
// VPN missing from a poll keeps its stretch for 150 s after its last sighting.
class VPNCollector final : public PollingCollector<VPNCollector> {
public:
    static constexpr double timerTolerance = 6;
    static constexpr const char* pausedText = "Paused";
    static constexpr const char* saveFailedText = "Could not save VPN state";

    VPNCollector(ActorContext context, std::shared_ptr<VPNProvider> provider, std::shared_ptr<EventStore> store,
                 bool enabled, std::shared_ptr<const Clock> clock);

    CollectorKind kind() const override { return CollectorKind::vpn; }
    // status, start, stop, setPaused, setEnabled, isPolling and pollOnce: PollingCollector.

private:
    friend class PollingCollector<VPNCollector>;
    struct Stretch {
        VPNPayload payload;
        int64_t start = 0;
        int64_t lastSeen = 0;
        std::optional<int64_t> eventID;
    };

    static asio::awaitable<void> poll(Self self, int64_t generation);
    // Forgets the open stretches.
    void forget();

    std::shared_ptr<VPNProvider> provider_;
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<const Clock> clock_;
    std::map<std::string, Stretch> open_;
    const Logger& log_;
};

}  // namespace morrowlake
