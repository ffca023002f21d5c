#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace morrowlake {

// The handle of a background loop: a cancellation flag and what to do on cancel (end a sleep,
// end a stream). Shared between the owner and the loop; use it on the owner's strand.
class TaskHandle {
public:
    TaskHandle() : state_(std::make_shared<State>()) {}

    bool isCancelled() const { return state_->cancelled; }
    void cancel() const;
    // Runs at cancel, or at once when already cancelled.
    void onCancel(std::function<void()> action) const;

    bool operator==(const TaskHandle& other) const { return state_ == other.state_; }

private:
    struct State {
        bool cancelled = false;
        std::vector<std::function<void()>> actions;
    };
    std::shared_ptr<State> state_;
};

}  // namespace morrowlake
