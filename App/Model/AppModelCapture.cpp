#include "App/Model/AppModel.hpp"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Collectors/Framework/CaptureController.hpp"
#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/Maintenance/RetroactiveRedaction.hpp"

namespace morrowlake {
namespace {

constexpr int64_t redactionWindowSeconds = 1209600;  // 14 days

// The stored settings' saves: nothing once the model is gone.
MainTask<bool> savingAndRestarting(QPointer<AppModel> model, std::function<void(Settings&)> change) {
    if (!model) co_return false;
    MainTask<bool> saving = model->updateSettingsAndRestart(std::move(change));
    co_return co_await std::move(saving);
}

MainTask<void> savingWiFi(QPointer<AppModel> model, bool wanted, std::function<void()> request) {
    if (!model) co_return;
    MainTask<void> saving = model->setWiFiTracking(wanted, std::move(request));
    co_await std::move(saving);
}

// The capture status's operations: nothing once the model is gone.
MainTask<void> captureWhileAlive(QPointer<AppModel> model, std::function<MainTask<void>(AppModel&)> operation) {
    if (!model) co_return;
    MainTask<void> running = operation(*model);
    co_await std::move(running);
}

MainTask<RedactionResult> redactingWhileAlive(QPointer<AppModel> model) {
    if (!model) co_return RedactionResult{0, 0, std::string(AppModel::captureServicesStoppedMessage)};
    MainTask<RedactionResult> redacting = model->redactAlreadyRecorded();
    co_return co_await std::move(redacting);
}

CaptureStatusModel::Status captureStatusOf(const AppModel& model) {
    const std::shared_ptr<CaptureWiring>& wiring = model.captureWiring();
    CaptureStatusModel::Status status;
    status.ready = model.loadState().value == AppModel::LoadState::ready;
    status.summary = model.captureSummary();
    status.collectors = model.collectorStatuses();
    status.running = wiring != nullptr;
    if (wiring) {
        status.paused = wiring->isPaused();
        status.pausedUntil = wiring->pausedUntil();
        status.noisyDirectories = wiring->noisyDirectories();
    }
    return status;
}

}  // namespace

MainTask<void> AppModel::startCapture() {
    if (!database || !eventStore || !collectorState_ || !supervisor_) co_return;
    ActorContext context = threads().context();
    CaptureWiring::Services services;
    services.context = context;
    services.clock = clock_;
    if (services_.captureFactory) services.factory = services_.captureFactory(context);
    auto wiring = std::make_shared<CaptureWiring>(paths_, database, eventStore, collectorState_, supervisor_,
                                                  settings_, std::move(services));
    setCaptureWiring(wiring);
    // The collectors report their own trouble; a failure here leaves capture to its statuses.
    std::exception_ptr failure;
    try {
        co_await wiring->registerCollectors();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) log.failure("Could not register the collectors", failure);
}

MainTask<void> AppModel::checkCapturePermissions(std::shared_ptr<CaptureWiring> wiring) {
    auto executor = wiring->context().executor;
    std::exception_ptr failure;
    try {
        (void)co_await onExecutor(executor, wiring->collectors.window->refreshPermission());
        co_await onExecutor(executor, wiring->collectors.wifi->pollOnce());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) log.failure("Could not check the capture permissions", failure);
}

MainTask<bool> AppModel::updateSettingsAndRestart(std::function<void(Settings&)> change) {
    bool saved = co_await updateSettings(std::move(change));
    if (!saved) co_return false;
    if (std::shared_ptr<CaptureWiring> wiring = captureWiring_) co_await wiring->apply(settings_);
    co_await refresh(true);
    co_return true;
}

MainTask<void> AppModel::pauseCapture(PauseDuration duration) {
    if (std::shared_ptr<CaptureWiring> wiring = captureWiring_) {
        co_await onExecutor(wiring->context().executor, wiring->controller->pause(duration));
        co_await wiring->refresh();
    }
    co_await refresh(true);
}

MainTask<void> AppModel::resumeCapture() {
    if (std::shared_ptr<CaptureWiring> wiring = captureWiring_) {
        co_await onExecutor(wiring->context().executor, wiring->controller->resume());
        co_await wiring->refresh();
    }
    co_await refresh(true);
}

MainTask<void> AppModel::addCaptureRoots(std::function<std::vector<std::filesystem::path>()> choose) {
    std::vector<std::filesystem::path> chosen = choose ? choose() : std::vector<std::filesystem::path>{};
    if (chosen.empty()) co_return;
    std::vector<std::string> paths;
    for (const std::filesystem::path& folder : chosen) paths.push_back(folder.string());
    std::vector<std::string> before = settings_.roots;
    std::function<void(Settings&)> append = [paths](Settings& settings) {
        for (const std::string& path : paths)
            if (std::find(settings.roots.begin(), settings.roots.end(), path) == settings.roots.end())
                settings.roots.push_back(path);
    };
    bool saved = co_await updateSettingsAndRestart(std::move(append));
    if (!saved) co_return;
    if (settings_.roots != before) co_return;  // the settings change replaced the file collector
    // Every folder was watched already: the user still asked for file capture to start over.
    if (std::shared_ptr<CaptureWiring> wiring = captureWiring_) {
        co_await wiring->replaceFileCollector(wiring->settings);
        co_await wiring->refresh();
    }
    co_await refresh(true);
}

MainTask<void> AppModel::removeCaptureRoot(std::string path) {
    std::function<void(Settings&)> remove = [path](Settings& settings) { std::erase(settings.roots, path); };
    (void)co_await updateSettingsAndRestart(std::move(remove));
}

MainTask<void> AppModel::resetIgnoreRules() {
    std::function<void(Settings&)> reset = [](Settings& settings) { settings.resetIgnoreRulesToDefaults(); };
    (void)co_await updateSettingsAndRestart(std::move(reset));
}

MainTask<RedactionResult> AppModel::redactAlreadyRecorded() {
    int64_t now = unixSeconds(clock_->now());
    int64_t since = now - redactionWindowSeconds;
    std::shared_ptr<CaptureWiring> wiring = captureWiring_;
    if (!wiring) co_return RedactionResult{0, 0, std::string(captureServicesStoppedMessage)};
    auto redact = [database = wiring->parts.database, changes = wiring->parts.changes, clock = clock_,
                   rules = wiring->settings.ignoreRules(), since] {
        return RetroactiveRedaction(database, clock).applyIgnoreRulesRetroactively(rules, since, changes.get());
    };
    RedactionResult result = co_await offMainThread(wiring->context().blocking, std::move(redact));
    if (result.total() > 0) {
        activity.invalidate();
        setHistoryRevision(historyRevision_ + 1);
    }
    co_await refresh(true);
    co_return result;
}

StoredSettings& AppModel::storedSettings() {
    if (storedSettings_) return *storedSettings_;
    QPointer<AppModel> self(this);
    StoredSettings::Saves saves{
        [self](std::function<void(Settings&)> change) { return savingAndRestarting(self, std::move(change)); },
        [self](bool wanted, std::function<void()> request) { return savingWiFi(self, wanted, std::move(request)); },
    };
    storedSettings_ = std::make_unique<StoredSettings>(std::move(saves), settings_);
    storedSettings_->setError(settingsError_);
    connect(this, &AppModel::changed, storedSettings_.get(), [this](Field field) {
        if (field == Field::settings) storedSettings_->setValue(settings_);
        if (field == Field::settingsError) storedSettings_->setError(settingsError_);
    });
    return *storedSettings_;
}

CaptureStatusModel& AppModel::captureStatus() {
    if (captureStatus_) return *captureStatus_;
    QPointer<AppModel> self(this);
    CaptureStatusModel::Operations operations;
    operations.start = [self] { return captureWhileAlive(self, [](AppModel& model) { return model.bootstrap(); }); };
    operations.refresh = [self] {
        return captureWhileAlive(self, [](AppModel& model) { return model.refresh(true); });
    };
    operations.pause = [self](PauseDuration duration) {
        return captureWhileAlive(self, [duration](AppModel& model) { return model.pauseCapture(duration); });
    };
    operations.resume = [self] {
        return captureWhileAlive(self, [](AppModel& model) { return model.resumeCapture(); });
    };
    operations.addRoots = [self](std::vector<std::filesystem::path> folders) {
        return captureWhileAlive(self, [folders](AppModel& model) {
            return model.addCaptureRoots([folders] { return folders; });
        });
    };
    operations.removeRoot = [self](std::string path) {
        return captureWhileAlive(self, [path](AppModel& model) { return model.removeCaptureRoot(path); });
    };
    operations.redactAlreadyRecorded = [self] { return redactingWhileAlive(self); };
    operations.relaunch = [self] {
        if (self && self->services().relaunchOrExplain) self->services().relaunchOrExplain();
    };
    operations.blocking = [self] { return self ? self->threads().blocking() : asio::any_io_executor{}; };
    captureStatus_ = std::make_unique<CaptureStatusModel>(std::move(operations));
    captureStatus_->setValue(captureStatusOf(*this));
    // The wiring's own pause and noisy folders change without the model noticing.
    auto followWiring = [this] {
        disconnect(captureWiringLink_);
        if (const std::shared_ptr<CaptureWiring>& wiring = captureWiring_)
            captureWiringLink_ =
                connect(wiring.get(), &CaptureWiring::changed, captureStatus_.get(),
                        [this](CaptureWiring::Field) { captureStatus_->setValue(captureStatusOf(*this)); });
    };
    followWiring();
    connect(this, &AppModel::changed, captureStatus_.get(), [this, followWiring](Field field) {
        if (field == Field::captureWiring) followWiring();
        if (field == Field::loadState || field == Field::collectorStatuses || field == Field::settings ||
            field == Field::isBootstrapping || field == Field::captureWiring)
            captureStatus_->setValue(captureStatusOf(*this));
        if (field == Field::refreshTick) captureStatus_->noteRefreshed();
    });
    return *captureStatus_;
}

}  // namespace morrowlake
