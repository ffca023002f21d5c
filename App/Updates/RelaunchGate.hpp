#pragma once

#include <functional>
#include <mutex>
#include <optional>

namespace morrowlake {

class SchedulerBusyFlag;

// Answers whether maintenance is busy; the action is read under the lock and called after it.
class BusyCheck {
public:
    explicit BusyCheck(std::function<bool()> isBusy);
    // Reads the flag.
    explicit BusyCheck(SchedulerBusyFlag& flag);

    bool isBusy() const;

private:
    mutable std::mutex lock_;
    std::function<bool()> isBusy_;
};

// Holds the updater's "go on with the install and relaunch" action while maintenance writes the
// database, and hands it to the main thread once maintenance is idle. Holds at most one: a newer
// postponement replaces (and drops) the older one.
class RelaunchGate {
public:
    struct InstallBlock {
        std::function<void()> run;
    };

    explicit RelaunchGate(std::function<bool()> isBusy);

    bool isBusy() const;
    bool isHolding() const;
    // Replaces whatever was held.
    void hold(InstallBlock block);
    // Busy: nothing. Idle: takes the held action out and posts its `run` to the main thread.
    void release();

private:
    mutable std::mutex lock_;
    std::optional<InstallBlock> pending_;
    std::function<bool()> isBusy_;
};

}  // namespace morrowlake
