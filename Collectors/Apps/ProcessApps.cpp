#include "Collectors/Apps/ProcessApps.hpp"

namespace morrowlake {

ProcessApps::ProcessApps(std::shared_ptr<RunningApplications> running, std::shared_ptr<const AppIdentity> identity,
                         std::shared_ptr<const platform::proc::ProcReader> proc)
    : running_(std::move(running)), identity_(std::move(identity)), proc_(std::move(proc)) {}

std::optional<std::string> ProcessApps::executablePath(int32_t pid) const {
    if (!proc_) return std::nullopt;
    return proc_->executablePath(pid);
}

std::optional<std::string> ProcessApps::outermostApp(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        std::size_t stop = end == std::string_view::npos ? path.size() : end;
        std::string_view component = path.substr(start, stop - start);
        if (component.ends_with(".app")) return std::string(path.substr(0, stop));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<DeviceApp> ProcessApps::resolve(int32_t pid, const std::optional<std::string>& bundleID) const {
    if (pid <= 0) return std::nullopt;
    if (running_)
        if (auto app = running_->application(pid)) return app;
    if (identity_) {
        if (auto contained = identity_->containingApplication(pid)) {
            // A running window of that application names it as the desktop does.
            if (running_)
                if (auto running = running_->firstApplication(contained->bundleID); running && !running->name.empty())
                    contained->name = running->name;
            return contained;
        }
    }
    // A content process of the system web engine counts for Safari; on Linux nothing reports one.
    bool webEngine = bundleID && bundleID->starts_with("com.apple.WebKit");
    if (!webEngine) {
        auto path = executablePath(pid);
        webEngine = path && path->find("/WebKit.framework/") != std::string::npos;
    }
    if (webEngine && running_) return running_->firstApplication("com.apple.Safari");
    return std::nullopt;
}

std::optional<DeviceApp> ProcessApps::launchingApp(int32_t pid, int maxDepth) const {
    if (!proc_) return std::nullopt;
    std::optional<int32_t> parent = proc_->parentPID(pid);
    for (int step = 0; step < maxDepth && parent && *parent > 1; ++step) {
        if (auto app = resolve(*parent)) return app;
        parent = proc_->parentPID(*parent);
    }
    return std::nullopt;
}

}  // namespace morrowlake
