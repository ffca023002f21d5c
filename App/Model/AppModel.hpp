#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Access/AccessBox.hpp"
#include "App/Access/OwnerConfirmation.hpp"
#include "App/Diagnostics/AppDiagnostics.hpp"
#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/Maintenance/MaintenanceBox.hpp"
#include "App/Maintenance/RecentHistoryFiles.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Startup/StartupServices.hpp"
#include "App/Updates/UpdateFramework.hpp"
#include "App/Updates/UpdaterBox.hpp"
#include "Collectors/Framework/CaptureSummary.hpp"
#include "Collectors/Framework/CollectorKind.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"
#include "Collectors/Framework/PauseDuration.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/InstanceLease.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Maintenance/RedactionResult.hpp"
#include "Core/Settings/ExternalAccessSettings.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

class Database;
class EventStore;
class DayStore;
class CollectorStateStore;
class SettingsStore;
class CollectorSupervisor;
class CaptureWiring;
class ServiceThreads;
class ExportModel;
class VisibleRefresh;
class RefreshWindow;
class RetentionModel;
class StoredSettings;
class CaptureStatusModel;

class AccessPaneModel;
class ExportSourceModel;
class GeneralPaneModel;
class PrivacyPaneModel;
class SettingsWindowModel;
class UpdatePaneModel;
class ClearHistoryModel;
class MainWindowModel;
class TrayModel;

// The application's one main-thread model: created at launch, alive for the process. Views read
// its fields; an assignment of an equal value notifies nobody, a reference field always notifies.
class AppModel : public QObject, public OnboardingHost {
    Q_OBJECT
public:
    struct LoadState {
        enum Case { idle, ready, failed };
        Case value = idle;
        std::string message;  // failed only
        bool offersKeyFile = false;  // failed for want of a keyring: the key may go in a file

        static LoadState makeIdle() { return {idle, {}}; }
        static LoadState makeReady() { return {ready, {}}; }
        static LoadState makeFailed(std::string message, bool offersKeyFile = false) {
            return {failed, std::move(message), offersKeyFile};
        }
        bool operator==(const LoadState&) const = default;
    };

    enum class Field {
        loadState, collectorStatuses, refreshTick, currentDayKey, isPresentationVisible, databasePath, settings,
        settingsError, isClearingHistory, historyMessage, historyRevision, collectorState, settingsStore,
        supervisor, captureWiring, isBootstrapping, requiresRelaunch, onboarding, setupNotice, diagnosticReport,
        exportSheet,
    };

    // Opens nothing, reads no file, starts no task: start-up does all of that.
    AppModel(AppPaths paths, std::shared_ptr<Clock> clock, bool servicesEnabled, std::shared_ptr<AccessBox> access);

    Navigator navigator{MainWindowSection::activity};
    MaintenanceBox maintenance;
    ActivityModel activity;
    UpdaterBox updaterBox;

