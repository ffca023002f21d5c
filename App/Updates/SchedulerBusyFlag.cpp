#include "App/Updates/SchedulerBusyFlag.hpp"

namespace morrowlake {

SchedulerBusyFlag& SchedulerBusyFlag::shared() {
    static SchedulerBusyFlag flag;
    return flag;
}

bool SchedulerBusyFlag::busy() const {
    std::lock_guard guard(lock_);
    return busy_;
}

void SchedulerBusyFlag::set(bool busy) {
    std::vector<Observer> observers;
    {
        std::lock_guard guard(lock_);
        const bool wentIdle = busy_ && !busy;
        busy_ = busy;
        if (wentIdle) observers = idleObservers_;
    }
    for (const Observer& observer : observers) observer();
}

void SchedulerBusyFlag::addIdleObserver(Observer observer) {
    std::lock_guard guard(lock_);
    idleObservers_.push_back(std::move(observer));
}

}  // namespace morrowlake
