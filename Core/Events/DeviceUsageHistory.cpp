#include "Core/Events/DeviceUsageHistory.hpp"

#include <algorithm>

#include "Core/Events/StretchEnd.hpp"

namespace morrowlake {

std::vector<DeviceUsageHistory::Interval> DeviceUsageHistory::intervals(const std::vector<Event>& events) {
    std::vector<Interval> out;
    for (const Event& event : events) {
        if (event.kind != EventKind::device) continue;
        std::optional<DeviceUsagePayload> usage = event.decodePayload<DeviceUsagePayload>();
        if (!usage) continue;
        out.push_back(Interval{event.id.value_or(0), *usage,
                               event.source == DeviceUsagePayload::unknownSource ? std::string() : event.source,
                               event.ts, StretchEnd::of(event)});
    }
    StretchEnd::sortByStart(out);
    return out;
}

}  // namespace morrowlake
