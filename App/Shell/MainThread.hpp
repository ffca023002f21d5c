#pragma once

#include <chrono>
#include <functional>

namespace morrowlake {

// The Qt loop of the main thread as the place where the shell's operations run: `post` queues
// an action behind the current one, `after` runs it once a delay has passed. Tests swap the
// delay for a manual clock so nothing waits on real time.
struct MainThread {
    using Action = std::function<void()>;
    using Scheduler = std::function<void(std::chrono::milliseconds, Action)>;

    static void post(Action action);
    static void after(std::chrono::milliseconds delay, Action action);
    // Empty restores the Qt timer.
    static void setScheduler(Scheduler scheduler);
};

}  // namespace morrowlake
