#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace morrowlake {

// An instant; stores cut it to whole seconds toward zero.
using Instant = std::chrono::system_clock::time_point;

int64_t unixSeconds(Instant instant);
double unixSecondsExact(Instant instant);
// `seconds` must lie within what an Instant holds (see instantIfRepresentable).
Instant instantFromUnixSeconds(double seconds);
// The instant `seconds` plus `nanoseconds` after 1970, or none beyond what an Instant holds
// (64-bit nanoseconds: 1677-09-21T00:12:43.145224192Z to 2262-04-11T23:47:16.854775807Z).
// Every parser of outside times goes through it rather than letting the arithmetic wrap.
std::optional<Instant> instantIfRepresentable(int64_t seconds, int64_t nanoseconds = 0);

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
