#pragma once

#include "Collectors/Framework/Collector.hpp"
#include "Collectors/Framework/Concurrency/Actor.hpp"
#include "Collectors/Framework/Concurrency/SingleFlight.hpp"
#include "Collectors/Framework/Concurrency/TaskHandle.hpp"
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
class VPNCollector final : public PausableCollector,
                           public Actor,
                           public std::enable_shared_from_this<VPNCollector> {
public:
    static constexpr double timerTolerance = 6;
    static constexpr const char* pausedText = "Paused";
    static constexpr const char* saveFailedText = "Could not save VPN state";

    VPNCollector(ActorContext context, std::shared_ptr<VPNProvider> provider, std::shared_ptr<EventStore> store,
                 bool enabled, std::shared_ptr<const Clock> clock);

    CollectorKind kind() const override { return CollectorKind::vpn; }
    asio::awaitable<CollectorStatus> status() override;
    asio::awaitable<void> start() override;
    asio::awaitable<void> stop() override;
    asio::awaitable<void> setPaused(bool paused) override;
    asio::awaitable<void> setEnabled(bool enabled);
    // True while the timer task exists.
    asio::awaitable<bool> isPolling();
    asio::awaitable<void> pollOnce();

private:
    using Self = std::shared_ptr<VPNCollector>;
    struct Stretch {
        VPNPayload payload;
        int64_t start = 0;
        int64_t lastSeen = 0;
        std::optional<int64_t> eventID;
    };

    static asio::awaitable<void> runPass(Self self);
    static asio::awaitable<void> poll(Self self);
    void startTimer();
    void stopTimer();
    // Forgets the open stretches and invalidates a pass in flight.
    void invalidate();

    std::shared_ptr<VPNProvider> provider_;
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<const Clock> clock_;
    CollectorStatus status_ = CollectorStatus::makeStopped();
    bool enabled_;
    bool paused_ = false;
    bool started_ = false;
    SingleFlight flight_;
    int64_t generation_ = 0;
    std::map<std::string, Stretch> open_;
    std::optional<TaskHandle> task_;
    const Logger& log_;
};

}  // namespace morrowlake
