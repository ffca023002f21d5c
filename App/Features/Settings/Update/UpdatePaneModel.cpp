#include "App/Features/Settings/Update/UpdatePaneModel.hpp"

#include <utility>

namespace morrowlake {

UpdatePaneModel::UpdatePaneModel(StoredSettings& settings, UpdaterBox& updater, Services services)
    : settings(settings), updater(updater), services_(std::move(services)) {}

MainTask<void> UpdatePaneModel::setChecksForUpdatesAutomatically(bool value) const {
    return services_.setChecksForUpdatesAutomatically(value);
}

MainTask<void> UpdatePaneModel::setInstallsUpdatesSilently(bool value) const {
    return services_.setInstallsUpdatesSilently(value);
}

void UpdatePaneModel::checkForUpdatesNow() const {
    if (services_.checkForUpdatesNow) services_.checkForUpdatesNow();
}

}  // namespace morrowlake
