#pragma once

#include "Collectors/Framework/Collector.hpp"
#include "Collectors/Framework/SessionActivityProvider.hpp"
#include "Collectors/Framework/WindowProvider.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Core/Concurrency/TaskHandle.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/WindowDeduper.hpp"
#include "Core/Events/WindowPreview.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Settings/Settings.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace morrowlake {

// Records where the user's attention is: every poll interval, while started, not paused and the
// session is active, it reads the focused window, judges it by the ignore rules and the
// de-duplicator and writes it through the event store. Every change that makes a pass in flight
// obsolete raises `generation`; a pass that finds it moved writes and reports nothing.
class WindowCollector final : public Actor,
                              public PausableCollector,
                              public std::enable_shared_from_this<WindowCollector> {
public:
    static constexpr const char* missingPermissionText = CollectorStatus::windowPermission;
    static constexpr const char* writeFailureText = "Could not save window observation";

    // `activity` none: the session counts as always active.
    WindowCollector(ActorContext context, std::shared_ptr<WindowProvider> provider, std::shared_ptr<EventStore> store,
                    const Settings& settings, std::shared_ptr<SessionActivityProvider> activity,
                    std::shared_ptr<const Clock> clock);
    ~WindowCollector() override;

    CollectorKind kind() const override { return CollectorKind::window; }
    asio::awaitable<CollectorStatus> status() override;
    asio::awaitable<void> start() override;
    asio::awaitable<void> stop() override;
    asio::awaitable<void> setPaused(bool paused) override;

    asio::awaitable<void> setSessionActive(bool active);
    asio::awaitable<bool> isSessionActive();
    // A new interval takes effect after the sleep in progress.
    asio::awaitable<void> apply(Settings settings);
    // Works started or not; changes neither the status, nor the de-duplicator, nor the store.
    asio::awaitable<WindowPreview> preview();
    asio::awaitable<bool> refreshPermission();
    // One pass, as the timer runs it; returns at once while a pass runs (it is not repeated).
    asio::awaitable<void> pollOnce();
    asio::awaitable<double> pollSeconds();

    // The setting clamped to 10…60 seconds (anything not above 10, NaN included, gives 10).
    static double clampedPollSeconds(double seconds);

private:
    using Self = std::shared_ptr<WindowCollector>;

    void raiseGeneration() { ++generation_; }
    void updatePollingTask();
    bool canRecord(uint64_t generation) const;
    void startActivityTask(uint64_t runID);
    asio::awaitable<bool> refreshPermissionBody();
    asio::awaitable<void> pollOnceBody();
    asio::awaitable<void> record(WindowSample sample, uint64_t generation);
    static asio::awaitable<void> followActivity(std::weak_ptr<WindowCollector> weak, TaskHandle handle,
                                                std::shared_ptr<SessionActivityProvider> activity, uint64_t runID);

    CollectorStatus status_ = CollectorStatus::makeStopped();
    std::shared_ptr<WindowProvider> provider_;
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<SessionActivityProvider> activity_;
    WindowDeduper deduper_;
    double pollSeconds_;
    bool sessionActive_;
    bool paused_ = false;
    std::optional<uint64_t> runID_;  // a counter stands for the run's UUID
    uint64_t nextRunID_ = 0;
    uint64_t generation_ = 0;
    uint64_t permissionRevision_ = 0;
    bool polling_ = false;
    std::optional<TaskHandle> pollTask_;
    std::optional<TaskHandle> activityTask_;
    const Logger& log_;
};

}  // namespace morrowlake
