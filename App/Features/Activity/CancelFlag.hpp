#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace morrowlake {

// The cancel flag of one job off the main thread: raised on the main thread (a newer
// generation, a cancel, a cancelled wait), read by the job through `reader()` as the
// `isCancelled` the Core loaders ask, so a stale load stops instead of holding its thread.
class CancelFlag {
public:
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
