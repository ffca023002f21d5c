#pragma once

#include "App/Features/Settings/Privacy/ExportModel.hpp"

namespace morrowlake {

class AppModel;

// What the settings panes' own models are given of the application model, so they need none of
// it: each holds the model, which outlives them.
struct SettingsSources {
    SettingsSources() = delete;

    // The saved trackers are read when the run starts: an export made before the Activity
    // section was ever shown still holds them.
    static ExportModel::Sources exporting(AppModel& model);
};

}  // namespace morrowlake