    const LoadState& loadState() const { return loadState_; }
    void setLoadState(const LoadState& value) { assign(loadState_, value, Field::loadState); }
    const std::map<CollectorKind, CollectorStatus>& collectorStatuses() const { return collectorStatuses_; }
    void setCollectorStatuses(const std::map<CollectorKind, CollectorStatus>& value) {
        assign(collectorStatuses_, value, Field::collectorStatuses);
    }
    int refreshTick() const { return refreshTick_; }
    void setRefreshTick(int value) { assign(refreshTick_, value, Field::refreshTick); }
    const std::string& currentDayKey() const { return currentDayKey_; }
    void setCurrentDayKey(const std::string& value) { assign(currentDayKey_, value, Field::currentDayKey); }
    bool isPresentationVisible() const { return isPresentationVisible_; }
    void setIsPresentationVisible(bool value) { assign(isPresentationVisible_, value, Field::isPresentationVisible); }
    const std::string& databasePath() const { return databasePath_; }
    const Settings& settings() const { return settings_; }
    void setSettings(const Settings& value) { assign(settings_, value, Field::settings); }
    // The settings and their saves as a settings section sees them, following `settings`.
    StoredSettings& storedSettings();
    const std::optional<std::string>& settingsError() const { return settingsError_; }
    void setSettingsError(const std::optional<std::string>& value) { assign(settingsError_, value, Field::settingsError); }
    bool isClearingHistory() const { return isClearingHistory_; }
    void setIsClearingHistory(bool value) { assign(isClearingHistory_, value, Field::isClearingHistory); }
    const std::optional<std::string>& historyMessage() const { return historyMessage_; }
    void setHistoryMessage(const std::optional<std::string>& value) { assign(historyMessage_, value, Field::historyMessage); }
    int historyRevision() const { return historyRevision_; }
    void setHistoryRevision(int value) { assign(historyRevision_, value, Field::historyRevision); }
    bool requiresRelaunch() const { return requiresRelaunch_; }
    void setRequiresRelaunch(bool value) { assign(requiresRelaunch_, value, Field::requiresRelaunch); }
    const std::optional<std::string>& setupNotice() const { return setupNotice_; }
    void setSetupNotice(const std::optional<std::string>& value) { assign(setupNotice_, value, Field::setupNotice); }

    const std::shared_ptr<CaptureWiring>& captureWiring() const { return captureWiring_; }
    void setCaptureWiring(std::shared_ptr<CaptureWiring> value) { replace(captureWiring_, std::move(value), Field::captureWiring); }

    AccessBox& access() const { return *access_; }
    const AppPaths& paths() const { return paths_; }
    bool servicesEnabled() const { return servicesEnabled_; }
    const Clock& clock() const { return *clock_; }

    // Set by start-up; null before.
    std::shared_ptr<Database> database;
    std::shared_ptr<EventStore> eventStore;
    std::shared_ptr<DayStore> dayStore;
    // The stores the activity page and the popover read; none before the database is open.
    std::optional<FeatureStores> featureStores() const;
    std::vector<bool> lastPermissionSnapshot;
    std::optional<InstanceLease> instanceLease;
    const Logger log{"app"};

    // Start-up and shutdown, main-thread coroutines; filled by the service wiring. Neither
    // throws: a failure ends in the load state.
    MainTask<void> bootstrap();
    MainTask<void> shutdown();

    // Start-up and upkeep.
    // The same model with the system services given (tests record and fake them).
    AppModel(AppPaths paths, std::shared_ptr<Clock> clock, bool servicesEnabled, std::shared_ptr<AccessBox> access,
             StartupServices services);
    // From `failed` only: starts again, or restarts the application once everything was erased.
    MainTask<void> retryBootstrap();
    // Day key, collector statuses and (when asked) the permission-dependent collectors; then
    // the refresh counter. Nothing before start-up has made the stores.
    MainTask<void> refresh(bool checkPermissions);
    // Saves the change through the settings store; false (and `settingsError`) when it cannot.
    MainTask<bool> updateSettings(std::function<void(Settings&)> change);
    // From a failure that offers it: keeps the database key in the data folder's file from now
    // on, and starts again.
    MainTask<void> keepKeyInFile();
    // Whether the default data folder's key is in a file (read by the Privacy pane); set by start-up.
    bool keyKeptInFile() const { return keyKeptInFile_; }
    // Prepares the key and opens the database off the main thread; a locked keyring arms one
    // retry for the next unlock. Throws the opening's error.
    MainTask<std::shared_ptr<Database>> openEncryptedDatabase();
    // Writes the consent row the command-line tool reads; nothing before the database is open.
    MainTask<void> storeConsent(ExternalAccessSettings consent);
    std::string statusSummary() const;
    CaptureSummary captureSummary() const;
    bool isBootstrapping() const { return isBootstrapping_; }
    const std::shared_ptr<SettingsStore>& settingsStore() const { return settingsStore_; }
    const std::shared_ptr<CollectorStateStore>& collectorState() const { return collectorState_; }
    const std::shared_ptr<CollectorSupervisor>& supervisor() const { return supervisor_; }
    StartupServices& services() { return services_; }
    // The actors' and the blocking pools the services run on.
    ServiceThreads& threads();
    // First-run setup: opened when due at the end of start-up, or on request.
    void presentOnboardingIfNeeded();
    void startOnboarding();
    MainTask<void> finishOnboarding() override;
    void dismissOnboarding() override;
    const std::shared_ptr<OnboardingModel>& onboarding() const { return onboarding_; }
    // Stops every service, erases what the program stored, then restarts; answers the text to show.
    MainTask<std::string> eraseEverythingAndRelaunch();
    // Refreshes every 30 seconds while a window is visible, once start-up has enabled it.
    VisibleRefresh* visibleRefresh() const { return visibleRefresh_.get(); }
    ~AppModel() override;

