#include "App/Updates/RelaunchGate.hpp"

#include <utility>

#include "App/Shell/MainThread.hpp"
#include "App/Updates/SchedulerBusyFlag.hpp"
#include "App/Updates/UpdateFramework.hpp"

namespace morrowlake {

BusyCheck::BusyCheck(std::function<bool()> isBusy) : isBusy_(std::move(isBusy)) {}

BusyCheck::BusyCheck(SchedulerBusyFlag& flag) : isBusy_([&flag] { return flag.busy(); }) {}

bool BusyCheck::isBusy() const {
    std::function<bool()> action;
    {
        std::lock_guard guard(lock_);
        action = isBusy_;
    }
    return action && action();
}

RelaunchGate::RelaunchGate(std::function<bool()> isBusy) : isBusy_(std::move(isBusy)) {}

bool RelaunchGate::isBusy() const { return isBusy_ && isBusy_(); }

bool RelaunchGate::isHolding() const {
    std::lock_guard guard(lock_);
    return pending_.has_value();
}

void RelaunchGate::hold(InstallBlock block) {
    std::lock_guard guard(lock_);
    pending_ = std::move(block);
}

void RelaunchGate::release() {
    if (isBusy()) return;
    std::optional<InstallBlock> block;
    {
        std::lock_guard guard(lock_);
        block = std::exchange(pending_, std::nullopt);
    }
    if (!block) return;
    updaterLog().notice("maintenance finished, installing the held update");
    MainThread::post(std::move(block->run));
}

}  // namespace morrowlake
