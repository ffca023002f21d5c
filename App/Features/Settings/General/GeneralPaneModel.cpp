#include "App/Features/Settings/General/GeneralPaneModel.hpp"

#include <utility>

namespace morrowlake {

GeneralPaneModel::GeneralPaneModel(StoredSettings& settings, Services services)
    : settings(settings), services_(std::move(services)) {}

void GeneralPaneModel::setStatus(std::string summary, std::string databasePath) {
    if (summary == statusSummary_ && databasePath == databasePath_) return;
    statusSummary_ = std::move(summary);
    databasePath_ = std::move(databasePath);
    Q_EMIT changed(Field::status);
}

void GeneralPaneModel::tick() { Q_EMIT changed(Field::refreshTick); }

MainTask<bool> GeneralPaneModel::saveAccent(std::string accentHex) const { return services_.saveAccent(std::move(accentHex)); }

MainTask<std::optional<std::string>> GeneralPaneModel::setLaunchAtLogin(bool wanted) const {
    return services_.setLaunchAtLogin(wanted);
}

void GeneralPaneModel::startOnboarding() const {
    if (services_.startOnboarding) services_.startOnboarding();
}

void GeneralPaneModel::relaunch() const {
    if (services_.relaunch) services_.relaunch();
}

void GeneralPaneModel::presentDiagnosticReport() const {
    if (services_.presentDiagnosticReport) services_.presentDiagnosticReport();
}

}  // namespace morrowlake
