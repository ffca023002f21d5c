#include "Core/Events/PowerHistory.hpp"

#include "Core/Events/StretchEnd.hpp"

namespace morrowlake {

std::vector<PowerHistory::Interval> PowerHistory::intervals(const std::vector<Event>& events) {
    std::vector<Interval> out;
    for (const Event& event : events) {
        if (event.kind != EventKind::power) continue;
        std::optional<PowerPayload> power = event.decodePayload<PowerPayload>();
        if (!power) continue;
        std::string bundleID = power->isCurrent() && event.source != "unknown" ? event.source : std::string();
        out.push_back(Interval{event.id.value_or(0), *power, std::move(bundleID), event.ts, StretchEnd::of(event)});
    }
    StretchEnd::sortByStart(out);
    return out;
}

}  // namespace morrowlake
