#include "App/Maintenance/MaintenanceBox.hpp"

#include <QPointer>

#include <limits>

#include "App/Shell/MainThread.hpp"
#include "Core/Maintenance/NightlyMaintenance.hpp"
#include "Core/Maintenance/SystemMaintenanceConditions.hpp"

namespace morrowlake {

void MaintenanceBusy::setHook(Hook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
    publish();
}

bool MaintenanceBusy::hasHook() const {
    std::lock_guard lock(mutex_);
    return bool(hook_);
}

void MaintenanceBusy::setPassRunning(bool running) {
    std::lock_guard lock(mutex_);
    pass_ = running;
    publish();
}

void MaintenanceBusy::setSweepRunning(bool running) {
    std::lock_guard lock(mutex_);
    sweep_ = running;
    publish();
}

bool MaintenanceBusy::isBusy() const {
    std::lock_guard lock(mutex_);
    return pass_ || sweep_;
}

void MaintenanceBusy::tell(const Hook& hook) const {
    std::lock_guard lock(mutex_);
    hook(pass_ || sweep_);
}

// Under the mutex, so two threads' answers reach the hook in the order they were made.
void MaintenanceBusy::publish() {
    if (hook_) hook_(pass_ || sweep_);
}

MaintenanceServices MaintenanceServices::live(ActorContext context) {
    MaintenanceServices services;
    services.context = std::move(context);
    services.conditions = std::make_shared<SystemMaintenanceConditions>();
    services.screenLock = [] { return ScreenLockFlag::shared(); };
    services.environment = [] { return processEnvironment(); };
    services.makeWork = [](const Inputs& inputs) {
        auto daily = std::make_shared<NightlyMaintenance>(
            inputs.database, inputs.eventStore, inputs.dayStore, inputs.state,
            RetentionPolicy(inputs.policy, inputs.calendar), inputs.sweepsTemporaryLocations,
            /*interpretationEnabled=*/false, inputs.clock, inputs.calendar);
        return Work{daily, [daily] {
                        daily->sweepNow();
                        // Days that ended while the application was not running.
                        daily->storeFinishedDays({});
                    }};
    };
    return services;
}

MaintenanceBox::MaintenanceBox() = default;
MaintenanceBox::~MaintenanceBox() = default;

MaintenanceScheduler::CanRun MaintenanceBox::suitabilityCheck(std::shared_ptr<const MaintenanceConditions> conditions,
                                                              std::shared_ptr<ScreenLockFlag> lockFlag) {
    return [conditions = std::move(conditions), lockFlag = std::move(lockFlag)] {
        // No idle reading at all (no X11, no logind) counts as idle, or such sessions never purge.
        double idle = conditions->idleSeconds().value_or(std::numeric_limits<double>::infinity());
        bool locked = lockFlag->locked();
        PowerState power = conditions->power();
        ThermalState thermal = conditions->thermalState();
        bool lowPower = conditions->lowPowerMode();
        return MaintenanceScheduler::isSuitable(idle, locked, power, thermal, lowPower);
    };
}

MaintenanceScheduler::OnStatus MaintenanceBox::statusCallback(MaintenanceBox* box,
                                                              std::shared_ptr<MaintenanceBusy> busy) {
    return [target = QPointer<MaintenanceBox>(box), busy = std::move(busy)](const MaintenanceStatus& status) {
        busy->setPassRunning(status.isRunning);
        MainThread::post([target, status] {
            if (target) target->setStatus(status);
        });
    };
}

namespace {

asio::awaitable<BackgroundActivity::Result> fire(std::shared_ptr<ActivityDeferral> deferral,
                                                 std::shared_ptr<MaintenanceScheduler> scheduler) {
    if (deferral->shouldDefer()) co_return BackgroundActivity::Result::deferred;
    // Named, never a temporary inside a co_await (g++ 12 may destroy those twice).
    MaintenanceScheduler::ShouldDefer shouldDefer = [deferral] { return deferral->shouldDefer(); };
    bool done = co_await scheduler->tick(std::move(shouldDefer));
    co_return done ? BackgroundActivity::Result::finished : BackgroundActivity::Result::deferred;
}

}  // namespace

BackgroundActivity::Handler MaintenanceBox::firingHandler(std::shared_ptr<ActivityDeferral> deferral,
                                                          std::shared_ptr<MaintenanceScheduler> scheduler) {
    return [deferral = std::move(deferral), scheduler = std::move(scheduler)] { return fire(deferral, scheduler); };
}

}  // namespace morrowlake
