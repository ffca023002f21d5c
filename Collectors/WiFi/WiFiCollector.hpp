#pragma once

#include "Collectors/Framework/PollingCollector.hpp"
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
class WiFiCollector final : public PollingCollector<WiFiCollector> {
public:
    static constexpr double timerTolerance = 3;
    static constexpr const char* pausedText = "Paused";
    static constexpr const char* permissionText = "Location Services";
    static constexpr const char* noInterfaceText = "No Wi-Fi interface";
    static constexpr const char* saveFailedText = "Could not save Wi-Fi observation";

    WiFiCollector(ActorContext context, std::shared_ptr<WiFiProvider> provider, std::shared_ptr<EventStore> store,
                  bool enabled, std::shared_ptr<const Clock> clock);

    CollectorKind kind() const override { return CollectorKind::wifi; }
    // status, start, stop, setPaused, setEnabled, isPolling and pollOnce: PollingCollector.

private:
    friend class PollingCollector<WiFiCollector>;

    static asio::awaitable<void> poll(Self self, int64_t generation);
    // Forgets the row the next sample would continue.
    void forget();

    std::shared_ptr<WiFiProvider> provider_;
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<const Clock> clock_;
    std::optional<int64_t> eventID_;
};

}  // namespace morrowlake