    // Permissions, Wi-Fi access, the login item and the visible-window refresh.
    // The system checks of the permission snapshot; an empty one asks the system.
    struct PermissionProbes {
        std::function<MainTask<bool>()> accessibilityTrusted;
        std::function<bool()> loginItemEnabled;
    };
    PermissionProbes permissionProbes;
    // Window titles are readable: the probe given, else the display's answer from the blocking pool.
    MainTask<bool> isAccessibilityTrusted();
    // Tracks a window for the visible-window refresh.
    void observeRefreshWindow(RefreshWindow* window);
    // Refreshes with permission checks (and first follows the login item) when the
    // Accessibility, Wi-Fi or login-item state changed since the last look.
    MainTask<void> refreshPermissionsIfChanged();
    // Saves the switch and restarts capture; once it is on and saved, runs `request`.
    MainTask<void> setWiFiTracking(bool wanted, std::function<void()> request);
    // Applies the state through `registerItem` and saves it only when that accepted it; the
    // refusal or the settings error, none on success.
    MainTask<std::optional<std::string>> setLaunchAtLogin(
        bool wanted, std::function<std::optional<std::string>(bool)> registerItem);
    // The settings follow the login item's state the system reports.
    MainTask<void> synchronizeLoginItem(bool enabled);

    // Capture operations. None throws; each ends with a refresh that checks permissions.
    static constexpr const char* captureServicesStoppedMessage =
        "History removal is unavailable while capture services are stopped.";
    // Saves the change, then makes the running collectors follow it; false when it was not saved.
    MainTask<bool> updateSettingsAndRestart(std::function<void(Settings&)> change);
    MainTask<void> pauseCapture(PauseDuration duration);
    MainTask<void> resumeCapture();
    // `choose` answers the folders the user picked (none: nothing happens).
    MainTask<void> addCaptureRoots(std::function<std::vector<std::filesystem::path>()> choose);
    MainTask<void> removeCaptureRoot(std::string path);
    MainTask<void> resetIgnoreRules();
    // Today's ignore rules over the last 14 days of what was recorded.
    MainTask<RedactionResult> redactAlreadyRecorded();
    // Start-up's capture step (create the wiring, register its collectors) and refresh's
    // permission probes of the window and Wi-Fi collectors.
    MainTask<void> startCapture();
    MainTask<void> checkCapturePermissions(std::shared_ptr<CaptureWiring> wiring);
    // Capture's state and operations as the views that show it see them, following this model.
    CaptureStatusModel& captureStatus();

