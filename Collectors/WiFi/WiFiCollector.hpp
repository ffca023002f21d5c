#pragma once

#include "Collectors/Framework/Collector.hpp"
#include "Collectors/Framework/Concurrency/Actor.hpp"
#include "Collectors/Framework/Concurrency/SingleFlight.hpp"
#include "Collectors/Framework/Concurrency/TaskHandle.hpp"
#include "Collectors/WiFi/WiFiProvider.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/Clock.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace morrowlake {

// Records the Wi-Fi network: every 30 s it hands the provider's observation to the event store,
// continuing the row it extended last, so an unchanged network grows one row. It records
// whether or not the user is present.
class WiFiCollector final : public PausableCollector,
                            public Actor,
                            public std::enable_shared_from_this<WiFiCollector> {
public:
    static constexpr double timerTolerance = 3;
    static constexpr const char* pausedText = "Paused";
    static constexpr const char* permissionText = "Location Services";
    static constexpr const char* noInterfaceText = "No Wi-Fi interface";
    static constexpr const char* saveFailedText = "Could not save Wi-Fi observation";

    WiFiCollector(ActorContext context, std::shared_ptr<WiFiProvider> provider, std::shared_ptr<EventStore> store,
                  bool enabled, std::shared_ptr<const Clock> clock);

    CollectorKind kind() const override { return CollectorKind::wifi; }
    asio::awaitable<CollectorStatus> status() override;
    asio::awaitable<void> start() override;
    asio::awaitable<void> stop() override;
    asio::awaitable<void> setPaused(bool paused) override;
    asio::awaitable<void> setEnabled(bool enabled);
    asio::awaitable<void> pollOnce();
    asio::awaitable<bool> isPolling();

private:
    using Self = std::shared_ptr<WiFiCollector>;

    static asio::awaitable<void> runPass(Self self);
    static asio::awaitable<void> poll(Self self);
    void startTimer();
    void stopTimer();

    std::shared_ptr<WiFiProvider> provider_;
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<const Clock> clock_;
    CollectorStatus status_ = CollectorStatus::makeStopped();
    bool enabled_;
    bool paused_ = false;
    bool started_ = false;
    SingleFlight flight_;
    int64_t generation_ = 0;
    std::optional<int64_t> eventID_;
    std::optional<TaskHandle> task_;
};

}  // namespace morrowlake
