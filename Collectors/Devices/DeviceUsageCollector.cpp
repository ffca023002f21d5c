#include "Collectors/Devices/DeviceUsageCollector.hpp"

#include "Collectors/Framework/Concurrency/TimerLoop.hpp"
#include "Core/Events/DeviceUsageKey.hpp"

#include <algorithm>
#include <functional>
#include <set>

namespace morrowlake {
namespace {

struct WriteOutcome {
    std::optional<int64_t> id;
    std::optional<std::string> failure;
};

// Log calls stay out of coroutine bodies: g++ 12 cannot build their argument lists there.
void logWriteFailure(const Logger& log, const std::string& description) {
    log.error("Could not save microphone or camera use: %{private}s", {description});
}

}  // namespace

DeviceUsageCollector::DeviceUsageCollector(ActorContext context, std::shared_ptr<DeviceUsageProvider> provider,
                                           std::shared_ptr<EventStore> store, bool enabled, int64_t minimumSeconds,
                                           std::shared_ptr<const Clock> clock)
    : Actor(std::move(context)), provider_(std::move(provider)), store_(std::move(store)), clock_(std::move(clock)),
      enabled_(enabled), minimumSeconds_(std::max<int64_t>(minimumSeconds, 0)), log_(Log::collectors()) {}

std::pair<std::optional<DeviceApp>, DeviceUsagePayload::Attribution> DeviceUsageCollector::attributeCamera(
    const std::vector<DeviceApp>& microphone, const std::optional<DeviceApp>& frontmost) {
    std::vector<DeviceApp> distinct;
    for (const auto& app : microphone)
        if (std::find(distinct.begin(), distinct.end(), app) == distinct.end()) distinct.push_back(app);
    if (distinct.size() == 1) return {distinct.front(), DeviceUsagePayload::Attribution::microphone};
    if (frontmost) return {frontmost, DeviceUsagePayload::Attribution::frontmost};
    return {std::nullopt, DeviceUsagePayload::Attribution::unknown};
}

asio::awaitable<CollectorStatus> DeviceUsageCollector::status() {
    return onStrand([](Self self) -> asio::awaitable<CollectorStatus> { co_return self->status_; }(shared_from_this()));
}

asio::awaitable<bool> DeviceUsageCollector::isPolling() {
    return onStrand([](Self self) -> asio::awaitable<bool> { co_return self->task_.has_value(); }(shared_from_this()));
}

asio::awaitable<void> DeviceUsageCollector::start() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        if (self->started_) co_return;
        self->started_ = true;
        self->startTimer();
        co_await runPass(self);
    }(shared_from_this()));
}

asio::awaitable<void> DeviceUsageCollector::stop() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        self->started_ = false;
        self->invalidate();
        self->stopTimer();
        self->status_ = CollectorStatus::makeStopped();
        co_return;
    }(shared_from_this()));
}

asio::awaitable<void> DeviceUsageCollector::setPaused(bool paused) {
    return onStrand([](Self self, bool paused) -> asio::awaitable<void> {
        if (paused == self->paused_) co_return;
        self->paused_ = paused;
        self->invalidate();
        if (paused) self->stopTimer();
        else self->startTimer();
        co_await runPass(self);
    }(shared_from_this(), paused));
}

asio::awaitable<void> DeviceUsageCollector::setEnabled(bool enabled) {
    return onStrand([](Self self, bool enabled) -> asio::awaitable<void> {
        if (enabled == self->enabled_) co_return;
        self->enabled_ = enabled;
        self->invalidate();
        if (enabled) self->startTimer();
        else self->stopTimer();
        co_await runPass(self);
    }(shared_from_this(), enabled));
}

asio::awaitable<void> DeviceUsageCollector::setMinimumSeconds(int64_t seconds) {
    return onStrand([](Self self, int64_t seconds) -> asio::awaitable<void> {
        self->minimumSeconds_ = std::max<int64_t>(seconds, 0);
        co_return;
    }(shared_from_this(), seconds));
}

asio::awaitable<void> DeviceUsageCollector::pollOnce() {
    return onStrand([](Self self) -> asio::awaitable<void> { co_await runPass(self); }(shared_from_this()));
}

void DeviceUsageCollector::invalidate() {
    ++generation_;
    open_.clear();
}

