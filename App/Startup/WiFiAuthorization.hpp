#pragma once

#include <functional>

#include "App/Shell/MainTask.hpp"

namespace morrowlake {

// Whether the Wi-Fi network name may be read. Linux asks no location permission: the name is
// always readable (SystemWiFiProvider reads it from NetworkManager or the kernel), so there is
// nothing to request and no settings page to open. Main thread; one instance for the process.
class WiFiAuthorization {
public:
    static WiFiAuthorization& shared();

    // Start-up sets it to a refresh with permission checks.
    std::function<MainTask<void>()> onAuthorizationChange;

    MainTask<bool> canReadNetworkName();
    void requestAccess();
    void openSettings();
    // An authorisation change: runs `onAuthorizationChange` in a task of its own. Nothing on
    // Linux changes it; it is the one door for a source that would.
    void authorizationDidChange();

private:
    WiFiAuthorization() = default;
};

}  // namespace morrowlake
