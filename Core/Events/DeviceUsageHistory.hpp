#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Events/DeviceUsagePayload.hpp"
#include "Core/Events/Event.hpp"

namespace morrowlake {

// Device rows read back as usage intervals.
struct DeviceUsageHistory {
    struct Interval {
        int64_t id = 0;
        DeviceUsagePayload usage;
        std::string bundleID;  // empty for the source "unknown"
        int64_t start = 0;
        int64_t end = 0;

        int64_t seconds() const { return end > start ? end - start : 0; }

        friend bool operator==(const Interval&, const Interval&) = default;
    };

    // Device rows with a readable payload, by start then id; others are skipped.
    static std::vector<Interval> intervals(const std::vector<Event>& events);
};

}  // namespace morrowlake
