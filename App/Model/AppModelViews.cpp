#include "App/Model/AppModel.hpp"

#include "App/Features/MainWindow/MainWindowModel.hpp"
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

}  // namespace morrowlake
