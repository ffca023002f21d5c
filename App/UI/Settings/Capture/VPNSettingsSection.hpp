#pragma once

#include "App/UI/Settings/SettingsForm.hpp"

namespace morrowlake {

class StoredSettings;

// The Capture pane's the VPN context section: the switch for recording the connected VPN's name. It keeps no state: the switch shows the stored setting and a change
// is saved through the stored settings, whose save restarts the sampler.
class VPNSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit VPNSettingsSection(StoredSettings& settings, QWidget* parent = nullptr);

    StoredSettings& settings;
};

}  // namespace morrowlake
