#pragma once

#include "App/UI/Settings/SettingsForm.hpp"

namespace morrowlake {

class AppModel;

// The Capture pane's the Wi-Fi context section: the switch for recording the connected network's name and what it records. It keeps no state: the switch shows the stored setting and a change
// is saved through the model, which restarts the sampler.
class WiFiSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit WiFiSettingsSection(AppModel& model, QWidget* parent = nullptr);

    AppModel& model;
};

}  // namespace morrowlake
