#include "App/UI/Settings/Capture/WiFiSettingsSection.hpp"

#include <QCheckBox>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Startup/WiFiAuthorization.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"

namespace morrowlake {

namespace {
constexpr const char* permissionFootnote =
    "The Wi-Fi name comes from NetworkManager and needs no permission \u2014 Morrowlake collects no coordinates, "
    "router addresses or nearby networks, and names never reach the external API.";
}  // namespace

// No "Location Services settings…" button: the name is read from NetworkManager, which asks no
// permission, so there is no settings page to send the user to.
WiFiSettingsSection::WiFiSettingsSection(StoredSettings& settings, QWidget* parent)
    : SettingsSection("Wi-Fi context", parent), settings(settings) {
    StoredSettings* owner = &settings;
    addRow(settingsSwitch(
        settings, "Track connected Wi-Fi names", [](const Settings& settings) { return settings.wifiTrackingEnabled; },
        [owner](bool wanted) {
            PaneRules::start(owner->setWiFiTracking(wanted, [] { WiFiAuthorization::shared().requestAccess(); }));
        },
        this));
    addRow(new SettingsFootnote(
        "Records the connected network's name and observation times every 30 seconds, shown as Wi-Fi lanes in "
        "Activity; pausing capture pauses this too.",
        this));
    addRow(new SettingsFootnote(qtText(permissionFootnote), this));
}

}  // namespace morrowlake
