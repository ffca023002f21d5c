#include "App/Features/Settings/Privacy/PrivacyPaneModel.hpp"

#include <utility>

namespace morrowlake {

PrivacyPaneModel::PrivacyPaneModel(AppPaths paths, AccessBox& access, ExportSourceModel& exporting, Services services)
    : access(access), exporting(exporting), paths_(std::move(paths)), services_(std::move(services)) {}

void PrivacyPaneModel::setKeyKeptInFile(bool value) {
    if (keyKeptInFile_ == value) return;
    keyKeptInFile_ = value;
    Q_EMIT changed();
}

void PrivacyPaneModel::setRequiresRelaunch(bool value) {
    if (requiresRelaunch_ == value) return;
    requiresRelaunch_ = value;
    Q_EMIT changed();
}

MainTask<std::string> PrivacyPaneModel::eraseEverythingAndRelaunch() const { return services_.eraseEverythingAndRelaunch(); }

void PrivacyPaneModel::relaunch() const {
    if (services_.relaunch) services_.relaunch();
}

}  // namespace morrowlake
