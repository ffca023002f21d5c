#include "Collectors/Devices/FrontmostApplication.hpp"

namespace morrowlake {

FrontmostApplication::FrontmostApplication(std::shared_ptr<platform::x11::X11ActiveWindow> display,
                                           std::shared_ptr<const AppIdentity> identity)
    : display_(std::move(display)), identity_(std::move(identity)) {}

std::optional<DeviceApp> FrontmostApplication::current() {
    std::lock_guard lock(mutex_);
    if (!display_ || !identity_ || !display_->isConnected()) return std::nullopt;
    auto window = display_->activeWindow();
    if (!window) return std::nullopt;
    auto info = display_->windowInfo(*window);
    if (!info) return std::nullopt;  // destroyed, still named active
    DeviceApp app = identity_->application(info->pid, info->instanceName, info->className);
    if (app.bundleID.empty()) return std::nullopt;
    return app;
}

}  // namespace morrowlake
