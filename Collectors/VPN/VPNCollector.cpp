#include "Collectors/VPN/VPNCollector.hpp"

#include "Core/Events/VPNPayload.hpp"

#include <algorithm>
#include <vector>

namespace morrowlake {
VPNCollector::VPNCollector(ActorContext context, std::shared_ptr<VPNProvider> provider,
                           std::shared_ptr<EventStore> store, bool enabled, std::shared_ptr<const Clock> clock)
    : PollingCollector(std::move(context), enabled, VPNPayload::pollSeconds), provider_(std::move(provider)),
      store_(std::move(store)), clock_(std::move(clock)), log_(Log::collectors()) {}

void VPNCollector::forget() { open_.clear(); }

asio::awaitable<void> VPNCollector::poll(Self self, int64_t generation) {
    std::vector<VPNPayload> payloads = co_await self->provider_->tunnels();
    if (!self->isCurrent(generation)) co_return;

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
        auto write = [store, stretch] {
            return store->recordVPN(stretch.payload, stretch.start, stretch.lastSeen, stretch.eventID);
        };
        WriteOutcome outcome = co_await self->tryBlocking(std::move(write));
        if (self->generation_ != generation) co_return;
        if (!outcome) {
            // The failed transaction rolled back and the stretch keeps its row, so the next write
            // continues that row instead of laying a second one over it.
            self->log_.failure("Could not save a VPN stretch: %{private}s", outcome.failure());
            self->status_ = CollectorStatus::makeError(saveFailedText);
            co_return;
        }
        if (auto still = self->open_.find(key); still != self->open_.end()) still->second.eventID = *outcome;
    }
    self->status_ = CollectorStatus::makeRunning();
}

}  // namespace morrowlake
