#include <utility>

#include "App/Features/Settings/Access/AccessPaneModel.hpp"
#include "App/Features/Settings/General/GeneralPaneModel.hpp"
#include "App/Features/Settings/Privacy/ExportSourceModel.hpp"
#include "App/Features/Settings/Privacy/PrivacyPaneModel.hpp"
#include "App/Features/Settings/SettingsWindowModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Features/Settings/Update/UpdatePaneModel.hpp"
#include "App/Model/AppModel.hpp"
#include "App/Model/SettingsSources.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/Startup/LoginItem.hpp"

namespace morrowlake {

SettingsWindowModel& AppModel::settingsWindow() {
    if (settingsWindow_) return *settingsWindow_;
    PermissionPolling::Services polling;
    polling.bootstrap = [this] { return bootstrap(); };
    polling.refreshPermissionsIfChanged = [this] { return refreshPermissionsIfChanged(); };
    settingsWindow_ = std::make_unique<SettingsWindowModel>(navigator, std::move(polling));
    settingsWindow_->setSettingsError(settingsError_);
    settingsWindow_->setIsPresentationVisible(isPresentationVisible_);
    connect(this, &AppModel::changed, settingsWindow_.get(), [this](Field field) {
        if (field == Field::settingsError) settingsWindow_->setSettingsError(settingsError_);
        if (field == Field::isPresentationVisible) settingsWindow_->setIsPresentationVisible(isPresentationVisible_);
    });
    return *settingsWindow_;
}

GeneralPaneModel& AppModel::generalPane() {
    if (generalPane_) return *generalPane_;
    GeneralPaneModel::Services services{
        [this](std::string accentHex) {
            return updateSettings([accentHex](Settings& settings) { settings.accentHex = accentHex; });
        },
        [this](bool wanted) { return setLaunchAtLogin(wanted, [](bool enabled) { return LoginItem::set(enabled); }); },
        [this] { startOnboarding(); },
        [this] { services_.relaunchOrExplain(); },
        [this] { presentDiagnosticReport(); },
    };
    generalPane_ = std::make_unique<GeneralPaneModel>(storedSettings(), std::move(services));
    generalPane_->setStatus(statusSummary(), databasePath());
    // The summary follows the load state, the capture wiring, the collectors and the settings.
    connect(this, &AppModel::changed, generalPane_.get(), [this](Field field) {
        generalPane_->setStatus(statusSummary(), databasePath());
        if (field == Field::refreshTick) generalPane_->tick();
    });
    return *generalPane_;
}

UpdatePaneModel& AppModel::updatePane() {
    if (updatePane_) return *updatePane_;
    UpdatePaneModel::Services services{
        [this](bool value) { return setChecksForUpdatesAutomatically(value); },
        [this](bool value) { return setInstallsUpdatesSilently(value); },
        [this] { checkForUpdatesNow(); },
    };
    updatePane_ = std::make_unique<UpdatePaneModel>(storedSettings(), updaterBox, std::move(services));
    return *updatePane_;
}

AccessPaneModel& AppModel::accessPane() {
    if (accessPane_) return *accessPane_;
    AccessPaneModel::Services services{
        [this](bool enabled) { return setExternalAccess(enabled); },
        [this](std::function<void(ExternalAccessSettings&)> change) { return updateAccess(std::move(change)); },
        [this] { return database; },
        [this] { return AccessHelper::dataFolderForClients(paths_); },
    };
    accessPane_ = std::make_unique<AccessPaneModel>(storedSettings(), access(), std::move(services));
    return *accessPane_;
}

ExportSourceModel& AppModel::exportSources() {
    if (exportSources_) return *exportSources_;
    ExportSourceModel::Services services{
        [this] { return SettingsSources::exporting(*this); },
        [this] { return clock_->now(); },
    };
    exportSources_ = std::make_unique<ExportSourceModel>(std::move(services));
    exportSources_->setIsDatabaseOpen(database != nullptr);
    connect(this, &AppModel::changed, exportSources_.get(),
            [this] { exportSources_->setIsDatabaseOpen(database != nullptr); });
    return *exportSources_;
}

PrivacyPaneModel& AppModel::privacyPane() {
    if (privacyPane_) return *privacyPane_;
    PrivacyPaneModel::Services services{
        [this] { return eraseEverythingAndRelaunch(); },
        [this] { services_.relaunchOrExplain(); },
    };
    privacyPane_ = std::make_unique<PrivacyPaneModel>(paths_, access(), exportSources(), std::move(services));
    privacyPane_->setKeyKeptInFile(keyKeptInFile_);
    privacyPane_->setRequiresRelaunch(requiresRelaunch_);
    connect(this, &AppModel::changed, privacyPane_.get(), [this] {
        privacyPane_->setKeyKeptInFile(keyKeptInFile_);
        privacyPane_->setRequiresRelaunch(requiresRelaunch_);
    });
    return *privacyPane_;
}

}  // namespace morrowlake
