#include "App/UI/Settings/Capture/PowerSettingsSection.hpp"

#include <QCheckBox>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Presentation/ContextWording.hpp"

namespace morrowlake {

PowerSettingsSection::PowerSettingsSection(StoredSettings& settings, QWidget* parent)
    : SettingsSection(QString::fromUtf8(PowerWording::settingsTitle), parent), settings(settings) {
    StoredSettings* owner = &settings;
    QCheckBox* toggle = settingsSwitch(
        settings, QString::fromUtf8(PowerWording::settingsToggle),
        [](const Settings& settings) { return settings.powerTrackingEnabled; },
        [owner](bool wanted) {
            PaneRules::start(owner->updateAndRestart(
                [wanted](Settings& settings) { settings.powerTrackingEnabled = wanted; }));
        },
        this);
    Accessibility{"power-enabled", {}, {}, {}}.applyTo(toggle);
    addRow(toggle);
    addRow(new SettingsFootnote(QString::fromUtf8(PowerWording::settingsFootnote), this));
    addRow(new SettingsFootnote(QString::fromUtf8(PowerWording::presenceFootnote), this));
}

}  // namespace morrowlake
