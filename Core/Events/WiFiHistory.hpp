#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/WiFiPayload.hpp"
#include "Core/Foundation/Locale.hpp"

namespace morrowlake {

// Wi-Fi rows read back as observed intervals, and those intervals joined into runs
// of one network. The times are observations, not join or leave times.
struct WiFiHistory {
    // One literal, so the sentence can be found as the user reads it.
    static constexpr const char* observationCaveat =
        "Checked every 30 seconds while capture is running. These are observation times, not exact join or leave times.";

    struct Interval {
        int64_t id = 0;
        WiFiPayload network;
        int64_t firstSeen = 0;
        int64_t lastSeen = 0;
        int64_t samples = 1;

        std::string details(const Calendar& calendar = Calendar::current(),
                            const Locale& locale = Locale::current()) const;

        friend bool operator==(const Interval&, const Interval&) = default;
    };

    struct Run {
        int64_t id = 0;
        WiFiPayload network;
        int64_t firstSeen = 0;
        int64_t lastSeen = 0;
        int64_t observedSeconds = 0;
        int64_t samples = 0;
        int64_t segments = 1;

        Run() = default;
        // Negative seconds or samples become 0, segments below 1 become 1.
        Run(int64_t id, WiFiPayload network, int64_t firstSeen, int64_t lastSeen, int64_t observedSeconds,
            int64_t samples, int64_t segments);

        bool hasGaps() const;
        std::string summary(const Calendar& calendar = Calendar::current(),
                            const Locale& locale = Locale::current()) const;
        std::string details(const Calendar& calendar = Calendar::current(),
                            const Locale& locale = Locale::current()) const;

        friend bool operator==(const Run&, const Run&) = default;
    };

    std::vector<Interval> intervals;
    std::vector<Run> runs;

    bool isEmpty() const { return intervals.empty(); }

    // Keeps wifi rows with an id, a readable payload and a last_ts not before ts; sorts
    // them by first observation (then id) and merges neighbours of one network into runs.
    static WiFiHistory build(const std::vector<Event>& events);

    friend bool operator==(const WiFiHistory&, const WiFiHistory&) = default;
};

}  // namespace morrowlake
