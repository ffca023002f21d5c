#include "Collectors/Power/PowerRules.hpp"

#include "Core/Events/PowerPayload.hpp"

#include <algorithm>

namespace morrowlake {

std::optional<PowerRules::Held> PowerRules::heldByFront(const std::vector<PowerAssertion>& assertions,
                                                        const SessionPresence& presence,
                                                        const std::optional<DeviceApp>& frontmost, int64_t now) {
    if (!presence.isIdleOnly() || !frontmost || !presence.lastEnd) return std::nullopt;
    const int64_t lastInput = unixSeconds(*presence.lastEnd);
    if (now < lastInput) return std::nullopt;
    bool any = false;
    std::optional<int64_t> earliest;
    for (const auto& assertion : assertions) {
        if (assertion.effect != PowerAssertion::Effect::screen || assertion.delegated || !assertion.app ||
            assertion.app->bundleID != frontmost->bundleID)
            continue;
        any = true;
        if (assertion.started && (!earliest || *assertion.started < *earliest)) earliest = assertion.started;
    }
    if (!any) return std::nullopt;
    return Held{*frontmost, lastInput, earliest.value_or(lastInput)};
}

std::optional<PowerRules::ScreenOn> PowerRules::screenOn(const std::vector<PowerAssertion>& assertions,
                                                         const SessionPresence& presence,
                                                         const std::optional<DeviceApp>& frontmost, int64_t now) {
    auto held = heldByFront(assertions, presence, frontmost, now);
    if (!held || now - held->lastInput > PowerPayload::screenOnCeilingSeconds) return std::nullopt;
    return ScreenOn{held->app, std::min(std::max(held->lastInput, held->taken), now)};
}

std::optional<PowerRules::ScreenOnEnded> PowerRules::screenOnEnded(const std::vector<PowerAssertion>& assertions,
                                                                   const SessionPresence& presence,
                                                                   const std::optional<DeviceApp>& frontmost,
                                                                   int64_t now) {
    auto held = heldByFront(assertions, presence, frontmost, now);
    if (!held || now - held->lastInput <= PowerPayload::screenOnCeilingSeconds) return std::nullopt;
    return ScreenOnEnded{held->app, held->lastInput + PowerPayload::screenOnCeilingSeconds};
}

std::unordered_map<DeviceApp, int64_t> PowerRules::keptAwake(const std::vector<PowerAssertion>& assertions,
                                                             const SessionPresence& presence, int64_t floor,
                                                             int64_t now, const std::optional<DeviceApp>& excluding,
                                                             const std::optional<ScreenOnEnded>& notBefore) {
    std::unordered_map<DeviceApp, int64_t> result;
    if (!presence.isAway()) return result;
    std::optional<int64_t> left;
    if (presence.lastEnd) left = unixSeconds(*presence.lastEnd);
    for (const auto& assertion : assertions) {
        if (!assertion.app || !assertion.started) continue;
        if (excluding && excluding->bundleID == assertion.app->bundleID) continue;
        const int64_t started = *assertion.started;
        if (started < floor || started > now) continue;
        int64_t since = left ? std::max(*left, started) : started;
        if (notBefore && notBefore->app.bundleID == assertion.app->bundleID) since = std::max(since, notBefore->at);
        auto [found, inserted] = result.emplace(*assertion.app, since);
        if (!inserted) found->second = std::min(found->second, since);
    }
    return result;
}

}  // namespace morrowlake
