#include "Collectors/Devices/DeviceUsageCollector.hpp"

#include "Core/Events/DeviceUsagePayload.hpp"

#include <algorithm>
#include <set>

namespace morrowlake {
DeviceUsageCollector::DeviceUsageCollector(ActorContext context, std::shared_ptr<DeviceUsageProvider> provider,
                                           std::shared_ptr<EventStore> store, bool enabled, int64_t minimumSeconds,
                                           std::shared_ptr<const Clock> clock)
    : PollingCollector(std::move(context), enabled, DeviceUsagePayload::pollSeconds), provider_(std::move(provider)),
      store_(std::move(store)), clock_(std::move(clock)), minimumSeconds_(std::max<int64_t>(minimumSeconds, 0)),
      log_(Log::collectors()) {}

std::pair<std::optional<DeviceApp>, DeviceUsagePayload::Attribution> DeviceUsageCollector::attributeCamera(
    const std::vector<DeviceApp>& microphone, const std::optional<DeviceApp>& frontmost) {
    std::vector<DeviceApp> distinct;
    for (const auto& app : microphone)
        if (std::find(distinct.begin(), distinct.end(), app) == distinct.end()) distinct.push_back(app);
    if (distinct.size() == 1) return {distinct.front(), DeviceUsagePayload::Attribution::microphone};
    if (frontmost) return {frontmost, DeviceUsagePayload::Attribution::frontmost};
    return {std::nullopt, DeviceUsagePayload::Attribution::unknown};
}

asio::awaitable<void> DeviceUsageCollector::setMinimumSeconds(int64_t seconds) {
    return onStrand([](Self self, int64_t seconds) -> asio::awaitable<void> {
        self->minimumSeconds_ = std::max<int64_t>(seconds, 0);
        co_return;
    }(shared_from_this(), seconds));
}

void DeviceUsageCollector::forget() { open_.clear(); }

asio::awaitable<void> DeviceUsageCollector::poll(Self self, int64_t generation) {
    DeviceUsageReading reading = co_await self->provider_->read();
    if (!self->isCurrent(generation)) co_return;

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
        auto write = [store, payload, bundleID, use] {
            return store->recordDeviceUsage(payload, bundleID, use.start, use.lastSeen, use.eventID);
        };
        WriteOutcome outcome = co_await self->tryBlocking(std::move(write));
        if (self->generation_ != generation) co_return;
        if (!outcome) {
            // The failed transaction rolled back and the stretch keeps its row (and, unwritten,
            // its camera credit undecided), so the next write continues instead of overlapping.
            self->log_.failure("Could not save microphone or camera use: %{private}s", outcome.failure());
            self->status_ = CollectorStatus::makeError(saveFailedText);
            co_return;
        }
        if (auto still = self->open_.find(key); still != self->open_.end()) {
            use.eventID = *outcome;
            use.lastSeen = still->second.lastSeen;
            still->second = use;
        }
    }
    self->status_ = reading.unavailable ? CollectorStatus::makeNotice(*reading.unavailable)
                                        : CollectorStatus::makeRunning();
}

}  // namespace morrowlake
