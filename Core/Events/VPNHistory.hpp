#pragma once

#include <cstdint>
#include <vector>

#include "Core/Events/Event.hpp"
#include "Core/Events/StretchHistory.hpp"
#include "Core/Events/VPNPayload.hpp"

namespace morrowlake {

// VPN rows read back as intervals.
struct VPNHistory {
    struct Interval {
        int64_t id = 0;
        VPNPayload vpn;
        int64_t start = 0;
        int64_t end = 0;

        int64_t seconds() const { return StretchHistory::seconds(start, end); }

        friend bool operator==(const Interval&, const Interval&) = default;
    };

    // vpn rows with a readable payload, by start then id; others are skipped.
    static std::vector<Interval> intervals(const std::vector<Event>& events) {
        return StretchHistory::intervals<VPNPayload>(events, EventKind::vpn,
                                                     [](const Event& event, VPNPayload vpn, int64_t end) {
                                                         return Interval{event.id.value_or(0), std::move(vpn),
                                                                         event.ts, end};
                                                     });
    }
};

}  // namespace morrowlake
