#include "Collectors/WiFi/WiFiCollector.hpp"

#include "Collectors/Framework/Concurrency/TimerLoop.hpp"
#include "Core/Events/WiFiPayload.hpp"

#include <functional>
#include <string>

namespace morrowlake {
namespace {

struct WriteOutcome {
    std::optional<int64_t> id;
    bool failed = false;
};

}  // namespace

WiFiCollector::WiFiCollector(ActorContext context, std::shared_ptr<WiFiProvider> provider,
                             std::shared_ptr<EventStore> store, bool enabled, std::shared_ptr<const Clock> clock)
    : Actor(std::move(context)), provider_(std::move(provider)), store_(std::move(store)), clock_(std::move(clock)),
      enabled_(enabled) {}

asio::awaitable<CollectorStatus> WiFiCollector::status() {
    return onStrand([](Self self) -> asio::awaitable<CollectorStatus> { co_return self->status_; }(shared_from_this()));
}

asio::awaitable<bool> WiFiCollector::isPolling() {
    return onStrand([](Self self) -> asio::awaitable<bool> { co_return self->task_.has_value(); }(shared_from_this()));
}

asio::awaitable<void> WiFiCollector::start() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        if (self->started_) co_return;
        self->started_ = true;
        self->startTimer();
        co_await runPass(self);
    }(shared_from_this()));
}

asio::awaitable<void> WiFiCollector::stop() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        self->started_ = false;
        ++self->generation_;
        self->stopTimer();
        self->eventID_.reset();
        self->status_ = CollectorStatus::makeStopped();
        co_return;
    }(shared_from_this()));
}

asio::awaitable<void> WiFiCollector::setPaused(bool paused) {
    return onStrand([](Self self, bool paused) -> asio::awaitable<void> {
        if (paused == self->paused_) co_return;
        self->paused_ = paused;
        ++self->generation_;
        self->eventID_.reset();
        if (paused) self->stopTimer();
        else self->startTimer();
        co_await runPass(self);
    }(shared_from_this(), paused));
}

asio::awaitable<void> WiFiCollector::setEnabled(bool enabled) {
    return onStrand([](Self self, bool enabled) -> asio::awaitable<void> {
        if (enabled == self->enabled_) co_return;
        self->enabled_ = enabled;
        ++self->generation_;
        self->eventID_.reset();
        if (enabled) self->startTimer();
        else self->stopTimer();
        co_await runPass(self);
    }(shared_from_this(), enabled));
}

asio::awaitable<void> WiFiCollector::pollOnce() {
    return onStrand([](Self self) -> asio::awaitable<void> { co_await runPass(self); }(shared_from_this()));
}

void WiFiCollector::startTimer() {
    if (!started_ || !enabled_ || paused_ || task_) return;
    task_ = TimerLoop<WiFiCollector>::start(
        strand(), *context().timers, weak_from_this(), [] { return WiFiPayload::pollSeconds; },
        [](Self self) { return runPass(std::move(self)); });
}

void WiFiCollector::stopTimer() {
    if (task_) task_->cancel();
    task_.reset();
}

asio::awaitable<void> WiFiCollector::runPass(Self self) {
    // Named, not a temporary: g++ 12 destroys a lambda temporary inside co_await twice.
    std::function<asio::awaitable<void>()> pass = [self] { return poll(self); };
    co_await self->flight_.run(std::move(pass));
}

asio::awaitable<void> WiFiCollector::poll(Self self) {
    if (!self->started_) co_return;
    if (!self->enabled_) {
        self->status_ = CollectorStatus::makeDisabled();
        co_return;
    }
    if (self->paused_) {
        self->status_ = CollectorStatus::makeNotice(pausedText);
        co_return;
    }
    const int64_t generation = self->generation_;
    WiFiReading reading = co_await self->provider_->read();
    if (!self->started_ || !self->enabled_ || self->paused_ || self->generation_ != generation) co_return;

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
    auto write = [store, payload, continuing, at]() -> WriteOutcome {
        try {
            return {store->recordWiFiSample(payload, continuing, at), false};
        } catch (const std::exception&) {
            return {std::nullopt, true};
        }
    };
    WriteOutcome outcome = co_await self->blocking(std::move(write));
    if (self->generation_ != generation) co_return;
    if (outcome.failed) {
        self->eventID_.reset();
        self->status_ = CollectorStatus::makeError(saveFailedText);
        co_return;
    }
    self->eventID_ = outcome.id;
    self->status_ = CollectorStatus::makeRunning();
}

}  // namespace morrowlake
