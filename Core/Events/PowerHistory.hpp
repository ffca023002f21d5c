#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Events/Event.hpp"
#include "Core/Events/PowerPayload.hpp"
#include "Core/Events/StretchHistory.hpp"

namespace morrowlake {

// Power rows read back as intervals.
struct PowerHistory {
    struct Interval {
        int64_t id = 0;
        PowerPayload power;
        std::string bundleID;  // empty for "unknown" and for every legacy state
        int64_t start = 0;
        int64_t end = 0;

        int64_t seconds() const { return StretchHistory::seconds(start, end); }

        friend bool operator==(const Interval&, const Interval&) = default;
    };

    // power rows with a readable payload, by start then id; others are skipped.
    static std::vector<Interval> intervals(const std::vector<Event>& events) {
        return StretchHistory::intervals<PowerPayload>(
            events, EventKind::power, [](const Event& event, PowerPayload power, int64_t end) {
                std::string bundleID = power.isCurrent() && event.source != "unknown" ? event.source : std::string();
                return Interval{event.id.value_or(0), std::move(power), std::move(bundleID), event.ts, end};
            });
    }
};

}  // namespace morrowlake
