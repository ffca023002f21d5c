#pragma once

#include "App/UI/Settings/SettingsForm.hpp"

class QCheckBox;
class QComboBox;

namespace morrowlake {

class StoredSettings;

// The Capture pane's microphone and camera section: the switch for recording which app uses
// them, and how long a use must last to be kept. It keeps no state: both controls show the
// stored settings and a change is saved through the stored settings, whose save restarts the sampler.
class DeviceUsageSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit DeviceUsageSettingsSection(StoredSettings& settings, QWidget* parent = nullptr);

    StoredSettings& settings;

    QCheckBox* toggle() const { return toggle_; }
    QComboBox* minimumPicker() const { return minimum_; }

private:
    // Refills the picker from the stored settings without reporting a pick.
    void showMinimum();

    QCheckBox* toggle_;
    QComboBox* minimum_;
};

}  // namespace morrowlake
