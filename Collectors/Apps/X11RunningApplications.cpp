#include "Collectors/Apps/X11RunningApplications.hpp"

namespace morrowlake {

X11RunningApplications::X11RunningApplications(std::shared_ptr<platform::x11::X11ActiveWindow> display,
                                               std::shared_ptr<const AppIdentity> identity)
    : display_(std::move(display)), identity_(std::move(identity)) {}

std::optional<DeviceApp> X11RunningApplications::application(int32_t pid) {
    if (pid <= 0 || !display_ || !identity_) return std::nullopt;
    std::lock_guard lock(mutex_);
    for (uint32_t window : display_->clientWindows()) {
        auto info = display_->windowInfo(window);
        if (info && info->pid == pid) return identity_->application(info->pid, info->instanceName, info->className);
    }
    return std::nullopt;
}

std::optional<DeviceApp> X11RunningApplications::firstApplication(std::string_view bundleID) {
    if (!display_ || !identity_) return std::nullopt;
    std::lock_guard lock(mutex_);
    for (uint32_t window : display_->clientWindows()) {
        auto info = display_->windowInfo(window);
        if (!info) continue;  // gone since the list was read
        DeviceApp app = identity_->application(info->pid, info->instanceName, info->className);
        if (app.bundleID == bundleID) return app;
    }
    return std::nullopt;
}

std::vector<DeviceApp> X11RunningApplications::applications() {
    std::vector<DeviceApp> result;
    if (!display_ || !identity_) return result;
    std::lock_guard lock(mutex_);
    for (uint32_t window : display_->clientWindows()) {
        auto info = display_->windowInfo(window);
        if (info) result.push_back(identity_->application(info->pid, info->instanceName, info->className));
    }
    return result;
}

}  // namespace morrowlake
