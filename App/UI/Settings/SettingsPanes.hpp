#pragma once

#include "App/Features/Settings/SettingsPane.hpp"

class QWidget;

namespace morrowlake {

class AppModel;

// Each pane's own view over the narrow model the application model gives it.
QWidget* makeSettingsPane(SettingsPane pane, AppModel& model);

}  // namespace morrowlake