    // External access.
    std::shared_ptr<Clock> sharedClock() const { return clock_; }
    // Asks the device owner before access widens; tests and previews put their own here.
    void setConfirmOwner(OwnerConfirmation::Action action) { confirmOwner_ = std::move(action); }
    // Every consent change: confirm a widening with the owner, save settings.json, store the
    // consent row the tool reads, apply it to the access box. Returns what failed, in a sentence
    // for the control that asked (a confirmation nobody could ask for, a failed save or consent
    // row); nothing when it went through or the owner declined.
    MainTask<std::optional<std::string>> updateAccess(std::function<void(ExternalAccessSettings&)> change);
    MainTask<std::optional<std::string>> setExternalAccess(bool enabled);
    // Applies the settings as they are when the task runs, in a main-thread task of its own.
    void startExternalAccess();

    // Maintenance operations.
    // Builds the daily maintenance, its scheduler and background activity over the open
    // database; the launch sweep runs on the process's first start only. Nothing when running.
    void startMaintenance(std::shared_ptr<Database> database, std::shared_ptr<EventStore> events);
    // Returns once the scheduler has stopped and neither a pass nor the launch sweep runs.
    MainTask<void> stopMaintenance();
    // The Retention pane's model over this maintenance, following the settings and the database.
    RetentionModel& retention();
    // Saves the raw-retention period and restarts running maintenance with it; changes apply in
    // call order. A failed save leaves maintenance on its old policy.
    MainTask<void> setRetentionDays(int days);

    // Clearing history.
    // Quiets every writer, erases the range from the database and the data folder's recent
    // files, brings everything back and reports in `historyMessage`. Never throws; a second
    // request while one runs, or one before the database is open, does nothing.
    MainTask<void> clearHistory(HistoryRemovalRange range);
    // The capture steps around a clear; unset, those of the capture wiring when there is one.
    void setHistoryCapture(std::function<std::shared_ptr<HistoryCapture>()> capture) {
        historyCapture_ = std::move(capture);
    }

    // Update operations. The updater is built once at start-up; the switches are saved to the settings.
    // Set before the updater starts; tests put their own.
    const UpdateServices& updateServices() const { return updateServices_; }
    void setUpdateServices(UpdateServices services) { updateServices_ = std::move(services); }
    void startUpdater();
    void checkForUpdatesNow();
    MainTask<void> setChecksForUpdatesAutomatically(bool value);
    MainTask<void> setInstallsUpdatesSilently(bool value);

    // Diagnostic report operations. Empty sources: the live ones over this model's paths; no
    // pool in them: the model's blocking pool.
    std::optional<DiagnosticSources> diagnosticSources;
    // Never fails: what cannot be read is left out or shown as "?" or "unknown".
    MainTask<DiagnosticReport> makeDiagnosticReport();
    void presentDiagnosticReport();
    const std::shared_ptr<DiagnosticReportModel>& diagnosticReport() const { return diagnosticReport_; }
    void setDiagnosticReport(std::shared_ptr<DiagnosticReportModel> value) {
        replace(diagnosticReport_, std::move(value), Field::diagnosticReport);
    }
    // The export sheet's session, while the sheet is open.
    // Opens the export sheet with a new session unless one is open, then brings the window forward.
    void presentExport();
    const std::shared_ptr<ExportModel>& exportSheet() const { return exportSheet_; }
    void setExportSheet(std::shared_ptr<ExportModel> value) { replace(exportSheet_, std::move(value), Field::exportSheet); }
    // The report's own reads of the model; the permissions section is read off the main thread.
    std::string diagnosticState() const;
    DiagnosticReport::Section servicesSection() const;

