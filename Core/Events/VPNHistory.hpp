#pragma once

#include <cstdint>
#include <vector>

#include "Core/Events/Event.hpp"
#include "Core/Events/VPNPayload.hpp"

namespace morrowlake {

// VPN rows read back as intervals.
struct VPNHistory {
    struct Interval {
        int64_t id = 0;
        VPNPayload vpn;
        int64_t start = 0;
        int64_t end = 0;

        int64_t seconds() const { return end > start ? end - start : 0; }

        friend bool operator==(const Interval&, const Interval&) = default;
    };

    // vpn rows with a readable payload, by start then id; others are skipped.
    static std::vector<Interval> intervals(const std::vector<Event>& events);
};

}  // namespace morrowlake
