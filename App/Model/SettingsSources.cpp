#include "App/Model/SettingsSources.hpp"

#include "App/Model/AppModel.hpp"
#include "App/Shell/ServiceThreads.hpp"

namespace morrowlake {

AlwaysIgnoreRules::Model SettingsSources::alwaysIgnore(AppModel& model) {
    AppModel* owner = &model;
    return {
        [owner](std::function<void(Settings&)> change) { return owner->updateSettingsAndRestart(std::move(change)); },
        [owner] { return owner->redactAlreadyRecorded(); },
        [owner] { return owner->settingsError(); },
    };
}

ExportModel::Sources SettingsSources::exporting(AppModel& model) {
    AppModel* owner = &model;
    return {
        model.database,
        [owner] {
            owner->activity.loadSaved(owner->paths());
            return owner->activity.trackers.get();
        },
        [owner] { return owner->clock().now(); },
        model.threads().blocking(),
    };
}

}  // namespace morrowlake
