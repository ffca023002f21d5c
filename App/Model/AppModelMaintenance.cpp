#include "App/Model/AppModel.hpp"

#include <QPointer>

#include <asio/post.hpp>

#include "App/Features/Settings/Retention/RetentionModel.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/Updates/SchedulerBusyFlag.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/CollectorStateStore.hpp"

namespace morrowlake {
namespace {

MainTask<void> savingRetention(QPointer<AppModel> model, int days) {
    if (!model) co_return;
    MainTask<void> saving = model->setRetentionDays(days);
    co_await std::move(saving);
}

MainTask<void> firstTick(asio::any_io_executor executor, std::shared_ptr<MaintenanceScheduler> scheduler) {
    // Named, never a temporary inside a co_await (g++ 12 may destroy those twice).
    MaintenanceScheduler::ShouldDefer never = [] { return false; };
    co_await onExecutor(std::move(executor), scheduler->tick(std::move(never)));
}

// Off the main thread; the busy flag covers it from before it is queued until it has ended,
// and the box keeps its completion so stopping maintenance can wait for it.
void startLaunchSweep(MaintenanceBox& box, const asio::any_io_executor& pool, std::function<void()> sweep) {
    auto completion = std::make_shared<MaintenanceBox::Completion>();
    box.launchSweep = completion;
    auto busy = box.busy();
    busy->setSweepRunning(true);
    asio::post(pool, [sweep = std::move(sweep), busy, completion] {
        try {
            if (sweep) sweep();
        } catch (...) {
            Logger("app").failure("Launch sweep failed", std::current_exception(), LogLevel::debug);
        }
        busy->setSweepRunning(false);
        MainThread::post([completion] { completion->done.set(); });
    });
}

// Holds the model weakly: a change outliving it ends quietly.
MainTask<void> applyRetention(QPointer<AppModel> model, std::shared_ptr<MaintenanceBox::Completion> previous,
                              std::shared_ptr<MaintenanceBox::Completion> mine, int days) {
    if (previous && !previous->done.isSet()) co_await previous->done.wait();
    if (model) {
        std::function<void(Settings&)> change = [days](Settings& settings) {
            settings.retention.rawRetentionDays = days;
        };
        co_await model->updateSettings(std::move(change));
    }
    // Only running maintenance restarts: a stopped one (a clear in progress, or before the
    // database is open) takes the saved policy when it is next started.
    if (model && !model->settingsError() && model->database() && model->eventStore() && model->maintenance.scheduler) {
        co_await model->stopMaintenance();
        if (model && !model->maintenance.scheduler) model->startMaintenance(model->database(), model->eventStore());
    }
    mine->done.set();
}

}  // namespace

SchedulerBusyFlag& AppModel::joinBusyFlag() {
    SchedulerBusyFlag* flag = updateServices_.busyFlag ? updateServices_.busyFlag : &SchedulerBusyFlag::shared();
    if (!maintenance.busy()->hasHook()) maintenance.setBusyHook([flag](bool busy) { flag->set(busy); });
    return *flag;
}

void AppModel::startMaintenance(std::shared_ptr<Database> database, std::shared_ptr<EventStore> events) {
    MaintenanceBox& box = maintenance;
    if (box.scheduler) return;
    if (!box.hasServices()) box.setServices(MaintenanceServices::live(threads().context()));
    joinBusyFlag();
    const MaintenanceServices& services = box.services();

    MaintenanceServices::Inputs inputs;
    inputs.database = database;
    inputs.eventStore = std::move(events);
    inputs.dayStore = std::make_shared<DayStore>(database, clock_);
    inputs.state = std::make_shared<CollectorStateStore>(database);
    inputs.policy = settings().retentionPolicy();
    inputs.sweepsTemporaryLocations = !AppPaths::allowsTemporaryRoots(services.environment());
    inputs.clock = clock_;
    inputs.calendar = Calendar::current();
    MaintenanceServices::Work work = services.makeWork(inputs);

    if (!box.sweptAtLaunch) {
        box.sweptAtLaunch = true;
        startLaunchSweep(box, services.context.blocking, std::move(work.sweep));
    }

    auto lockFlag = services.screenLock();
    auto scheduler = MaintenanceScheduler::make(services.context, work.pass, clock_,
                                                MaintenanceBox::suitabilityCheck(services.conditions, lockFlag),
                                                MaintenanceBox::statusCallback(&box, box.busy()));
    box.scheduler = scheduler;

    auto activity = std::make_shared<BackgroundActivity>(
        MaintenanceScheduler::activityIdentifier, MaintenanceScheduler::activityInterval,
        MaintenanceScheduler::activityTolerance, services.context.executor, services.context.timers);
    activity->schedule(MaintenanceBox::firingHandler(std::make_shared<ActivityDeferral>(activity), scheduler));
    box.activity = activity;

    MainTask<void>::startDetached(firstTick(services.context.executor, scheduler));
}

MainTask<void> AppModel::stopMaintenance() {
    auto scheduler = std::exchange(maintenance.scheduler, nullptr);
    auto activity = std::exchange(maintenance.activity, nullptr);
    if (activity) activity->invalidate();
    if (scheduler) co_await onExecutor(maintenance.services().context.executor, scheduler->stop());
    if (activity) co_await onExecutor(maintenance.services().context.executor, activity->ended());
    if (auto sweep = maintenance.launchSweep; sweep && !sweep->done.isSet()) co_await sweep->done.wait();
}

MainTask<void> AppModel::setRetentionDays(int days) {
    auto previous = maintenance.restart;
    auto mine = std::make_shared<MaintenanceBox::Completion>();
    maintenance.restart = mine;
    co_await applyRetention(QPointer<AppModel>(this), std::move(previous), mine, days);
}

RetentionModel& AppModel::retention() {
    if (retention_) return *retention_;
    QPointer<AppModel> self(this);
    RetentionModel::Services services{
        threads().blocking(),
        [self](int days) { return savingRetention(self, days); },
        databasePath_,
        paths_.container() / "morrowlake.sqlite",
    };
    retention_ = std::make_unique<RetentionModel>(maintenance, std::move(services));
    retention_->setSettings(settings_);
    retention_->setDatabase(database_);
    connect(this, &AppModel::changed, retention_.get(), [this](Field field) {
        if (field == Field::settings) retention_->setSettings(settings_);
        if (field == Field::loadState) retention_->setDatabase(database_);
    });
    return *retention_;
}

}  // namespace morrowlake
