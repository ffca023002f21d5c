#pragma once

#include "App/UI/Settings/SettingsForm.hpp"

namespace morrowlake {

class AppModel;

// The Capture pane's the screen and sleep section: the switch for recording which app keeps the screen on or the computer awake. It keeps no state: the switch shows the stored setting and a change
// is saved through the model, which restarts the sampler.
class PowerSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit PowerSettingsSection(AppModel& model, QWidget* parent = nullptr);

    AppModel& model;
};

}  // namespace morrowlake
