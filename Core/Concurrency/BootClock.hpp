#pragma once

#include <asio/basic_waitable_timer.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace morrowlake {

// A steady clock that keeps counting while the machine sleeps (CLOCK_BOOTTIME).
struct BootClock {
    using rep = int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

// The reactor waits in monotonic time, which stands still during a suspend; waking at least
// every 30 s and re-reading the boot clock keeps a timer at most that late after a resume.
struct BootWaitTraits {
    static constexpr BootClock::duration maximumWait = std::chrono::seconds(30);

    static BootClock::duration to_wait_duration(const BootClock::duration& d) {
        return std::min(d, maximumWait);
    }
    static BootClock::duration to_wait_duration(const BootClock::time_point& t) {
        return to_wait_duration(t - BootClock::now());
    }
};

using BootTimer = asio::basic_waitable_timer<BootClock, BootWaitTraits>;

}  // namespace morrowlake