void DeviceUsageCollector::startTimer() {
    if (!started_ || !enabled_ || paused_ || task_) return;
    task_ = TimerLoop<DeviceUsageCollector>::start(
        strand(), *context().timers, weak_from_this(), [] { return DeviceUsagePayload::pollSeconds; },
        [](Self self) { return runPass(std::move(self)); });
}

void DeviceUsageCollector::stopTimer() {
    if (task_) task_->cancel();
    task_.reset();
}

asio::awaitable<void> DeviceUsageCollector::runPass(Self self) {
    // Named, not a temporary: g++ 12 destroys a lambda temporary inside co_await twice.
    std::function<asio::awaitable<void>()> pass = [self] { return poll(self); };
    co_await self->flight_.run(std::move(pass));
}

asio::awaitable<void> DeviceUsageCollector::poll(Self self) {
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
    DeviceUsageReading reading = co_await self->provider_->read();
    if (!self->started_ || !self->enabled_ || self->paused_ || self->generation_ != generation) co_return;

    const int64_t now = unixSeconds(self->clock_->now());
    auto continues = [now](const OpenUse& use) {
        return now >= use.lastSeen && now - use.lastSeen <= DeviceUsagePayload::graceSeconds;
    };
    std::set<std::string> seen;
    for (const DeviceApp& app : reading.microphone) {
        std::string key = DeviceUsageKey::make(CaptureDevice::microphone, app.bundleID);
        auto found = self->open_.find(key);
        if (found != self->open_.end() && continues(found->second)) {
            found->second.lastSeen = now;
        } else {
            self->open_[key] = OpenUse{CaptureDevice::microphone, app, DeviceUsagePayload::Attribution::reported,
                                       std::nullopt, now, now, std::nullopt};
        }
        seen.insert(key);
    }
    if (reading.cameraInUse) {
        auto found = self->open_.find(cameraKey);
        if (found != self->open_.end() && continues(found->second)) {
            found->second.lastSeen = now;
        } else {
            self->open_[cameraKey] = OpenUse{CaptureDevice::camera, std::nullopt, DeviceUsagePayload::Attribution::unknown,
                                             reading.frontmost, now, now, std::nullopt};
        }
        seen.insert(cameraKey);
    }
    std::erase_if(self->open_, [&](const auto& item) {
        return !seen.count(item.first) && now - item.second.lastSeen > DeviceUsagePayload::graceSeconds;
    });

    for (const std::string& key : seen) {  // ascending: the camera, then the microphone apps by id
        auto found = self->open_.find(key);
        if (found == self->open_.end()) continue;
        OpenUse use = found->second;
        if (!use.eventID && use.lastSeen - use.start < self->minimumSeconds_) continue;
        // Only an unwritten camera stretch is credited: a row credited to nobody keeps that credit,
        // or its next write would move to another key and lay a second row over the first.
        if (use.device == CaptureDevice::camera && !use.app && !use.eventID) {
            auto [app, attribution] = attributeCamera(reading.microphone, use.frontmostAtStart);
            use.app = app;
            use.attribution = attribution;
        }
        DeviceUsagePayload payload(use.device, use.app ? use.app->name : DeviceUsagePayload::unknownApp,
                                   use.attribution);
        std::string bundleID = use.app ? use.app->bundleID : std::string();
        auto store = self->store_;
        auto write = [store, payload, bundleID, use]() -> WriteOutcome {
            try {
                return {store->recordDeviceUsage(payload, bundleID, use.start, use.lastSeen, use.eventID), {}};
            } catch (const std::exception& error) {
                return {std::nullopt, std::string(error.what())};
            }
        };
        WriteOutcome outcome = co_await self->blocking(std::move(write));
        if (self->generation_ != generation) co_return;
        if (outcome.failure) {
            // The failed transaction rolled back and the stretch keeps its row (and, unwritten,
            // its camera credit undecided), so the next write continues instead of overlapping.
            logWriteFailure(self->log_, *outcome.failure);
            self->status_ = CollectorStatus::makeError(saveFailedText);
            co_return;
        }
        if (auto still = self->open_.find(key); still != self->open_.end()) {
            use.eventID = outcome.id;
            use.lastSeen = still->second.lastSeen;
            still->second = use;
        }
    }
    self->status_ = reading.unavailable ? CollectorStatus::makeNotice(*reading.unavailable)
                                        : CollectorStatus::makeRunning();
}

}  // namespace morrowlake
