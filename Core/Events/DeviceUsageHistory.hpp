#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Events/DeviceUsagePayload.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/StretchHistory.hpp"

namespace morrowlake {

// Device rows read back as usage intervals.
struct DeviceUsageHistory {
    struct Interval {
        int64_t id = 0;
        DeviceUsagePayload usage;
        std::string bundleID;  // empty for the source "unknown"
        int64_t start = 0;
        int64_t end = 0;

        int64_t seconds() const { return StretchHistory::seconds(start, end); }

        friend bool operator==(const Interval&, const Interval&) = default;
    };

    // Device rows with a readable payload, by start then id; others are skipped.
    static std::vector<Interval> intervals(const std::vector<Event>& events) {
        return StretchHistory::intervals<DeviceUsagePayload>(
            events, EventKind::device, [](const Event& event, DeviceUsagePayload usage, int64_t end) {
                std::string bundleID =
                    event.source == DeviceUsagePayload::unknownSource ? std::string() : event.source;
                return Interval{event.id.value_or(0), std::move(usage), std::move(bundleID), event.ts, end};
            });
    }
};

}  // namespace morrowlake
