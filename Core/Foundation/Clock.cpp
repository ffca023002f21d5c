#include "Core/Foundation/Clock.hpp"

#include <limits>

namespace morrowlake {

int64_t unixSeconds(Instant instant) {
    // duration_cast cuts toward zero, as the stores expect.
    return std::chrono::duration_cast<std::chrono::seconds>(instant.time_since_epoch()).count();
}

double unixSecondsExact(Instant instant) {
    return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

Instant instantFromUnixSeconds(double seconds) {
    return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds)));
}

std::optional<Instant> instantIfRepresentable(int64_t seconds, int64_t nanoseconds) {
    using Ticks = Instant::duration;
    static_assert(Ticks::period::num == 1 && Ticks::period::den <= 1'000'000'000);
    // In 128 bits nothing wraps, and a negative second with a positive fraction may still fit.
    const __int128 ticks = static_cast<__int128>(seconds) * Ticks::period::den +
                           std::chrono::duration_cast<Ticks>(std::chrono::nanoseconds(nanoseconds)).count();
    if (ticks < std::numeric_limits<Ticks::rep>::min() || ticks > std::numeric_limits<Ticks::rep>::max()) {
        return std::nullopt;
    }
    return Instant(Ticks(static_cast<Ticks::rep>(ticks)));
}

Instant SystemClock::now() const { return std::chrono::system_clock::now(); }

std::shared_ptr<SystemClock> SystemClock::shared() {
    static const std::shared_ptr<SystemClock> clock = std::make_shared<SystemClock>();
    return clock;
}

FixedClock::FixedClock(Instant instant) : instant_(instant) {}

Instant FixedClock::now() const {
    std::lock_guard lock(mutex_);
    return instant_;
}

void FixedClock::set(Instant instant) {
    std::lock_guard lock(mutex_);
    instant_ = instant;
}

void FixedClock::advance(std::chrono::duration<double> by) {
    std::lock_guard lock(mutex_);
    instant_ += std::chrono::duration_cast<Instant::duration>(by);
}

}  // namespace morrowlake
