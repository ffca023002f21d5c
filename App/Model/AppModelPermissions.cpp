#include "App/Model/AppModel.hpp"

#include "App/Shell/ServiceThreads.hpp"
#include "App/Startup/LoginItem.hpp"
#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/Startup/Permissions.hpp"
#include "App/Startup/VisibleRefresh.hpp"
#include "App/Startup/WiFiAuthorization.hpp"

namespace morrowlake {

void AppModel::observeRefreshWindow(RefreshWindow* window) {
    if (!visibleRefresh_) return;
    visibleRefresh_->track(window);
}

MainTask<void> AppModel::setWiFiTracking(bool wanted, std::function<void()> request) {
    bool saved =
        co_await updateSettingsAndRestart([wanted](Settings& settings) { settings.wifiTrackingEnabled = wanted; });
    if (saved && wanted && request) request();
}

MainTask<std::optional<std::string>> AppModel::setLaunchAtLogin(
    bool wanted, std::function<std::optional<std::string>(bool)> registerItem) {
    if (auto refusal = registerItem(wanted)) co_return refusal;
    co_await updateSettings([wanted](Settings& settings) { settings.launchAtLogin = wanted; });
    co_return settingsError();
}

MainTask<void> AppModel::synchronizeLoginItem(bool enabled) {
    // Onboarding sets the login item itself while it finishes.
    if (onboarding_ && onboarding_->isFinishing()) co_return;
    if (enabled == settings().launchAtLogin) co_return;
    bool saved = co_await updateSettings([enabled](Settings& settings) { settings.launchAtLogin = enabled; });
    // The notice asked for an approval that is no longer needed.
    if (saved && enabled) setSetupNotice(std::nullopt);
}

MainTask<bool> AppModel::isAccessibilityTrusted() {
    if (permissionProbes_.accessibilityTrusted) co_return co_await permissionProbes_.accessibilityTrusted();
    co_return co_await offMainThread(threads().blocking(), [] { return Permissions::isAccessibilityTrusted(); });
}

MainTask<void> AppModel::refreshPermissionsIfChanged() {
    std::vector<bool> snapshot;
    snapshot.push_back(co_await isAccessibilityTrusted());
    snapshot.push_back(co_await WiFiAuthorization::shared().canReadNetworkName());
    bool loginItem = false;
    if (servicesEnabled())
        loginItem = permissionProbes_.loginItemEnabled ? permissionProbes_.loginItemEnabled()
                                                      : LoginItemClient::live().isEnabled();
    snapshot.push_back(loginItem);
    if (snapshot == lastPermissionSnapshot_) co_return;
    lastPermissionSnapshot_ = snapshot;
    if (servicesEnabled()) co_await synchronizeLoginItem(loginItem);
    co_await refresh(true);
}

}  // namespace morrowlake
