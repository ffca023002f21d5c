#pragma once

#include "App/UI/Settings/SettingsForm.hpp"

namespace morrowlake {

class StoredSettings;

// The Capture pane's the Wi-Fi context section: the switch for recording the connected network's name and what it records. It keeps no state: the switch shows the stored setting and a change
// is saved through the stored settings, whose save restarts the sampler.
class WiFiSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit WiFiSettingsSection(StoredSettings& settings, QWidget* parent = nullptr);

    StoredSettings& settings;
};

}  // namespace morrowlake
