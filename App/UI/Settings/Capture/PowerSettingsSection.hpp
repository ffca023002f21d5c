#pragma once

#include "App/UI/Settings/SettingsForm.hpp"

namespace morrowlake {

class StoredSettings;

// The Capture pane's the screen and sleep section: the switch for recording which app keeps the screen on or the computer awake. It keeps no state: the switch shows the stored setting and a change
// is saved through the stored settings, whose save restarts the sampler.
class PowerSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit PowerSettingsSection(StoredSettings& settings, QWidget* parent = nullptr);

    StoredSettings& settings;
};

}  // namespace morrowlake
