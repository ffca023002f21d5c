#include "Collectors/Files/FloodGuard.hpp"

#include <algorithm>

namespace morrowlake {

FloodGuard::FloodGuard(int64_t threshold, int64_t calmThreshold, int64_t calmSeconds, int64_t windowSeconds)
    : threshold(std::max<int64_t>(threshold, 1)),
      calmThreshold(std::max<int64_t>(calmThreshold, 0)),
      calmSeconds(std::max<int64_t>(calmSeconds, 1)),
      windowSeconds(std::max<int64_t>(windowSeconds, 1)) {}

void FloodGuard::prune(int64_t now) {
    if (counts.empty()) return;
    int64_t oldest = now - windowSeconds;  // this second and earlier have left the window
    auto end = counts.upper_bound(oldest);
    for (auto it = counts.begin(); it != end; ++it) total -= it->second;
    counts.erase(counts.begin(), end);
    if (total < 0) total = 0;
}

bool FloodGuard::calmedDown(int64_t second) {
    if (second - *calmSince < calmSeconds) return false;
    isFlooding = false;
    calmSince.reset();
    return true;
}

bool FloodGuard::registerEvent(int64_t second) {
    if (second != lastSecond) {
        prune(second);
        lastSecond = second;
    }
    ++counts[second];
    ++total;
    lastEvent = second;
    if (!isFlooding) {
        if (total > threshold) {
            isFlooding = true;
            calmSince.reset();
            return true;
        }
        return false;
    }
    if (total < calmThreshold) {
        if (!calmSince) calmSince = second;
        return !calmedDown(second);
    }
    calmSince.reset();
    return true;
}

bool FloodGuard::registerEvent(Instant at) { return registerEvent(unixSeconds(at)); }

void FloodGuard::tick(int64_t second) {
    prune(second);
    lastSecond = second;
    if (!isFlooding || total >= calmThreshold) return;
    if (!calmSince) {
        // The calm began when the last event left the window, not at this tick.
        calmSince = lastEvent == std::numeric_limits<int64_t>::min() ? second
                                                                      : std::min(lastEvent + windowSeconds, second);
    }
    calmedDown(second);
}

void FloodGuard::tick(Instant at) { tick(unixSeconds(at)); }

}  // namespace morrowlake
