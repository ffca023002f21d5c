#include "Core/Concurrency/Timer.hpp"

#include "Core/Concurrency/BootClock.hpp"

#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include <cmath>

namespace morrowlake {
namespace {

class BootClockTimer final : public Timer {
public:
    explicit BootClockTimer(const asio::any_io_executor& executor) : timer_(executor) {}

    asio::awaitable<bool> wait(double seconds) override {
        if (cancelled_) co_return false;
        auto delay = std::chrono::duration<double>(std::isfinite(seconds) && seconds > 0 ? seconds : 0);
        timer_.expires_after(std::chrono::duration_cast<BootClock::duration>(delay));
        asio::error_code error;
        co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, error));
        co_return !error && !cancelled_;
    }

    void cancel() override {
        cancelled_ = true;
        timer_.cancel();
    }

private:
    BootTimer timer_;
    bool cancelled_ = false;
};

}  // namespace

std::shared_ptr<Timer> BootTimerFactory::makeTimer(const asio::any_io_executor& executor) {
    return std::make_shared<BootClockTimer>(executor);
}

std::shared_ptr<BootTimerFactory> BootTimerFactory::shared() {
    static const auto factory = std::make_shared<BootTimerFactory>();
    return factory;
}

}  // namespace morrowlake
