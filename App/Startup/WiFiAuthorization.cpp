#include "App/Startup/WiFiAuthorization.hpp"

namespace morrowlake {

namespace {
// Reads the action when it runs, as a change may arrive before start-up set it.
MainTask<void> runChange() {
    auto action = WiFiAuthorization::shared().onAuthorizationChange;
    if (!action) co_return;
    co_await action();
}
}  // namespace

WiFiAuthorization& WiFiAuthorization::shared() {
    static WiFiAuthorization* instance = new WiFiAuthorization;
    return *instance;
}

MainTask<bool> WiFiAuthorization::canReadNetworkName() { co_return true; }

void WiFiAuthorization::requestAccess() {}

void WiFiAuthorization::openSettings() {}

void WiFiAuthorization::authorizationDidChange() {
    MainTask<void>::startDetached(runChange());
}

}  // namespace morrowlake
