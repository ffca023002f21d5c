#include "App/Model/SettingsSources.hpp"

#include "App/Model/AppModel.hpp"
#include "App/Shell/ServiceThreads.hpp"

namespace morrowlake {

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
