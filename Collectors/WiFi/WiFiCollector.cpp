#include "Collectors/WiFi/WiFiCollector.hpp"

#include "Core/Events/WiFiPayload.hpp"
#include "Core/Foundation/Log.hpp"

#include <string>

namespace morrowlake {

WiFiCollector::WiFiCollector(ActorContext context, std::shared_ptr<WiFiProvider> provider,
                             std::shared_ptr<EventStore> store, bool enabled, std::shared_ptr<const Clock> clock)
    : PollingCollector(std::move(context), enabled, WiFiPayload::pollSeconds), provider_(std::move(provider)),
      store_(std::move(store)), clock_(std::move(clock)) {}

void WiFiCollector::forget() { eventID_.reset(); }

asio::awaitable<void> WiFiCollector::poll(Self self, int64_t generation) {
    WiFiReading reading = co_await self->provider_->read();
    if (!self->isCurrent(generation)) co_return;

    switch (reading.value) {
    case WiFiReading::needsLocationPermission:
        self->eventID_.reset();
        self->status_ = CollectorStatus::makeMissingPermission(permissionText);
        co_return;
    case WiFiReading::noInterface:
        self->eventID_.reset();
        self->status_ = CollectorStatus::makeNotice(noInterfaceText);
        co_return;
    case WiFiReading::unavailable:
        self->eventID_.reset();
        self->status_ = CollectorStatus::makeNotice(reading.reason);
        co_return;
    case WiFiReading::sample:
        break;
    }
    auto store = self->store_;
    auto payload = reading.payload;
    auto continuing = self->eventID_;
    Instant at = self->clock_->now();
    auto write = [store, payload, continuing, at] { return store->recordWiFiSample(payload, continuing, at); };
    WriteOutcome outcome = co_await self->tryBlocking(std::move(write));
    if (self->generation_ != generation) co_return;
    if (!outcome) {
        self->eventID_.reset();
        self->status_ = CollectorStatus::makeError(saveFailedText);
        Log::collectors().failure("Could not save a Wi-Fi sample", outcome.failure());
        co_return;
    }
    self->eventID_ = *outcome;
    self->status_ = CollectorStatus::makeRunning();
}

}  // namespace morrowlake
