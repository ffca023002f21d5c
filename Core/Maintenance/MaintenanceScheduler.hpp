#pragma once

#include "Core/Concurrency/Actor.hpp"
#include "Core/Concurrency/AsyncEvent.hpp"
#include "Core/Events/PowerState.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Maintenance/MaintenanceReport.hpp"

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

// What the scheduler publishes after every change.
struct MaintenanceStatus {
    bool isRunning = false;
    std::optional<MaintenanceReport> lastMaintenance;
    std::optional<std::string> lastMaintenanceDay;
    std::optional<std::string> lastError;
    // Shown only while backing off beyond the hourly cadence.
    std::optional<Instant> nextAutomaticRun;

    std::vector<std::string> retentionWarnings() const;
    int64_t databaseSizeBytes() const;
    bool databaseOverBudget() const;

    friend bool operator==(const MaintenanceStatus&, const MaintenanceStatus&) = default;
};

class MaintenanceSchedulerError : public MorrowlakeError {
public:
    enum Code { stopped };
    explicit MaintenanceSchedulerError(Code code);
    Code code() const { return code_; }

private:
    Code code_;
};

// The active flag shared with a pass's shouldContinue, which other threads call.
class MaintenanceLifetime {
public:
    bool active() const;
    // Once; never back.
    void stop();

private:
    mutable std::mutex mutex_;
    bool active_ = true;
};

// The machine's thermal pressure, cool to hot.
enum class ThermalState { nominal, fair, serious, critical };

// The readings behind `canRun`; every call may block briefly and may come from any thread.
class MaintenanceConditions {
public:
    virtual ~MaintenanceConditions() = default;
    // Seconds since the last input event; none when no source could tell.
    virtual std::optional<double> idleSeconds() const = 0;
    virtual bool screenLocked() const = 0;
    virtual PowerState power() const = 0;
    virtual ThermalState thermalState() const = 0;
    virtual bool lowPowerMode() const = 0;
};

// The daily pass as the scheduler drives it (NightlyMaintenance); blocking calls, run on the
// blocking pool. A stopped pass throws CancellationError.
class MaintenancePass {
public:
    using ShouldContinue = std::function<bool()>;
    virtual ~MaintenancePass() = default;
    virtual std::optional<MaintenanceReport> runIfNeeded(ShouldContinue shouldContinue) = 0;
    virtual MaintenanceReport runNow(ShouldContinue shouldContinue) = 0;
    virtual std::optional<std::string> lastRunDay() = 0;
    // The records of days that ended since the last call, stored soon after they end rather
    // than only by the daily pass; cheap when there is nothing to store.
    virtual void storeFinishedDays(ShouldContinue shouldContinue) { (void)shouldContinue; }
};

// Decides when the daily pass runs: only while the machine suits background work, one pass at
// a time, hourly normally and backing off after failures and fruitless over-budget passes.
class MaintenanceScheduler final : public Actor, public std::enable_shared_from_this<MaintenanceScheduler> {
public:
    using CanRun = std::function<bool()>;
    using OnStatus = std::function<void(const MaintenanceStatus&)>;
    using ShouldDefer = std::function<bool()>;

    static constexpr double successInterval = 3600;
    static constexpr double failureInterval = 900;
    static constexpr double failureCap = 14400;
    static constexpr double overBudgetCap = 86400;
    // The application's repeating background activity that calls tick.
    static constexpr const char* activityIdentifier = "com.morrowlake.maintenance";
    static constexpr double activityInterval = 900;
    static constexpr double activityTolerance = 300;

    // Publishes nothing.
    static std::shared_ptr<MaintenanceScheduler> make(ActorContext context, std::shared_ptr<MaintenancePass> maintenance,
                                                      std::shared_ptr<const Clock> clock, CanRun canRun,
                                                      OnStatus onStatus);

    static bool isSuitable(double idleSeconds, bool screenLocked, const PowerState& power, ThermalState thermalState,
                           bool lowPowerMode);
    // isSuitable over the current readings; an unknown idle time counts as idle, or such
    // sessions would never purge.
    static CanRun canRun(std::shared_ptr<const MaintenanceConditions> conditions);
    static double backOff(int consecutiveFailures, int consecutiveFruitlessOverBudget);

    // Never throws.
    asio::awaitable<bool> tick(ShouldDefer shouldDefer);
    // Throws the pass's error or MaintenanceSchedulerError::stopped.
    asio::awaitable<std::optional<MaintenanceReport>> purgeNow();
    // Returns once no pass runs.
    asio::awaitable<void> stop();

    MaintenanceStatus status() const;

    MaintenanceScheduler(ActorContext context, std::shared_ptr<MaintenancePass> maintenance,
                         std::shared_ptr<const Clock> clock, CanRun canRun, OnStatus onStatus);

private:
    using Self = std::shared_ptr<MaintenanceScheduler>;
    using RunResult = Attempt<std::optional<MaintenanceReport>>;

    static asio::awaitable<bool> tickBody(Self self, ShouldDefer shouldDefer);
    static asio::awaitable<std::optional<MaintenanceReport>> purgeBody(Self self);
    static asio::awaitable<void> stopBody(Self self);
    static asio::awaitable<RunResult> run(Self self, bool manual, ShouldDefer shouldDefer);

    // Not a coroutine: it only starts the wait.
    asio::awaitable<void> waitUntilIdle() { return idleWaiters_.wait(); }
    bool isDue(Instant now) const;
    void scheduleNext();
    void publish();
    void setRunning(bool running);

    std::shared_ptr<MaintenancePass> maintenance_;
    std::shared_ptr<const Clock> clock_;
    CanRun canRun_;
    OnStatus onStatus_;
    Instant nextAutomaticRun_ = Instant::min();
    int consecutiveFailures_ = 0;
    int consecutiveFruitlessOverBudget_ = 0;
    std::shared_ptr<MaintenanceLifetime> lifetime_ = std::make_shared<MaintenanceLifetime>();
    AsyncEvent idleWaiters_{true};  // reset while a pass runs; set wakes every waiter once
    mutable std::mutex statusMutex_;
    MaintenanceStatus status_;
};

}  // namespace morrowlake
