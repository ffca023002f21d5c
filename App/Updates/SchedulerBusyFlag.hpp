#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace morrowlake {

// Whether a maintenance pass is running. Maintenance sets it from whatever thread reports its
// status; the update wiring reads it before letting a downloaded update relaunch us.
class SchedulerBusyFlag {
public:
    using Observer = std::function<void()>;

    static SchedulerBusyFlag& shared();

    bool busy() const;
    // Runs the idle observers, in the order they were added, on the calling thread once the lock
    // is gone (so one may read the flag again), only when the flag goes from busy to idle.
    void set(bool busy);
    // Kept for the life of the flag.
    void addIdleObserver(Observer observer);

private:
    mutable std::mutex lock_;
    bool busy_ = false;
    std::vector<Observer> idleObservers_;
};

}  // namespace morrowlake
