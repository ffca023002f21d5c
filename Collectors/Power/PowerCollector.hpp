#pragma once

#include "Collectors/Framework/PollingCollector.hpp"
#include "Collectors/Framework/SessionPresenceProvider.hpp"
#include "Collectors/Power/PowerProvider.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/PowerPayload.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace morrowlake {

// Records which apps keep the screen on in front of an idle user and which keep the machine awake
// while the user is away: every 30 s it reads presence and, when the user is away, the power
// locks; each stretch is written once it lasts its minimum (60 s screen on, 300 s kept awake) and
// then extended in place. Gaps of up to 75 s continue a stretch.
class PowerCollector final : public PollingCollector<PowerCollector> {
public:
    static constexpr double timerTolerance = 3;
    static constexpr const char* pausedText = "Paused";
    static constexpr const char* saveFailedText = "Could not save power state";

    PowerCollector(ActorContext context, std::shared_ptr<PowerProvider> provider,
                   std::shared_ptr<SessionPresenceProvider> presence, std::shared_ptr<EventStore> store, bool enabled,
                   std::shared_ptr<const Clock> clock);

    CollectorKind kind() const override { return CollectorKind::power; }
    // status, start, stop, setPaused, setEnabled, isPolling and pollOnce: PollingCollector.

private:
    friend class PollingCollector<PowerCollector>;
    struct Stretch {
        PowerPayload payload;
        std::optional<std::string> bundleID;
        int64_t start = 0;
        int64_t lastSeen = 0;
        std::optional<int64_t> eventID;
        int64_t minimum = 0;
    };
    struct Sighting {
        PowerPayload payload;
        std::optional<std::string> bundleID;
        int64_t since = 0;
        int64_t minimum = 0;
    };

    static asio::awaitable<void> poll(Self self, int64_t generation);
    std::map<std::string, Sighting> sightings(const SessionPresence& presence,
                                              const std::vector<PowerAssertion>& assertions,
                                              const std::optional<DeviceApp>& frontmost, int64_t now) const;
    // Forgets the open and lapsed stretches.
    void forget();
    // Stretches begin no earlier than the moment watching (re)starts.
    void beginWatching();

    std::shared_ptr<PowerProvider> provider_;
    std::shared_ptr<SessionPresenceProvider> presence_;
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<const Clock> clock_;
    int64_t watchingSince_ = 0;
    std::map<std::string, Stretch> open_;
    std::map<std::string, int64_t> lapsed_;  // last sighting of each key's stretch that ran out
    const Logger& log_;
};

}  // namespace morrowlake
