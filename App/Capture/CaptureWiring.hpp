#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "App/Capture/CaptureCollectors.hpp"
#include "App/Shell/MainTask.hpp"
#include "Collectors/Files/NoisyDirectory.hpp"
#include "Core/Concurrency/ActorContext.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

class AgentsCollector;
class AgentWorkTracker;
class CaptureController;
class ChangeStore;
class CollectorStateStore;
class CollectorSupervisor;
class Database;
class EventStore;

// Turns an opened database and a settings value into running capture: builds every collector,
// hands them to the supervisor and the capture controller, keeps the three capture facts the
// views show (refreshed every 30 s) and makes the running collectors follow settings changes.
// Main thread; every call into a collector, the controller or the supervisor is awaited on
// their executor. No operation throws.
class CaptureWiring final : public QObject, public std::enable_shared_from_this<CaptureWiring> {
    Q_OBJECT
public:
    enum class Field { isPaused, pausedUntil, noisyDirectories };

    static constexpr double maximumFlushSeconds = 3600;
    static constexpr double defaultFlushSeconds = 60;

    // What the wiring runs on and builds with; tests pass manual timers and recording collectors.
    struct Services {
        ActorContext context;
        std::shared_ptr<const Clock> clock;       // null: the system clock
        std::shared_ptr<CaptureFactory> factory;  // null: the collectors over the system
        std::chrono::milliseconds refreshInterval{30000};
        std::function<Environment()> environment;  // read by flushInterval; null: the process's
    };

    CaptureWiring(AppPaths paths, std::shared_ptr<Database> database, std::shared_ptr<EventStore> events,
                  std::shared_ptr<CollectorStateStore> state, std::shared_ptr<CollectorSupervisor> supervisor,
                  Settings settings, Services services);
    ~CaptureWiring() override;

    bool isPaused() const { return isPaused_; }
    const std::optional<Instant>& pausedUntil() const { return pausedUntil_; }
    const std::vector<NoisyDirectory>& noisyDirectories() const { return noisyDirectories_; }

    // `register` is a keyword. Once, right after creation; the caller then starts the collectors
    // through the supervisor.
    MainTask<void> registerCollectors();
    MainTask<void> refresh();
    void startRefreshLoop();
    bool isRefreshLoopRunning() const { return refreshTask_.has_value(); }
    MainTask<void> apply(Settings settings);
    MainTask<void> replaceFileCollector(Settings settings);
    MainTask<void> replaceCodexCollector(Settings settings);
    MainTask<void> recordCodexSwitch(bool enabled);
    MainTask<void> reregisterPausables();
    // Stops the refresh loop and ends the presence session as "quit"; stopping the collectors
    // is the caller's next step.
    MainTask<void> shutdownForQuit();

    // MORROWLAKE_FILE_FLUSH_SECONDS when a positive number of at most an hour, else 60 s.
    static double flushInterval();
    static double flushInterval(const Environment& environment);

    // Where the collectors run; the model's other steps await them there too.
    const ActorContext& context() const { return services_.context; }

    // What every collector is built over.
    const CaptureParts parts;
    const std::shared_ptr<CollectorSupervisor> supervisor;
    const std::shared_ptr<CaptureController> controller;
    // The settings last applied to the collectors, apart from the model's own copy.
    Settings settings;
    CaptureCollectorSet collectors;
    // Built again whenever their settings change.
    std::shared_ptr<FileCapture> file;
    std::shared_ptr<PausableCollector> codex;
    std::shared_ptr<AgentsCollector> agentCollector;  // none until registration

Q_SIGNALS:
    void changed(morrowlake::CaptureWiring::Field field);

private:
    template <typename T>
    void assign(T& slot, const T& value, Field field) {
        if (slot == value) return;
        slot = value;
        Q_EMIT changed(field);
    }

    void logRegistered() const;
    void logLine(const char* format, int64_t value) const;
    double currentFlushInterval() const;
    std::vector<std::shared_ptr<PausableCollector>> pausables() const;
    std::vector<std::shared_ptr<Collector>> supervised() const;
    std::vector<std::shared_ptr<Collector>> agentSources() const;
    static std::vector<CollectorKind> readerKinds();
    void scheduleRefresh(uint64_t loop);
    static MainTask<void> refreshPass(std::weak_ptr<CaptureWiring> weak, uint64_t loop);

    bool isPaused_ = false;
    std::optional<Instant> pausedUntil_;
    std::vector<NoisyDirectory> noisyDirectories_;
    Services services_;
    std::optional<uint64_t> refreshTask_;  // the running loop's number
    uint64_t nextLoop_ = 0;
    const Logger log_{"app"};
};

}  // namespace morrowlake
