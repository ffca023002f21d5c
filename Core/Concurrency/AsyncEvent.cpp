#include "Core/Concurrency/AsyncEvent.hpp"

namespace morrowlake {

bool AsyncEvent::isSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

std::size_t AsyncEvent::waiting() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
}

void AsyncEvent::set() {
    std::vector<std::unique_ptr<detail::Completion<>>> waiters;
    {
        std::lock_guard lock(mutex_);
        set_ = true;
        waiters.swap(waiters_);
    }
    for (auto& waiter : waiters) waiter->complete();
}

void AsyncEvent::reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

}  // namespace morrowlake
