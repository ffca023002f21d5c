#include "App/UI/Settings/Capture/VPNSettingsSection.hpp"

#include <QCheckBox>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Presentation/ContextWording.hpp"

namespace morrowlake {

VPNSettingsSection::VPNSettingsSection(StoredSettings& settings, QWidget* parent)
    : SettingsSection("VPN context", parent), settings(settings) {
    StoredSettings* owner = &settings;
    QCheckBox* toggle = settingsSwitch(
        settings, "Track connected VPN names", [](const Settings& settings) { return settings.vpnTrackingEnabled; },
        [owner](bool wanted) {
            PaneRules::start(
                owner->updateAndRestart([wanted](Settings& settings) { settings.vpnTrackingEnabled = wanted; }));
        },
        this);
    Accessibility{"vpn-enabled", {}, {}, {}}.applyTo(toggle);
    addRow(toggle);
    addRow(new SettingsFootnote(QString::fromUtf8(VPNWording::settingsFootnote), this));
}

}  // namespace morrowlake
