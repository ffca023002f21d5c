#include "App/UI/Settings/Capture/VPNSettingsSection.hpp"

#include <QCheckBox>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Model/AppModel.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Presentation/ContextWording.hpp"

namespace morrowlake {

VPNSettingsSection::VPNSettingsSection(AppModel& model, QWidget* parent)
    : SettingsSection("VPN context", parent), model(model) {
    AppModel* owner = &model;
    QCheckBox* toggle = settingsSwitch(
        model, "Track connected VPN names", [](const Settings& settings) { return settings.vpnTrackingEnabled; },
        [owner](bool wanted) {
            PaneRules::start(
                owner->updateSettingsAndRestart([wanted](Settings& settings) { settings.vpnTrackingEnabled = wanted; }));
        },
        this);
    Accessibility{"vpn-enabled", {}, {}, {}}.applyTo(toggle);
    addRow(toggle);
    addRow(new SettingsFootnote(QString::fromUtf8(VPNWording::settingsFootnote), this));
}

}  // namespace morrowlake
