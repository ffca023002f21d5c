#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace morrowlake {

// An instant; stores cut it to whole seconds toward zero.
using Instant = std::chrono::system_clock::time_point;

int64_t unixSeconds(Instant instant);
double unixSecondsExact(Instant instant);
Instant instantFromUnixSeconds(double seconds);

class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

class SystemClock final : public Clock {
public:
    Instant now() const override;
    static std::shared_ptr<SystemClock> shared();
};

// A settable clock for tests; safe to use from several threads.
class FixedClock final : public Clock {
public:
    explicit FixedClock(Instant instant);
    Instant now() const override;
    void set(Instant instant);
    void advance(std::chrono::duration<double> by);

private:
    mutable std::mutex mutex_;
    Instant instant_;
};

}  // namespace morrowlake
