#include "Support/FakeWindowProvider.hpp"

#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace morrowlake {

void FakeWindowProvider::setPermitted(bool permitted) {
    std::lock_guard lock(mutex_);
    permitted_ = permitted;
}

void FakeWindowProvider::setSample(std::optional<WindowSample> sample) {
    std::lock_guard lock(mutex_);
    sample_ = std::move(sample);
}

void FakeWindowProvider::hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void FakeWindowProvider::release() {
    std::vector<std::shared_ptr<asio::steady_timer>> waiting;
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
        waiting.swap(waiting_);
    }
    for (auto& timer : waiting) timer->cancel();
}

int FakeWindowProvider::focusedWindowCalls() const {
    std::lock_guard lock(mutex_);
    return focusedWindowCalls_;
}

int FakeWindowProvider::permissionChecks() const {
    std::lock_guard lock(mutex_);
    return permissionChecks_;
}

asio::awaitable<std::optional<WindowSample>> FakeWindowProvider::focusedWindow() {
    std::shared_ptr<asio::steady_timer> wait;
    {
        std::lock_guard lock(mutex_);
        ++focusedWindowCalls_;
        if (holding_) {
            wait = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                        asio::steady_timer::time_point::max());
            waiting_.push_back(wait);
        }
    }
    if (wait) {
        asio::error_code error;
        co_await wait->async_wait(asio::redirect_error(asio::use_awaitable, error));
    }
    std::lock_guard lock(mutex_);
    co_return sample_;
}

asio::awaitable<bool> FakeWindowProvider::isPermitted() {
    std::lock_guard lock(mutex_);
    ++permissionChecks_;
    co_return permitted_;
}

}  // namespace morrowlake
