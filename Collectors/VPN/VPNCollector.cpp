#include "Collectors/VPN/VPNCollector.hpp"

#include "Collectors/Framework/Concurrency/TimerLoop.hpp"
#include "Core/Events/VPNKey.hpp"

#include <algorithm>
#include <functional>
#include <vector>

namespace morrowlake {
namespace {

struct WriteOutcome {
    std::optional<int64_t> id;
    std::optional<std::string> failure;
};

// Log calls stay out of coroutine bodies: g++ 12 cannot build their argument lists there.
void logWriteFailure(const Logger& log, const std::string& description) {
    log.error("Could not save a VPN stretch: %{private}s", {description});
}

}  // namespace

VPNCollector::VPNCollector(ActorContext context, std::shared_ptr<VPNProvider> provider,
                           std::shared_ptr<EventStore> store, bool enabled, std::shared_ptr<const Clock> clock)
    : Actor(std::move(context)), provider_(std::move(provider)), store_(std::move(store)), clock_(std::move(clock)),
      enabled_(enabled), log_(Log::collectors()) {}

asio::awaitable<CollectorStatus> VPNCollector::status() {
    return onStrand([](Self self) -> asio::awaitable<CollectorStatus> { co_return self->status_; }(shared_from_this()));
}

asio::awaitable<bool> VPNCollector::isPolling() {
    return onStrand([](Self self) -> asio::awaitable<bool> { co_return self->task_.has_value(); }(shared_from_this()));
}

asio::awaitable<void> VPNCollector::start() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        if (self->started_) co_return;
        self->started_ = true;
        self->startTimer();
        co_await runPass(self);
    }(shared_from_this()));
}

asio::awaitable<void> VPNCollector::stop() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        self->started_ = false;
        self->invalidate();
        self->stopTimer();
        self->status_ = CollectorStatus::makeStopped();
        co_return;
    }(shared_from_this()));
}

asio::awaitable<void> VPNCollector::setPaused(bool paused) {
    return onStrand([](Self self, bool paused) -> asio::awaitable<void> {
        if (paused == self->paused_) co_return;
        self->paused_ = paused;
        self->invalidate();
        if (paused) self->stopTimer();
        else self->startTimer();
        co_await runPass(self);
    }(shared_from_this(), paused));
}

asio::awaitable<void> VPNCollector::setEnabled(bool enabled) {
    return onStrand([](Self self, bool enabled) -> asio::awaitable<void> {
        if (enabled == self->enabled_) co_return;
        self->enabled_ = enabled;
        self->invalidate();
        if (enabled) self->startTimer();
        else self->stopTimer();
        co_await runPass(self);
    }(shared_from_this(), enabled));
}

asio::awaitable<void> VPNCollector::pollOnce() {
    return onStrand([](Self self) -> asio::awaitable<void> { co_await runPass(self); }(shared_from_this()));
}

void VPNCollector::invalidate() {
    ++generation_;
    open_.clear();
}

void VPNCollector::startTimer() {
    if (!started_ || !enabled_ || paused_ || task_) return;
    task_ = TimerLoop<VPNCollector>::start(
        strand(), *context().timers, weak_from_this(), [] { return VPNPayload::pollSeconds; },
        [](Self self) { return runPass(std::move(self)); });
}

void VPNCollector::stopTimer() {
    if (task_) task_->cancel();
    task_.reset();
}

asio::awaitable<void> VPNCollector::runPass(Self self) {
    // Named, not a temporary: g++ 12 destroys a lambda temporary inside co_await twice.
    std::function<asio::awaitable<void>()> pass = [self] { return poll(self); };
    co_await self->flight_.run(std::move(pass));
}

asio::awaitable<void> VPNCollector::poll(Self self) {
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
    std::vector<VPNPayload> payloads = co_await self->provider_->tunnels();
    if (!self->started_ || !self->enabled_ || self->paused_ || self->generation_ != generation) co_return;

    const int64_t now = unixSeconds(self->clock_->now());
    std::vector<std::string> seen;
    for (const auto& payload : payloads) {
        std::string key = VPNKey::make(payload);
        auto found = self->open_.find(key);
        if (found != self->open_.end() && now >= found->second.lastSeen &&
            now - found->second.lastSeen <= VPNPayload::graceSeconds) {
            found->second.lastSeen = now;
        } else {
            // An expired stretch, or one last seen in the future after a clock change, starts anew.
            self->open_[key] = Stretch{payload, now, now, std::nullopt};
        }
        if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
    }
    std::erase_if(self->open_, [&](const auto& item) {
        bool wasSeen = std::find(seen.begin(), seen.end(), item.first) != seen.end();
        return !wasSeen && !(now - item.second.lastSeen <= VPNPayload::graceSeconds);
    });

    std::sort(seen.begin(), seen.end());
    for (const std::string& key : seen) {
        auto found = self->open_.find(key);
        if (found == self->open_.end()) continue;
        Stretch stretch = found->second;
        auto store = self->store_;
        auto write = [store, stretch]() -> WriteOutcome {
            try {
                return {store->recordVPN(stretch.payload, stretch.start, stretch.lastSeen, stretch.eventID), {}};
            } catch (const std::exception& error) {
                return {std::nullopt, std::string(error.what())};
            }
        };
        WriteOutcome outcome = co_await self->blocking(std::move(write));
        if (self->generation_ != generation) co_return;
        if (outcome.failure) {
            // The failed transaction rolled back and the stretch keeps its row, so the next write
            // continues that row instead of laying a second one over it.
            logWriteFailure(self->log_, *outcome.failure);
            self->status_ = CollectorStatus::makeError(saveFailedText);
            co_return;
        }
        if (auto still = self->open_.find(key); still != self->open_.end()) still->second.eventID = outcome.id;
    }
    self->status_ = CollectorStatus::makeRunning();
}

}  // namespace morrowlake
