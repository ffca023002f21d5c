#include "App/Capture/CaptureWiring.hpp"

#include <exception>

#include "App/Capture/LiveCaptureFactory.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Collectors/Agents/AgentWorkTracker.hpp"
#include "Collectors/Agents/AgentsCollector.hpp"
#include "Collectors/Agents/Codex/CodexSessionsCollector.hpp"
#include "Collectors/Files/FileActivityCollector.hpp"
#include "Collectors/Framework/CaptureController.hpp"
#include "Collectors/Framework/CollectorSupervisor.hpp"
#include "Collectors/Framework/CollectorsStateKeys.hpp"
#include "Collectors/Session/SessionStateMachine.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Events/CollectorStateStore.hpp"

namespace morrowlake {
namespace {

constexpr double agentTimeoutSeconds = 1800;
constexpr double agentSweepSeconds = 300;

std::shared_ptr<const Clock> clockOf(const CaptureWiring::Services& services) {
    if (services.clock) return services.clock;
    return SystemClock::shared();
}

CaptureParts partsOver(AppPaths paths, std::shared_ptr<Database> database, std::shared_ptr<EventStore> events,
                       std::shared_ptr<CollectorStateStore> state, const CaptureWiring::Services& services) {
    std::shared_ptr<const Clock> clock = clockOf(services);
    auto changes = std::make_shared<ChangeStore>(database, Calendar::current());
    auto agents = std::make_shared<AgentWorkTracker>(
        services.context, std::make_shared<AgentWorkStore>(database, Calendar::current()), clock, agentTimeoutSeconds);
    return {std::move(paths),   std::move(database), std::move(events), std::move(state),
            std::move(changes), std::move(agents),   std::move(clock)};
}

}  // namespace

CaptureWiring::CaptureWiring(AppPaths paths, std::shared_ptr<Database> database, std::shared_ptr<EventStore> events,
                             std::shared_ptr<CollectorStateStore> state,
                             std::shared_ptr<CollectorSupervisor> supervisor, Settings settings, Services services)
    : parts(partsOver(std::move(paths), std::move(database), std::move(events), std::move(state), services)),
      supervisor(std::move(supervisor)),
      controller(std::make_shared<CaptureController>(services.context, parts.state, parts.clock, Calendar::current(),
                                                     settings.captureEnabled)),
      settings(std::move(settings)),
      services_(std::move(services)) {
    services_.clock = parts.clock;
    if (!services_.factory) services_.factory = std::make_shared<LiveCaptureFactory>(services_.context);
    collectors = services_.factory->makeCollectors(parts, this->settings);
    file = services_.factory->makeFile(parts, this->settings, currentFlushInterval());
    codex = services_.factory->makeCodex(parts, this->settings);
}

CaptureWiring::~CaptureWiring() = default;

void CaptureWiring::logLine(const char* format, int64_t value) const { log_.notice(format, {value}); }

double CaptureWiring::flushInterval() { return flushInterval(processEnvironment()); }

double CaptureWiring::flushInterval(const Environment& environment) {
    // The collector's reading refuses what is not a positive finite number; an interval beyond
    // an hour would leave a day's changes in memory.
    double seconds = FileActivityCollector::flushInterval(environment);
    return seconds > maximumFlushSeconds ? defaultFlushSeconds : seconds;
}

double CaptureWiring::currentFlushInterval() const {
    return services_.environment ? flushInterval(services_.environment()) : flushInterval();
}

// Braced lists are built outside the coroutines: g++ 12 cannot keep their arrays in a frame.
std::vector<std::shared_ptr<PausableCollector>> CaptureWiring::pausables() const {
    return {collectors.session, collectors.window, collectors.wifi, collectors.devices, collectors.power, collectors.vpn, file, collectors.claude, codex};
}

std::vector<std::shared_ptr<Collector>> CaptureWiring::supervised() const {
    return {collectors.session, collectors.window, collectors.wifi, collectors.devices, collectors.power, collectors.vpn, file, agentCollector};
}

std::vector<std::shared_ptr<Collector>> CaptureWiring::agentSources() const { return {collectors.claude, codex}; }

std::vector<CollectorKind> CaptureWiring::readerKinds() {
    return {CollectorKind::claudeInbox, CollectorKind::codexSessions};
}

MainTask<void> CaptureWiring::registerCollectors() {
    auto self = shared_from_this();
    auto executor = services_.context.executor;
    co_await onExecutor(executor, parts.agents->start(agentSweepSeconds));
    agentCollector = std::make_shared<AgentsCollector>(services_.context, agentSources());
    co_await onExecutor(executor, supervisor->registerCollectors(supervised()));
    // The two readers report through the composite now; their own old statuses would linger.
    for (CollectorKind kind : readerKinds()) {
        try {
            auto clear = [store = parts.state, kind] {
                store->set(std::nullopt, CollectorsStateKeys::collectorStatus(kind.rawValue()));
            };
            co_await offMainThread(services_.context.blocking, std::move(clear));
        } catch (...) {
            // Ignored: the composite's status replaces it at the next refresh anyway.
            continue;
        }
    }
    co_await reregisterPausables();
    co_await onExecutor(executor, controller->restore());
    co_await refresh();
    startRefreshLoop();
    logRegistered();
}

void CaptureWiring::logRegistered() const {
    IgnoreRules rules = settings.ignoreRules();
    log_.notice(
        "Collectors registered. Always ignore: %{public}ld app(s), %{public}ld site(s), %{public}ld keyword(s), "
        "%{public}ld path(s), %{public}ld folder name(s), %{public}ld file rule(s), private browsing %{public}s",
        {rules.bundleIDs().size(), rules.domains().size(), rules.titleKeywords().size(), rules.classes().paths.size(),
         rules.classes().directoryNames.size(), rules.classes().fileNames.size(),
         rules.ignoresPrivateBrowsing() ? "on" : "off"});
}

MainTask<void> CaptureWiring::refresh() {
    auto self = shared_from_this();
    auto executor = services_.context.executor;
    std::optional<Instant> until = co_await onExecutor(executor, controller->pausedUntil());
    assign(pausedUntil_, until, Field::pausedUntil);
    bool paused = co_await onExecutor(executor, controller->isPaused());
    assign(isPaused_, paused, Field::isPaused);
    std::shared_ptr<FileCapture> current = file;
    std::vector<NoisyDirectory> noisy = co_await onExecutor(executor, current->noisyDirectories());
    assign(noisyDirectories_, noisy, Field::noisyDirectories);
}

void CaptureWiring::startRefreshLoop() {
    uint64_t loop = ++nextLoop_;  // a pass of an older loop sees it is no longer current
    refreshTask_ = loop;
    scheduleRefresh(loop);
}

void CaptureWiring::scheduleRefresh(uint64_t loop) {
    std::weak_ptr<CaptureWiring> weak = weak_from_this();
    MainThread::after(services_.refreshInterval, [weak, loop] {
        auto self = weak.lock();
        if (!self || self->refreshTask_ != loop) return;
        MainTask<void>::startDetached(refreshPass(weak, loop));
    });
}

MainTask<void> CaptureWiring::refreshPass(std::weak_ptr<CaptureWiring> weak, uint64_t loop) {
    {
        auto self = weak.lock();
        if (!self || self->refreshTask_ != loop) co_return;
        co_await self->refresh();
        try {
            co_await onExecutor(self->services_.context.executor, self->supervisor->refreshStatuses());
        } catch (...) {
            self->log_.failure("Could not refresh the collector statuses", std::current_exception());
        }
    }
    auto self = weak.lock();
    if (!self || self->refreshTask_ != loop) co_return;
    self->scheduleRefresh(loop);
}

MainTask<void> CaptureWiring::apply(Settings next) {
    auto self = shared_from_this();
    auto executor = services_.context.executor;
    // Stored before the first await, so an apply that starts meanwhile compares against this one.
    Settings previous = std::exchange(settings, next);

    if (previous.captureEnabled != next.captureEnabled)
        co_await onExecutor(executor, controller->setEnabled(next.captureEnabled));
    if (previous.idleThresholdSeconds != next.idleThresholdSeconds)
        co_await onExecutor(executor, collectors.session->setIdleThreshold(next.idleThresholdSeconds));
    if (previous.windowPollSeconds != next.windowPollSeconds || next.ignoreRulesDiffer(previous))
        co_await onExecutor(executor, collectors.window->apply(next));
    if (previous.wifiTrackingEnabled != next.wifiTrackingEnabled)
        co_await onExecutor(executor, collectors.wifi->setEnabled(next.wifiTrackingEnabled));
    if (previous.deviceUsageMinimumSeconds != next.deviceUsageMinimumSeconds)
        co_await onExecutor(executor, collectors.devices->setMinimumSeconds(next.deviceUsageMinimumSeconds));
    if (previous.deviceUsageEnabled != next.deviceUsageEnabled)
        co_await onExecutor(executor, collectors.devices->setEnabled(next.deviceUsageEnabled));
    if (previous.powerTrackingEnabled != next.powerTrackingEnabled)
        co_await onExecutor(executor, collectors.power->setEnabled(next.powerTrackingEnabled));
    if (previous.vpnTrackingEnabled != next.vpnTrackingEnabled)
        co_await onExecutor(executor, collectors.vpn->setEnabled(next.vpnTrackingEnabled));
    if (previous.roots != next.roots || next.ignoreClassesDiffer(previous)) co_await replaceFileCollector(next);
    if (previous.codexWatchingEnabled != next.codexWatchingEnabled) {
        co_await recordCodexSwitch(next.codexWatchingEnabled);
        co_await replaceCodexCollector(next);
    } else if (previous.codexSessionsDirectory != next.codexSessionsDirectory) {
        co_await replaceCodexCollector(next);
    }
    co_await refresh();
}

MainTask<void> CaptureWiring::replaceFileCollector(Settings given) {
    auto self = shared_from_this();
    auto executor = services_.context.executor;
    co_await onExecutor(executor, supervisor->unregister(CollectorKind::file));
    file = services_.factory->makeFile(parts, given, currentFlushInterval());
    co_await onExecutor(executor, supervisor->registerCollector(file));
    co_await reregisterPausables();
    co_await onExecutor(executor, supervisor->start(CollectorKind::file));
    logLine("File collector restarted for %{public}ld root(s)", static_cast<int64_t>(given.roots.size()));
}

MainTask<void> CaptureWiring::recordCodexSwitch(bool enabled) {
    auto self = shared_from_this();
    try {
        auto record = [store = parts.state, enabled, at = services_.clock->now()] {
            CodexSessionsCollector::recordSwitch(enabled, *store, at);
        };
        co_await offMainThread(services_.context.blocking, std::move(record));
    } catch (...) {
        log_.failure("Could not record the Codex switch for the agent reader", std::current_exception());
    }
}

MainTask<void> CaptureWiring::replaceCodexCollector(Settings given) {
    auto self = shared_from_this();
    // The old reader is stopped by the composite, which is the one that started it.
    codex = services_.factory->makeCodex(parts, given);
    co_await reregisterPausables();
    if (agentCollector) co_await onExecutor(services_.context.executor, agentCollector->replace(codex));
    logLine("Codex collector restarted (enabled: %{bool,public}d)", given.codexWatchingEnabled ? 1 : 0);
}

MainTask<void> CaptureWiring::reregisterPausables() {
    auto self = shared_from_this();
    auto executor = services_.context.executor;
    co_await onExecutor(executor, controller->removeAll());
    co_await onExecutor(executor, controller->registerCollectors(pausables()));
}

MainTask<void> CaptureWiring::shutdownForQuit() {
    auto self = shared_from_this();
    refreshTask_.reset();
    co_await onExecutor(services_.context.executor, collectors.session->stop(std::string(SessionStateMachine::Reason::quit)));
}

}  // namespace morrowlake
