#include <QPointer>

#include "App/Model/AppModel.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/Updates/SchedulerBusyFlag.hpp"

namespace morrowlake {

void AppModel::startUpdater() {
    if (updaterBox.hasController()) return;
    SchedulerBusyFlag& flag = joinBusyFlag();

    auto busyCheck = std::make_shared<BusyCheck>(flag);
    auto gate = std::make_shared<RelaunchGate>([busyCheck] { return busyCheck->isBusy(); });
    QPointer<UpdaterBox> box(&updaterBox);
    auto controller = std::make_shared<UpdaterController>(
        updateServices_.makeFramework, busyCheck, gate, std::make_unique<UpdaterDelegate>(UpdateChannel::stable, gate),
        std::make_unique<UpdaterUserDriverDelegate>([box](const UpdateReminder::Event& event) {
            if (box) box->apply(event);
        }));

    // Maintenance's own answer, not its status: the status reaches the main thread after a pass
    // has started or ended. From here on the busy hook keeps the flag.
    maintenance.busy()->tell([&flag](bool busy) { flag.set(busy); });
    // Observers stay for the life of the flag, which outlives the model: hold nothing strongly.
    std::weak_ptr<RelaunchGate> weakGate = gate;
    flag.addIdleObserver([weakGate, box] {
        if (std::shared_ptr<RelaunchGate> held = weakGate.lock()) held->release();
        MainThread::post([box] {
            if (box) box->refresh();
        });
    });

    controller->updater().setAutomaticallyChecksForUpdates(settings().checksForUpdatesAutomatically);
    controller->updater().setAutomaticallyDownloadsUpdates(settings().installsUpdatesSilently);
    updaterBox.setController(controller);

    if (updateServices_.isReleaseSigned && updateServices_.isReleaseSigned()) {
        controller->start();
        updaterBox.setIsStopped(!controller->isStarted());
        updaterBox.refresh();
        // A failed start has logged its reason already; it must not read as started.
        if (controller->isStarted()) {
            log.notice("the updater started on channel %{public}s",
                       {std::string(UpdateChannels::rawValue(UpdateChannel::stable))});
        }
    } else {
        updaterBox.setIsStopped(true);
        log.notice("the updater stays stopped: this build carries no release signature");
    }
}

void AppModel::checkForUpdatesNow() {
    const std::shared_ptr<UpdaterController>& controller = updaterBox.controller();
    if (controller) {
        controller->start();
        if (controller->isStarted()) controller->updater().checkForUpdates();
        // From whether it started: a stopped updater must not show as running.
        updaterBox.setIsStopped(!controller->isStarted());
    }
    updaterBox.refresh();
}

MainTask<void> AppModel::setChecksForUpdatesAutomatically(bool value) {
    if (const std::shared_ptr<UpdaterController>& controller = updaterBox.controller()) {
        controller->updater().setAutomaticallyChecksForUpdates(value);
    }
    // A failed save stays recorded as the settings error.
    co_await updateSettings([value](Settings& settings) { settings.checksForUpdatesAutomatically = value; });
    updaterBox.refresh();
}

MainTask<void> AppModel::setInstallsUpdatesSilently(bool value) {
    if (const std::shared_ptr<UpdaterController>& controller = updaterBox.controller()) {
        controller->updater().setAutomaticallyDownloadsUpdates(value);
    }
    // A failed save stays recorded as the settings error.
    co_await updateSettings([value](Settings& settings) { settings.installsUpdatesSilently = value; });
    updaterBox.refresh();
}

}  // namespace morrowlake
