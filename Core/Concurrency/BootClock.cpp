#include "Core/Concurrency/BootClock.hpp"

#include <time.h>

namespace morrowlake {

BootClock::time_point BootClock::now() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return time_point(duration(static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec));
}

}  // namespace morrowlake
