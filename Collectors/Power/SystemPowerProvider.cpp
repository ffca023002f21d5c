#include "Collectors/Power/SystemPowerProvider.hpp"

#include "Collectors/Apps/ProcessApps.hpp"
#include "Collectors/Devices/FrontmostApplication.hpp"

#include <unistd.h>

#include <map>

namespace morrowlake {

namespace logind = platform::logind;

SystemPowerProvider::Sources SystemPowerProvider::Sources::system(std::shared_ptr<const ProcessApps> apps,
                                                                  std::shared_ptr<FrontmostApplication> frontmost) {
    Sources sources;
    sources.inhibitors = [] { return logind::listInhibitors(); };
    sources.resolve = [apps](int32_t pid) -> std::optional<DeviceApp> {
        return apps ? apps->resolve(pid, std::nullopt) : std::nullopt;
    };
    sources.launchingApp = [apps](int32_t pid, int depth) -> std::optional<DeviceApp> {
        return apps ? apps->launchingApp(pid, depth) : std::nullopt;
    };
    sources.frontmost = [frontmost]() -> std::optional<DeviceApp> {
        return frontmost ? frontmost->current() : std::nullopt;
    };
    sources.ownPID = static_cast<int32_t>(getpid());
    return sources;
}

SystemPowerProvider::SystemPowerProvider(ActorContext context, Sources sources, std::shared_ptr<const Clock> clock)
    : Actor(std::move(context)), sources_(std::move(sources)), clock_(std::move(clock)) {}

asio::awaitable<std::vector<PowerAssertion>> SystemPowerProvider::assertions() {
    auto body = [this] { return readAssertions(); };
    co_return co_await blocking(std::move(body));
}

asio::awaitable<std::optional<DeviceApp>> SystemPowerProvider::frontmostApp() {
    auto body = [this]() -> std::optional<DeviceApp> { return sources_.frontmost ? sources_.frontmost() : std::nullopt; };
    co_return co_await blocking(std::move(body));
}

std::optional<std::string> SystemPowerProvider::unavailableReason() const {
    std::lock_guard lock(mutex_);
    return unavailable_;
}

std::vector<PowerAssertion> SystemPowerProvider::readAssertions() {
    logind::InhibitorList list = sources_.inhibitors ? sources_.inhibitors() : logind::InhibitorList{};
    std::vector<StampedInhibitor> stamped;
    {
        std::lock_guard lock(mutex_);
        if (list.failure) {
            // Keep the stamps: a locks listing that fails once must not restart every lock's time.
            unavailable_ = "Power use cannot be read: " + *list.failure;
            return {};
        }
        unavailable_.reset();
        auto stamps = sightings_.stamp(list.inhibitors, unixSeconds(clock_->now()));
        for (std::size_t i = 0; i < list.inhibitors.size(); ++i) stamped.push_back({list.inhibitors[i], stamps[i]});
    }
    return parse(stamped, sources_.ownPID, sources_.resolve, sources_.launchingApp);
}

std::vector<PowerAssertion> SystemPowerProvider::parse(const std::vector<StampedInhibitor>& inhibitors, int32_t ownPID,
                                                       const Resolve& resolve, const LaunchingApp& launchingApp) {
    std::map<int32_t, std::optional<DeviceApp>> cache;
    auto resolved = [&](int32_t pid) -> std::optional<DeviceApp> {
        auto found = cache.find(pid);
        if (found != cache.end()) return found->second;
        auto app = resolve ? resolve(pid) : std::nullopt;
        cache.emplace(pid, app);
        return app;
    };
    std::vector<PowerAssertion> result;
    for (const auto& [inhibitor, started] : inhibitors) {
        // A delay lock only postpones sleep for a moment; it keeps nothing on.
        if (inhibitor.mode != "block") continue;
        const auto pid = static_cast<int32_t>(inhibitor.pid);
        if (pid == ownPID) continue;
        std::vector<PowerAssertion::Effect> effects;
        if (logind::inhibits(inhibitor.what, "idle")) effects.push_back(PowerAssertion::Effect::screen);
        if (logind::inhibits(inhibitor.what, "sleep")) effects.push_back(PowerAssertion::Effect::system);
        if (effects.empty()) continue;

        std::optional<DeviceApp> app = resolved(pid);
        bool delegated = false;
        if (!app) {
            delegated = true;
            app = launchingApp ? launchingApp(pid, 8) : std::nullopt;
        }
        std::string process = !inhibitor.who.empty() ? inhibitor.who : "pid " + std::to_string(pid);
        for (auto effect : effects) result.emplace_back(effect, app, delegated, started, process);
    }
    return result;
}

}  // namespace morrowlake
