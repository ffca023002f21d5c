#pragma once

#include "Collectors/Framework/Collector.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Core/Concurrency/Subscribers.hpp"
#include "Core/Concurrency/TaskHandle.hpp"
#include "Collectors/Framework/SessionBoundaryProvider.hpp"
#include "Collectors/Framework/SessionPresenceProvider.hpp"
#include "Collectors/Framework/SessionSignalSource.hpp"
#include "Collectors/Session/SessionStateMachine.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace morrowlake {

// The presence collector: the one place that decides whether the user is present. It feeds a
// SessionStateMachine from the source's signals, an idle poll and the capture pause, writes each
// flip as a session event, keeps a heartbeat while a session is open, splits sessions at local
// midnight and, at start, closes sessions a crashed run left open.
class SessionCollector final : public PausableCollector,
                               public SessionBoundaryProvider,
                               public SessionPresenceProvider,
                               public Actor,
                               public std::enable_shared_from_this<SessionCollector> {
public:
    static constexpr const char* midnightReason = "midnight";
    static constexpr const char* uncleanExitReason = "unclean_exit";

    // The periods are clamped: threshold at least 30 s, poll at least 1 s, heartbeat at least 5 s.
    // `calendar` gives local midnight (the system's current calendar in the application).
    SessionCollector(ActorContext context, std::shared_ptr<SessionSignalSource> source,
                     std::shared_ptr<EventStore> store, std::shared_ptr<CollectorStateStore> state,
                     std::shared_ptr<const Clock> clock, double idleThreshold, double idlePollSeconds,
                     double heartbeatSeconds, Calendar calendar = Calendar::current());
    ~SessionCollector() override;

    CollectorKind kind() const override { return CollectorKind::session; }
    asio::awaitable<CollectorStatus> status() override;
    asio::awaitable<void> start() override;
    asio::awaitable<void> stop() override;
    asio::awaitable<void> stop(std::string reason);
    asio::awaitable<void> setPaused(bool paused) override;
    asio::awaitable<void> setIdleThreshold(double seconds);

    asio::awaitable<bool> isActive();
    asio::awaitable<bool> isActiveNow() override;
    asio::awaitable<SessionPresence> presence() override;
    asio::awaitable<LatestStream<bool>> activityStream() override;
    asio::awaitable<LatestStream<SessionActivityChange>> activityChanges() override;

    double idleThreshold() const { return idleThreshold_; }
    double idlePollSeconds() const { return idlePollSeconds_; }
    double heartbeatSeconds() const { return heartbeatSeconds_; }

private:
    using Self = std::shared_ptr<SessionCollector>;
    using Output = SessionStateMachine::Output;

    static asio::awaitable<void> startBody(Self self);
    static asio::awaitable<void> stopBody(Self self, std::string reason);
    static asio::awaitable<void> signalLoop(std::weak_ptr<SessionCollector> weak, TaskHandle handle,
                                            LatestStream<SessionSignal> stream, uint64_t run);
    static asio::awaitable<void> idlePass(Self self, uint64_t run);

    asio::awaitable<void> handle(SessionSignal signal);
    asio::awaitable<void> pollIdle();
    asio::awaitable<void> emit(std::optional<Output> output);
    Instant timestamp(const Output& output) const;
    void notifyObservers(Instant at);
    asio::awaitable<void> beat(bool force);
    asio::awaitable<void> splitAtMidnight();
    // Writes the start of a half-written split, if any; false when that write failed.
    asio::awaitable<bool> writeMissingSplitStart();
    asio::awaitable<void> closeDanglingSpans(uint64_t run);
    asio::awaitable<void> removeHeartbeat();
    asio::awaitable<Attempt<void>> writeSession(SessionMarker marker, std::string reason, Instant at);
    void cancelTasks();
    bool isCurrent(uint64_t run) const { return runID_ && *runID_ == run; }

    std::shared_ptr<SessionSignalSource> source_;
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<CollectorStateStore> state_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    double idlePollSeconds_;
    double heartbeatSeconds_;
    double idleThreshold_;
    CollectorStatus status_ = CollectorStatus::makeStopped();
    SessionStateMachine machine_;
    bool paused_ = false;
    std::optional<uint64_t> runID_;
    uint64_t runCounter_ = 0;
    int64_t observationRevision_ = 0;
    std::optional<TaskHandle> signalTask_;
    std::optional<TaskHandle> idleTask_;
    Subscribers<bool> observers_{8};
    Subscribers<SessionActivityChange> boundaryObservers_{8};
    std::optional<Instant> lastStart_;
    std::optional<Instant> presenceStart_;
    std::optional<Instant> presenceEnd_;
    std::optional<Instant> lastHeartbeat_;
    std::optional<Instant> missingSplitStart_;  // the day start of a split whose end is written, not its start
    const Logger& log_;
};

}  // namespace morrowlake