    // The settings window's and panes' own models, made on first use and kept current by this
    // model from then on; the access one serves the sidebar's switch too.
    SettingsWindowModel& settingsWindow();
    GeneralPaneModel& generalPane();
    UpdatePaneModel& updatePane();
    AccessPaneModel& accessPane();
    PrivacyPaneModel& privacyPane();
    ExportSourceModel& exportSources();
    // The narrow models of the tray, the window and their controls, following this model.
    ClearHistoryModel& clearHistoryModel();
    MainWindowModel& mainWindowModel();
    TrayModel& trayModel();

Q_SIGNALS:
    void changed(morrowlake::AppModel::Field field);

private:
    // The update wiring's busy flag, following maintenance (a pass or the launch sweep) from the
    // first of the two services to start.
    SchedulerBusyFlag& joinBusyFlag();
    ActivityModel::Services activityServices(std::shared_ptr<Clock> clock, const AppPaths& paths);
    // A refresh for a service to call later; it does nothing once the model is gone.
    std::function<MainTask<void>()> refreshWhileAlive(bool checkPermissions);
    template <typename T>
    void assign(T& slot, const T& value, Field field) {
        if (slot == value) return;
        slot = value;
        Q_EMIT changed(field);
    }
    template <typename T>
    void replace(T& slot, T value, Field field) {
        slot = std::move(value);
        Q_EMIT changed(field);
    }

    LoadState loadState_;
    std::map<CollectorKind, CollectorStatus> collectorStatuses_;
    int refreshTick_ = 0;
    std::string currentDayKey_;
    bool isPresentationVisible_ = false;
    std::string databasePath_;
    Settings settings_;
    std::optional<std::string> settingsError_;
    bool isClearingHistory_ = false;
    std::optional<std::string> historyMessage_;
    int historyRevision_ = 0;
    std::shared_ptr<CollectorStateStore> collectorState_;
    std::shared_ptr<SettingsStore> settingsStore_;
    std::shared_ptr<CollectorSupervisor> supervisor_;
    std::shared_ptr<CaptureWiring> captureWiring_;
    bool isBootstrapping_ = false;
    bool requiresRelaunch_ = false;
    bool keyFileChosen_ = false;
    bool keyKeptInFile_ = false;
    std::optional<std::string> setupNotice_;

    std::shared_ptr<AccessBox> access_;
    AppPaths paths_;
    bool servicesEnabled_;
    std::shared_ptr<Clock> clock_;

    // Start-up and upkeep.
    bool prepareFolderAndSettings(SettingsStore& store);
    MainTask<void> startWithoutServices();
    // A key kept in a file while the desktop now has a keyring: offers the move into it.
    MainTask<void> offerKeyMoveIfPossible();
    void failLaunch(const std::exception_ptr& failure);
    void retryBootstrapWhenUnlocked();
    StartupServices services_;
    std::vector<std::shared_ptr<ObserverBox>> unlockWaits_;
    std::shared_ptr<OnboardingModel> onboarding_;
    std::unique_ptr<VisibleRefresh> visibleRefresh_;

    // Diagnostic report state.
    std::shared_ptr<DiagnosticReportModel> diagnosticReport_;
    std::shared_ptr<ExportModel> exportSheet_;
    DiagnosticSources& sources();

    std::unique_ptr<RetentionModel> retention_;
    std::unique_ptr<StoredSettings> storedSettings_;
    // The capture status and its link to the capture wiring's own facts.
    std::unique_ptr<CaptureStatusModel> captureStatus_;
    QMetaObject::Connection captureWiringLink_;
    OwnerConfirmation::Action confirmOwner_ = OwnerConfirmation::live();
    std::function<std::shared_ptr<HistoryCapture>()> historyCapture_;
    UpdateServices updateServices_ = UpdateServices::live();

    // The settings window's and panes' models.
    std::unique_ptr<SettingsWindowModel> settingsWindow_;
    std::unique_ptr<GeneralPaneModel> generalPane_;
    std::unique_ptr<UpdatePaneModel> updatePane_;
    std::unique_ptr<AccessPaneModel> accessPane_;
    std::unique_ptr<ExportSourceModel> exportSources_;
    std::unique_ptr<PrivacyPaneModel> privacyPane_;
    // The narrow models, made when first asked for.
    std::unique_ptr<ClearHistoryModel> clearHistoryModel_;
    std::unique_ptr<MainWindowModel> mainWindowModel_;
    std::unique_ptr<TrayModel> trayModel_;
};

}  // namespace morrowlake
