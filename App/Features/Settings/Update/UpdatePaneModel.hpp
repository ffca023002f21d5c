#pragma once

#include <functional>

#include "App/Shell/MainTask.hpp"

namespace morrowlake {

class StoredSettings;
class UpdaterBox;

// The Updates pane's model: the stored switches, the updater box it shows and refreshes, and
// the saves and the check it passes on. The owner gives the saves; tests give their own.
// Main thread only.
class UpdatePaneModel {
public:
    struct Services {
        std::function<MainTask<void>(bool)> setChecksForUpdatesAutomatically;
        std::function<MainTask<void>(bool)> setInstallsUpdatesSilently;
        std::function<void()> checkForUpdatesNow;
    };

    // `settings` and `updater` outlive the model.
    UpdatePaneModel(StoredSettings& settings, UpdaterBox& updater, Services services);

    StoredSettings& settings;
    UpdaterBox& updater;

    MainTask<void> setChecksForUpdatesAutomatically(bool value) const;
    MainTask<void> setInstallsUpdatesSilently(bool value) const;
    void checkForUpdatesNow() const;

private:
    Services services_;
};

}  // namespace morrowlake
