#pragma once

#include "App/UI/Settings/SettingsForm.hpp"

namespace morrowlake {

class AppModel;

// The Capture pane. For now it holds the context tracking sections (Wi-Fi, VPN, microphone and
// camera, screen and sleep); the record switch, collector rows, agents, folders, exclusions and
// pause controls join them in their order.
class CaptureSettingsPane : public SettingsForm {
    Q_OBJECT
public:
    explicit CaptureSettingsPane(AppModel& model, QWidget* parent = nullptr);

    AppModel& model;
};

}  // namespace morrowlake
