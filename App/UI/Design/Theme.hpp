#pragma once

#include "App/UI/Kit/Theme.hpp"

class QWidget;

namespace morrowlake {

class StoredSettings;

// A window or sheet with the theme of the current settings, now and after every settings change;
// the application's palette takes the accent too, for menus and pop-ups outside any window.
void themeFollowingSettings(QWidget* window, const StoredSettings& settings);

}  // namespace morrowlake
