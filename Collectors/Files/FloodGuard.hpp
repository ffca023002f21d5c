#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// Per-root burst detection over a sliding window of whole seconds, with hysteresis: a
// flood starts above `threshold` events in the window and ends only after the window count
// has stayed below `calmThreshold` for `calmSeconds`.
struct FloodGuard {
    int64_t threshold = 1;
    int64_t calmThreshold = 0;
    int64_t calmSeconds = 1;
    int64_t windowSeconds = 1;
    std::map<int64_t, int64_t> counts;  // events per second inside the window
    int64_t total = 0;
    bool isFlooding = false;
    std::optional<int64_t> calmSince;
    int64_t lastSecond = std::numeric_limits<int64_t>::min();  // second of the last prune
    int64_t lastEvent = std::numeric_limits<int64_t>::min();   // none yet

    // Values below the minimum (1, 0, 1, 1) are raised to it.
    FloodGuard(int64_t threshold, int64_t calmThreshold, int64_t calmSeconds, int64_t windowSeconds);

    // Counts one event; whether the root is flooding after it.
    bool registerEvent(int64_t second);
    bool registerEvent(Instant at);
    // Lets time pass without an event, so a quiet root can calm down.
    void tick(Instant at);
    void tick(int64_t second);

    friend bool operator==(const FloodGuard&, const FloodGuard&) = default;

private:
    void prune(int64_t now);
    bool calmedDown(int64_t second);
};

}  // namespace morrowlake
