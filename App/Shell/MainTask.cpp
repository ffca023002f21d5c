#include "App/Shell/MainTask.hpp"

#include "Core/Foundation/Log.hpp"

namespace morrowlake {

void detail::resumeOnMainLoop(std::coroutine_handle<> handle) {
    MainThread::post([handle] { handle.resume(); });
}

void detail::MainPromiseBase::finishDetached() const {
    if (failure_) Log::app().failure("A main-thread task failed", failure_);
}

void MainEvent::set() {
    if (set_) return;
    set_ = true;
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto waiter : waiters) detail::resumeOnMainLoop(waiter);
}

}  // namespace morrowlake
