#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <memory>

namespace morrowlake {

// One sleep at a time on the continuous clock. Use a timer only on the executor it was made for.
class Timer {
public:
    virtual ~Timer() = default;
    // Sleeps `seconds` (none when not positive); false when cancelled before or during the sleep.
    virtual asio::awaitable<bool> wait(double seconds) = 0;
    // Ends the current sleep early and every later one at once.
    virtual void cancel() = 0;
};

// Makes timers; the application passes the boot-clock factory, tests a manual one.
class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::shared_ptr<Timer> makeTimer(const asio::any_io_executor& executor) = 0;
};

class BootTimerFactory final : public TimerFactory {
public:
    std::shared_ptr<Timer> makeTimer(const asio::any_io_executor& executor) override;
    static std::shared_ptr<BootTimerFactory> shared();
};

}  // namespace morrowlake
