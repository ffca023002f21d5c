#pragma once

#include "Collectors/Framework/Collector.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Core/Concurrency/TaskHandle.hpp"
#include "Collectors/Framework/PauseDuration.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace morrowlake {

// The one switch that pauses and resumes every pausable collector together. Three inputs hold
// capture off: a timed pause (persisted, ended by its own boot-clock timer), the capture switch
// and counted history-removal suspensions. `revision` moves with every change, so a pause push
// that an operation overtook runs again and a stale restore gives up.
class CaptureController final : public Actor, public std::enable_shared_from_this<CaptureController> {
public:
    CaptureController(ActorContext context, std::shared_ptr<CollectorStateStore> state,
                      std::shared_ptr<const Clock> clock, Calendar calendar, bool enabled);

    asio::awaitable<std::optional<Instant>> pausedUntil();
    asio::awaitable<bool> isPaused();

    // `register` is a keyword. Appends without a duplicate check.
    asio::awaitable<void> registerCollector(std::shared_ptr<PausableCollector> collector);
    asio::awaitable<void> registerCollectors(std::vector<std::shared_ptr<PausableCollector>> collectors);
    asio::awaitable<void> removeAll();

    asio::awaitable<void> restore();
    asio::awaitable<void> setEnabled(bool enabled);
    asio::awaitable<void> pause(PauseDuration duration);
    asio::awaitable<void> resume();
    Instant resumeDate(PauseDuration duration) const;
    asio::awaitable<void> suspendForHistoryRemoval();
    asio::awaitable<void> finishHistoryRemoval();

private:
    using Self = std::shared_ptr<CaptureController>;
    enum class Exclusion { openUntilDeadline, openWithoutEnd, close, closeThenOpenUntilDeadline };

    bool isPausedNow() const;
    bool shouldPause() const;
    asio::awaitable<void> applyPauseState();
    asio::awaitable<void> persistPausedUntil();
    asio::awaitable<void> recordExclusion(Exclusion change, std::optional<Instant> until);
    void scheduleExpiry(Instant deadline);
    asio::awaitable<void> expirePause(Instant deadline);
    asio::awaitable<void> resumeBody();
    static asio::awaitable<void> expiryTask(std::weak_ptr<CaptureController> weak, TaskHandle handle,
                                            std::shared_ptr<Timer> timer, double delay, Instant deadline);

    std::vector<std::shared_ptr<PausableCollector>> collectors_;
    std::shared_ptr<CollectorStateStore> state_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    int64_t suspensionCount_ = 0;
    bool enabled_;
    int64_t revision_ = 0;
    std::optional<TaskHandle> expiryTask_;
    const Logger& log_;
    std::optional<Instant> pausedUntil_;
};

}  // namespace morrowlake
