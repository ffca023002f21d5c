#include "Core/Events/VPNHistory.hpp"

#include "Core/Events/StretchEnd.hpp"

namespace morrowlake {

std::vector<VPNHistory::Interval> VPNHistory::intervals(const std::vector<Event>& events) {
    std::vector<Interval> out;
    for (const Event& event : events) {
        if (event.kind != EventKind::vpn) continue;
        std::optional<VPNPayload> vpn = event.decodePayload<VPNPayload>();
        if (!vpn) continue;
        out.push_back(Interval{event.id.value_or(0), *vpn, event.ts, StretchEnd::of(event)});
    }
    StretchEnd::sortByStart(out);
    return out;
}

}  // namespace morrowlake
