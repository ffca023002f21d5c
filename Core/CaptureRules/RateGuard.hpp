#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Settings/WatchedDirectory.hpp"

namespace morrowlake {

// Marks a directory noisy once it sees more than `threshold` events within `window`
// seconds; it then stays noisy until the end of the local calendar hour.
class RateGuard {
public:
    struct Decision {
        bool isNoisy = false;
        bool becameNoisy = false;
        std::optional<int64_t> noisyUntil;  // whole seconds since 1970
        bool operator==(const Decision&) const = default;
    };

    RateGuard(int threshold, double window, Calendar calendar);

    // Records one event of `directory` at `at` (cut to whole seconds).
    Decision registerEvent(const WatchedDirectory& directory, Instant at);

    // The end of the local hour holding `second`, or the next multiple of 3600 when the
    // calendar's zone gives no offset.
    static int64_t endOfHour(int64_t second, const Calendar& calendar);

private:
    void sweep(int64_t second);

    int threshold_;
    double window_;
    Calendar calendar_;
    std::unordered_map<WatchedDirectory, std::deque<int64_t>> events_;
    std::unordered_map<WatchedDirectory, int64_t> noisyUntil_;
    std::optional<int64_t> lastSweep_;
};

}  // namespace morrowlake
