#include "App/Model/AppModel.hpp"

#include "App/Capture/CaptureWiring.hpp"
#include "App/Features/MainWindow/MainWindowModel.hpp"
#include "App/Features/MenuBar/TrayModel.hpp"
#include "App/Features/Settings/Privacy/ClearHistoryModel.hpp"

namespace morrowlake {

ClearHistoryModel& AppModel::clearHistoryModel() {
    if (clearHistoryModel_) return *clearHistoryModel_;
    clearHistoryModel_ = std::make_unique<ClearHistoryModel>([this](HistoryRemovalRange range) { return clearHistory(range); });
    auto follow = [this] {
        clearHistoryModel_->isClearing = isClearingHistory_;
        clearHistoryModel_->message = historyMessage_;
    };
    follow();
    connect(this, &AppModel::changed, clearHistoryModel_.get(), [follow](Field field) {
        if (field == Field::isClearingHistory || field == Field::historyMessage) follow();
    });
    return *clearHistoryModel_;
}

MainWindowModel& AppModel::mainWindowModel() {
    if (mainWindowModel_) return *mainWindowModel_;
    MainWindowModel::Operations operations{
        .bootstrap = [this] { return bootstrap(); },
        .loadSavedTrackers = [this] { activity.loadSaved(paths_); },
        .retryBootstrap = [this] { return retryBootstrap(); },
        .keepKeyInFile = [this] { return keepKeyInFile(); },
        .presentDiagnosticReport = [this] { presentDiagnosticReport(); },
        .dismissSetupNotice = [this] { setSetupNotice(std::nullopt); },
        .dismissOnboarding = [this] { dismissOnboarding(); },
        .closeDiagnosticReport = [this] { setDiagnosticReport(nullptr); },
        .closeExport = [this] { setExportSheet(nullptr); },
    };
    mainWindowModel_ = std::make_unique<MainWindowModel>(std::move(operations), paths_.settingsURL());
    MainWindowModel& window = *mainWindowModel_;
    auto follow = [this, &window](Field field) {
        switch (field) {
            case Field::loadState:
                window.startFailure = loadState_.value == LoadState::failed
                                          ? std::optional(MainWindowModel::StartFailure{loadState_.message,
                                                                                        loadState_.offersKeyFile})
                                          : std::nullopt;
                break;
            case Field::requiresRelaunch: window.requiresRelaunch = requiresRelaunch_; break;
            case Field::setupNotice: window.setupNotice = setupNotice_; break;
            case Field::isPresentationVisible: window.isPresentationVisible = isPresentationVisible_; break;
            case Field::onboarding: window.onboarding = onboarding_; break;
            case Field::diagnosticReport: window.diagnosticReport = diagnosticReport_; break;
            case Field::exportSheet: window.exportSheet = exportSheet_; break;
            default: break;
        }
    };
    for (Field field : {Field::loadState, Field::requiresRelaunch, Field::setupNotice, Field::isPresentationVisible,
                        Field::onboarding, Field::diagnosticReport, Field::exportSheet})
        follow(field);
    connect(this, &AppModel::changed, &window, follow);
    return window;
}

TrayModel& AppModel::trayModel() {
    if (trayModel_) return *trayModel_;
    TrayModel::Operations operations{
        .checkForUpdates = [this] { checkForUpdatesNow(); },
        .startOnboarding = [this] { startOnboarding(); },
        .pauseCapture = [this](PauseDuration duration) { return pauseCapture(duration); },
        .resumeCapture = [this] { return resumeCapture(); },
        .turnCaptureOn =
            [this] { return updateSettingsAndRestart([](Settings& settings) { settings.captureEnabled = true; }); },
        .observeWindow = [this](RefreshWindow* window) { observeRefreshWindow(window); },
    };
    trayModel_ = std::make_unique<TrayModel>(std::move(operations));
    TrayModel& tray = *trayModel_;
    auto follow = [this, &tray] {
        using Start = TrayModel::Start;
        const Start::Case start = loadState_.value == LoadState::ready    ? Start::ready
                                  : loadState_.value == LoadState::failed ? Start::failed
                                                                          : Start::starting;
        tray.start = Start{start, loadState_.message};
        const auto window = collectorStatuses_.find(CollectorKind::window);
        tray.windowPermissionMissing =
            window != collectorStatuses_.end() && window->second.value == CollectorStatus::missingPermission;
        const bool paused = captureWiring_ && captureWiring_->isPaused();
        tray.capture = TrayModel::Capture{
            PopoverActions::captureControl(settings_.captureEnabled, paused, captureSummary()), paused,
            captureWiring_ ? captureWiring_->pausedUntil() : std::nullopt};
        tray.update = TrayModel::Update{updaterBox.reminderVersion().has_value(), updaterBox.reminder().rowTitle(),
                                        updaterBox.reminder().rowAccessibilityLabel()};
        tray.refreshTick = refreshTick_;
    };
    follow();
    // The pause lives in the capture wiring, which start-up may replace.
    auto wiringChanges = std::make_shared<QMetaObject::Connection>();
    auto followWiring = [this, &tray, follow, wiringChanges] {
        QObject::disconnect(*wiringChanges);
        if (captureWiring_) {
            auto changed = [follow](CaptureWiring::Field field) {
                if (field != CaptureWiring::Field::noisyDirectories) follow();
            };
            *wiringChanges = connect(captureWiring_.get(), &CaptureWiring::changed, &tray, changed);
        }
        follow();
    };
    followWiring();
    connect(this, &AppModel::changed, &tray, [follow, followWiring](Field field) {
        switch (field) {
            case Field::captureWiring: followWiring(); break;
            case Field::loadState:
            case Field::collectorStatuses:
            case Field::settings:
            case Field::refreshTick: follow(); break;
            default: break;
        }
    });
    connect(&updaterBox, &UpdaterBox::changed, &tray, follow);
    return tray;
}

}  // namespace morrowlake
