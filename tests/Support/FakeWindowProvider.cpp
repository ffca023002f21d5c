#include "Support/FakeWindowProvider.hpp"

namespace morrowlake {

void FakeWindowProvider::setPermitted(bool permitted) {
    std::lock_guard lock(mutex_);
    permitted_ = permitted;
}

void FakeWindowProvider::setSample(std::optional<WindowSample> sample) {
    std::lock_guard lock(mutex_);
    sample_ = std::move(sample);
}

void FakeWindowProvider::hold() { released_.reset(); }

void FakeWindowProvider::release() { released_.set(); }

int FakeWindowProvider::focusedWindowCalls() const {
    std::lock_guard lock(mutex_);
    return focusedWindowCalls_;
}

int FakeWindowProvider::permissionChecks() const {
    std::lock_guard lock(mutex_);
    return permissionChecks_;
}

asio::awaitable<std::optional<WindowSample>> FakeWindowProvider::focusedWindow() {
    {
        std::lock_guard lock(mutex_);
        ++focusedWindowCalls_;
    }
    co_await released_.wait();
    std::lock_guard lock(mutex_);
    co_return sample_;
}

asio::awaitable<bool> FakeWindowProvider::isPermitted() {
    std::lock_guard lock(mutex_);
    ++permissionChecks_;
    co_return permitted_;
}

}  // namespace morrowlake
