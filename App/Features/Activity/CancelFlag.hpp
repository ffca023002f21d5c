#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "Core/Concurrency/TaskHandle.hpp"

namespace morrowlake {

// The cancel flag of one job off the main thread: raised on the main thread when its keyed
// task's run is cancelled, read by the job through `reader()` as the `isCancelled` the Core
// loaders ask, so a stale load stops instead of holding its thread. (A task handle itself is
// main-thread only.)
class CancelFlag {
public:
    static CancelFlag raisedBy(const TaskHandle& handle) {
        CancelFlag flag;
        handle.onCancel([flag] { flag.cancel(); });
        return flag;
    }

    void cancel() const { flag_->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return flag_->load(std::memory_order_relaxed); }
    // Shares the flag, never the owner.
    std::function<bool()> reader() const {
        return [flag = flag_] { return flag->load(std::memory_order_relaxed); };
    }

private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace morrowlake
