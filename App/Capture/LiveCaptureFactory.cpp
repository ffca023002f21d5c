#include "App/Capture/LiveCaptureFactory.hpp"

#include <stdexcept>

#include "Collectors/Agents/AgentWorkTracker.hpp"
#include "Collectors/Agents/Claude/ClaudeInboxCollector.hpp"
#include "Collectors/Agents/Codex/CodexSessionsCollector.hpp"
#include "Collectors/Apps/AppIdentity.hpp"
#include "Collectors/Apps/ProcessApps.hpp"
#include "Collectors/Apps/X11RunningApplications.hpp"
#include "Collectors/Devices/DeviceUsageCollector.hpp"
#include "Collectors/Devices/FrontmostApplication.hpp"
#include "Collectors/Devices/SystemDeviceUsageProvider.hpp"
#include "Collectors/Files/CapturePolicy.hpp"
#include "Collectors/Files/FSEventsSource.hpp"
#include "Collectors/Files/FileActivityCollector.hpp"
#include "Collectors/Power/PowerCollector.hpp"
#include "Collectors/Power/SystemPowerProvider.hpp"
#include "Collectors/Session/SessionCollector.hpp"
#include "Collectors/Session/SystemSessionSignalSource.hpp"
#include "Collectors/VPN/SystemVPNProvider.hpp"
#include "Collectors/VPN/VPNCollector.hpp"
#include "Collectors/WiFi/SystemWiFiProvider.hpp"
#include "Collectors/WiFi/WiFiCollector.hpp"
#include "Collectors/Window/AXWindowProvider.hpp"
#include "Collectors/Window/WindowCollector.hpp"
#include "Core/Agents/Codex/CodexReingest.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Platform/Linux/Desktop/DesktopEntries.hpp"
#include "Platform/Linux/Proc/ProcReader.hpp"
#include "Platform/Linux/X11/X11ActiveWindow.hpp"

