#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

#include "App/Maintenance/BackgroundActivity.hpp"
#include "App/Maintenance/ScreenLockFlag.hpp"
#include "App/Shell/MainTask.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Concurrency/ActorContext.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Maintenance/MaintenanceScheduler.hpp"
#include "Core/Maintenance/RetentionPolicy.hpp"

namespace morrowlake {

class Database;
class EventStore;
class DayStore;
class CollectorStateStore;

// Whether maintenance writes right now: a scheduler pass or the launch sweep. The hook hears the
// combined answer on every change, from whichever thread made it, under this object's lock (so
// answers never cross): it must be quick and must not call back here. The update wiring joins here.
class MaintenanceBusy {
public:
    using Hook = std::function<void(bool busy)>;
    // Tells the hook the current answer at once.
    void setHook(Hook hook);
    bool hasHook() const;
    void setPassRunning(bool running);
    void setSweepRunning(bool running);
    bool isBusy() const;
    // Tells `hook` the current answer under the lock, so no change from another thread crosses it.
    void tell(const Hook& hook) const;

private:
    void publish();  // under mutex_
    mutable std::mutex mutex_;
    bool pass_ = false;
    bool sweep_ = false;
    Hook hook_;
};

// What maintenance is built from, so tests pass fakes: where the scheduler, the activity and the
// launch sweep run, the machine's readings, the lock flag and the daily maintenance itself.
struct MaintenanceServices {
    struct Inputs {
        std::shared_ptr<Database> database;
        std::shared_ptr<EventStore> eventStore;
        std::shared_ptr<DayStore> dayStore;
        std::shared_ptr<CollectorStateStore> state;
        RetentionPolicyConfiguration policy;
        bool sweepsTemporaryLocations = true;
        std::shared_ptr<const Clock> clock;
        Calendar calendar = Calendar::current();
    };
    struct Work {
        std::shared_ptr<MaintenancePass> pass;
        std::function<void()> sweep;  // the launch sweep; best effort
    };

    ActorContext context;
    std::shared_ptr<const MaintenanceConditions> conditions;
    std::function<std::shared_ptr<ScreenLockFlag>()> screenLock;
    std::function<Environment()> environment;
    std::function<Work(const Inputs&)> makeWork;

    // The machine's readings, logind's lock flag and NightlyMaintenance, on the given threads.
    static MaintenanceServices live(ActorContext context);
};

// The model's maintenance state, main thread only; `status` is the one observed field.
class MaintenanceBox : public QObject {
    Q_OBJECT
public:
    // A task other work can wait for: the launch sweep and the retention changes.
    struct Completion {
        MainEvent done;
    };

    MaintenanceBox();
    ~MaintenanceBox() override;

    std::shared_ptr<MaintenanceScheduler> scheduler;
    std::shared_ptr<BackgroundActivity> activity;
    std::shared_ptr<Completion> restart;      // the last retention change
    std::shared_ptr<Completion> launchSweep;  // the process's launch sweep, once started
    bool sweptAtLaunch = false;

    const MaintenanceStatus& status() const { return status_; }
    void setStatus(const MaintenanceStatus& value) {
        if (value == status_) return;
        status_ = value;
        Q_EMIT changed();
    }

    // Set before the first start (the model sets the live ones on the application's threads).
    void setServices(MaintenanceServices services) { services_ = std::move(services); }
    bool hasServices() const { return services_.has_value(); }
    const MaintenanceServices& services() const { return services_.value(); }

    // The update wiring's busy flag follows this (see MaintenanceBusy); the model joins its
    // SchedulerBusyFlag on the first start unless a hook is set already.
    void setBusyHook(MaintenanceBusy::Hook hook) { busy_->setHook(std::move(hook)); }
    const std::shared_ptr<MaintenanceBusy>& busy() const { return busy_; }

    // The scheduler's `canRun`: reads the idle time, the lock flag, power, heat and Low Power
    // Mode, in that order, and applies MaintenanceScheduler::isSuitable.
    static MaintenanceScheduler::CanRun suitabilityCheck(std::shared_ptr<const MaintenanceConditions> conditions,
                                                         std::shared_ptr<ScreenLockFlag> lockFlag);
    // The scheduler's `onStatus`: the busy flag at once on the calling thread, the status to the
    // box on the main thread.
    static MaintenanceScheduler::OnStatus statusCallback(MaintenanceBox* box, std::shared_ptr<MaintenanceBusy> busy);
    // The activity's firing handler over the deferral and this start's scheduler.
    static BackgroundActivity::Handler firingHandler(std::shared_ptr<ActivityDeferral> deferral,
                                                     std::shared_ptr<MaintenanceScheduler> scheduler);

Q_SIGNALS:
    void changed();

private:
    MaintenanceStatus status_{};
    std::optional<MaintenanceServices> services_;
    std::shared_ptr<MaintenanceBusy> busy_ = std::make_shared<MaintenanceBusy>();
};

}  // namespace morrowlake
