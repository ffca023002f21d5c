#include "Collectors/Power/PowerCollector.hpp"

#include "Collectors/Power/PowerRules.hpp"
#include "Core/Events/PowerPayload.hpp"

#include <algorithm>
#include <vector>

namespace morrowlake {
PowerCollector::PowerCollector(ActorContext context, std::shared_ptr<PowerProvider> provider,
                               std::shared_ptr<SessionPresenceProvider> presence, std::shared_ptr<EventStore> store,
                               bool enabled, std::shared_ptr<const Clock> clock)
    : PollingCollector(std::move(context), enabled, PowerPayload::pollSeconds), provider_(std::move(provider)),
      presence_(std::move(presence)), store_(std::move(store)), clock_(std::move(clock)), log_(Log::collectors()) {}

void PowerCollector::forget() {
    open_.clear();
    lapsed_.clear();
}

void PowerCollector::beginWatching() { watchingSince_ = unixSeconds(clock_->now()); }

std::map<std::string, PowerCollector::Sighting> PowerCollector::sightings(const SessionPresence& presence,
                                                                          const std::vector<PowerAssertion>& assertions,
                                                                          const std::optional<DeviceApp>& frontmost,
                                                                          int64_t now) const {
    using State = PowerPayload::State;
    std::map<std::string, Sighting> result;
    auto screen = PowerRules::screenOn(assertions, presence, frontmost, now);
    if (screen) {
        result[PowerKey::make(State::screenOn, screen->app.bundleID)] =
            Sighting{PowerPayload(State::screenOn, screen->app.name), screen->app.bundleID, screen->since,
                     PowerPayload::screenOnMinimumSeconds};
    }
    const int64_t floor = presence.lastStart ? unixSeconds(*presence.lastStart) : watchingSince_;
    std::optional<PowerRules::ScreenOnEnded> notBefore;
    if (!screen) notBefore = PowerRules::screenOnEnded(assertions, presence, frontmost, now);
    std::optional<DeviceApp> excluding;
    if (screen) excluding = screen->app;
    for (const auto& [app, since] : PowerRules::keptAwake(assertions, presence, floor, now, excluding, notBefore)) {
        std::string key = PowerKey::make(State::keptAwake, app.bundleID);
        auto found = result.find(key);
        // Two names of one identifier: one sighting, the earlier start.
        if (found != result.end() && found->second.since <= since) continue;
        result[key] = Sighting{PowerPayload(State::keptAwake, app.name), app.bundleID, since,
                               PowerPayload::keptAwakeMinimumSeconds};
    }
    return result;
}

asio::awaitable<void> PowerCollector::poll(Self self, int64_t generation) {
    SessionPresence presence = co_await self->presence_->presence();
    std::vector<PowerAssertion> assertions;
    std::optional<DeviceApp> frontmost;
    std::optional<std::string> unavailable;
    if (presence.isAway()) {
        assertions = co_await self->provider_->assertions();
        unavailable = self->provider_->unavailableReason();
        if (presence.isIdleOnly()) frontmost = co_await self->provider_->frontmostApp();
    }
    if (!self->isCurrent(generation)) co_return;

    const int64_t now = unixSeconds(self->clock_->now());
    auto sighted = self->sightings(presence, assertions, frontmost, now);
    for (const auto& [key, sighting] : sighted) {
        auto found = self->open_.find(key);
        if (found != self->open_.end() && now >= found->second.lastSeen &&
            now - found->second.lastSeen <= PowerPayload::graceSeconds) {
            found->second.lastSeen = now;
        } else {
            int64_t start = std::max(self->watchingSince_, sighting.since);
            // A stretch that lapsed (a sleep, missed passes) already holds the time up to its last
            // sighting; the new one begins there rather than at the same last input again.
            if (found != self->open_.end()) self->lapsed_[key] = found->second.lastSeen;
            if (auto lapsed = self->lapsed_.find(key); lapsed != self->lapsed_.end())
                start = std::max(start, lapsed->second);
            start = std::min(start, now);
            self->open_[key] = Stretch{sighting.payload, sighting.bundleID, start, now, std::nullopt, sighting.minimum};
        }
    }
    std::erase_if(self->open_, [&](const auto& item) {
        bool lapses = !sighted.count(item.first) && now - item.second.lastSeen > PowerPayload::graceSeconds;
        if (lapses) self->lapsed_[item.first] = item.second.lastSeen;
        return lapses;
    });

    for (const auto& [key, sighting] : sighted) {  // ascending: kept awake, then screen on
        auto found = self->open_.find(key);
        if (found == self->open_.end()) continue;
        Stretch stretch = found->second;
        if (!stretch.eventID && stretch.lastSeen - stretch.start < stretch.minimum) continue;
        auto store = self->store_;
        auto write = [store, stretch] {
            return store->recordPower(stretch.payload, stretch.bundleID, stretch.start, stretch.lastSeen,
                                      stretch.eventID);
        };
        WriteOutcome outcome = co_await self->tryBlocking(std::move(write));
        if (self->generation_ != generation) co_return;
        if (!outcome) {
            // The failed transaction rolled back and the stretch keeps its row, so the next write
            // continues that row instead of laying a second one over it.
            self->log_.failure("Could not save a power stretch: %{private}s", outcome.failure());
            self->status_ = CollectorStatus::makeError(saveFailedText);
            co_return;
        }
        if (auto still = self->open_.find(key); still != self->open_.end()) still->second.eventID = *outcome;
    }
    self->status_ = unavailable ? CollectorStatus::makeNotice(*unavailable) : CollectorStatus::makeRunning();
}

}  // namespace morrowlake