namespace morrowlake {
namespace {

constexpr double fileLatencySeconds = 2;
constexpr double claudePollSeconds = 60;
constexpr double codexRescanSeconds = 300;
constexpr int64_t codexWindowDays = 14;

// Forwards the supervised and pausable calls to the real collector.
template <typename Interface, typename Real>
class Forwarding : public Interface {
public:
    explicit Forwarding(std::shared_ptr<Real> real) : real_(std::move(real)) {}
    CollectorKind kind() const override { return real_->kind(); }
    asio::awaitable<CollectorStatus> status() override { return real_->status(); }
    asio::awaitable<void> start() override { return real_->start(); }
    asio::awaitable<void> stop() override { return real_->stop(); }
    asio::awaitable<void> setPaused(bool paused) override { return real_->setPaused(paused); }

protected:
    std::shared_ptr<Real> real_;
};

class LiveSession final : public Forwarding<SessionCapture, SessionCollector> {
public:
    using Forwarding::Forwarding;
    using Forwarding::stop;
    asio::awaitable<void> stop(std::string reason) override { return real_->stop(std::move(reason)); }
    asio::awaitable<void> setIdleThreshold(double seconds) override { return real_->setIdleThreshold(seconds); }
};

class LiveWindow final : public Forwarding<WindowCapture, WindowCollector> {
public:
    using Forwarding::Forwarding;
    asio::awaitable<void> apply(Settings settings) override { return real_->apply(std::move(settings)); }
    asio::awaitable<bool> refreshPermission() override { return real_->refreshPermission(); }
};

// Also forwards the switch and the one-off poll.
template <typename Interface, typename Real>
class Switching : public Forwarding<Interface, Real> {
public:
    using Forwarding<Interface, Real>::Forwarding;
    asio::awaitable<void> setEnabled(bool enabled) override { return this->real_->setEnabled(enabled); }
    asio::awaitable<void> pollOnce() override { return this->real_->pollOnce(); }
};

template <typename Real>
using LiveSwitched = Switching<SwitchedCapture, Real>;

class LiveDevices final : public Switching<DeviceCapture, DeviceUsageCollector> {
public:
    using Switching::Switching;
    asio::awaitable<void> setMinimumSeconds(int64_t seconds) override { return real_->setMinimumSeconds(seconds); }
};

class LiveFile final : public Forwarding<FileCapture, FileActivityCollector> {
public:
    using Forwarding::Forwarding;
    asio::awaitable<std::vector<NoisyDirectory>> noisyDirectories() override { return real_->noisyDirectories(); }
};

}  // namespace

LiveCaptureFactory::LiveCaptureFactory(ActorContext context) : context_(std::move(context)) {
    auto proc = std::make_shared<const platform::proc::ProcReader>();
    identity_ = std::make_shared<const AppIdentity>(proc, std::make_shared<const platform::desktop::DesktopEntries>());
    // An X11 connection each: the device and power reads run on different pool threads, and a
    // connection serves one caller at a time.
    auto running = std::make_shared<X11RunningApplications>(std::make_shared<platform::x11::X11ActiveWindow>(), identity_);
    apps_ = std::make_shared<const ProcessApps>(std::move(running), identity_, proc);
    frontmost_ = std::make_shared<FrontmostApplication>(std::make_shared<platform::x11::X11ActiveWindow>(), identity_);
}

LiveCaptureFactory::~LiveCaptureFactory() = default;

CaptureCollectorSet LiveCaptureFactory::makeCollectors(const CaptureParts& parts, const Settings& settings) {
    session_ = std::make_shared<SessionCollector>(
        context_, std::make_shared<SystemSessionSignalSource>(context_.blocking), parts.events, parts.state,
        parts.clock, settings.idleThresholdSeconds, 5, 60, Calendar::current());
    AXWindowProvider::Options windowOptions;
    windowOptions.source = std::nullopt;  // X11 or the Wayland compositor, as the login session calls for
    auto window = std::make_shared<WindowCollector>(
        context_, std::make_shared<AXWindowProvider>(context_.blocking, true, std::move(windowOptions)), parts.events,
        settings, session_, parts.clock);
    auto wifi = std::make_shared<WiFiCollector>(context_, std::make_shared<SystemWiFiProvider>(context_),
                                                parts.events, settings.wifiTrackingEnabled, parts.clock);
    auto devices = std::make_shared<DeviceUsageCollector>(
        context_,
        std::make_shared<SystemDeviceUsageProvider>(context_, SystemDeviceUsageProvider::Sources::system(apps_, frontmost_)),
        parts.events, settings.deviceUsageEnabled, settings.deviceUsageMinimumSeconds, parts.clock);
    auto power = std::make_shared<PowerCollector>(
        context_,
        std::make_shared<SystemPowerProvider>(context_, SystemPowerProvider::Sources::system(apps_, frontmost_),
                                              parts.clock),
        session_, parts.events, settings.powerTrackingEnabled, parts.clock);
    auto vpn = std::make_shared<VPNCollector>(context_, std::make_shared<SystemVPNProvider>(context_), parts.events,
                                              settings.vpnTrackingEnabled, parts.clock);
    auto claude = std::make_shared<ClaudeInboxCollector>(context_, parts.paths.claudeInboxURL(), parts.events,
                                                         parts.state, parts.agents, claudePollSeconds);
    return {std::make_shared<LiveSession>(session_),
            std::make_shared<LiveWindow>(window),
            std::make_shared<LiveSwitched<WiFiCollector>>(wifi),
            std::make_shared<LiveDevices>(devices),
            std::make_shared<LiveSwitched<PowerCollector>>(power),
            std::make_shared<LiveSwitched<VPNCollector>>(vpn),
            claude};
}

std::shared_ptr<FileCapture> LiveCaptureFactory::makeFile(const CaptureParts& parts, const Settings& settings,
                                                          double flushInterval) {
    if (!session_) throw std::logic_error("The file collector follows the session collector, built first.");
    auto file = std::make_shared<FileActivityCollector>(
        context_, std::make_shared<FSEventsSource>(fileLatencySeconds, "com.morrowlake.fsevents"), parts.changes,
        parts.state, settings, session_, parts.agents, parts.clock, Calendar::current(), flushInterval,
        CapturePolicy::live());
    return std::make_shared<LiveFile>(file);
}

std::shared_ptr<PausableCollector> LiveCaptureFactory::makeCodex(const CaptureParts& parts, const Settings& settings) {
    auto repair = std::make_shared<CodexReingest>(parts.database, parts.state, parts.clock, Calendar::current(),
                                                  codexWindowDays);
    return std::make_shared<CodexSessionsCollector>(
        context_, settings.codexSessionsURL(AppPaths::codexSessionsDirectory()),
        std::make_shared<FSEventsSource>(fileLatencySeconds, "com.morrowlake.fsevents.codex"), parts.events,
        parts.state, parts.agents, repair, parts.clock, settings.codexWatchingEnabled, codexRescanSeconds,
        codexWindowDays);
}

}  // namespace morrowlake
