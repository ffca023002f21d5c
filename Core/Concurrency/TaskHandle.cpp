#include "Core/Concurrency/TaskHandle.hpp"

namespace morrowlake {

void TaskHandle::cancel() const {
    if (state_->cancelled) return;
    state_->cancelled = true;
    auto actions = std::move(state_->actions);
    state_->actions.clear();
    for (auto& action : actions) action();
}

void TaskHandle::onCancel(std::function<void()> action) const {
    if (state_->cancelled) {
        action();
        return;
    }
    state_->actions.push_back(std::move(action));
}

}  // namespace morrowlake
