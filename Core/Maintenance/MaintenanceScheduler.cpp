#include "Core/Maintenance/MaintenanceScheduler.hpp"

#include "Core/Foundation/CancellationError.hpp"
#include "Core/Foundation/Log.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace morrowlake {

namespace {

std::chrono::system_clock::duration seconds(double value) {
    return std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(value));
}

bool isFruitless(const std::optional<MaintenanceReport>& report) {
    return report && report->overBudget && report->purgedDays.empty();
}

}  // namespace

std::vector<std::string> MaintenanceStatus::retentionWarnings() const {
    return lastMaintenance ? lastMaintenance->warnings() : std::vector<std::string>{};
}

int64_t MaintenanceStatus::databaseSizeBytes() const { return lastMaintenance ? lastMaintenance->dbSizeBytes : 0; }

bool MaintenanceStatus::databaseOverBudget() const { return lastMaintenance && lastMaintenance->overBudget; }

MaintenanceSchedulerError::MaintenanceSchedulerError(Code code)
    : MorrowlakeError("Cleanup is restarting. Try Purge now again in a moment."), code_(code) {}

bool MaintenanceLifetime::active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

void MaintenanceLifetime::stop() {
    std::lock_guard lock(mutex_);
    active_ = false;
}

MaintenanceScheduler::MaintenanceScheduler(ActorContext context, std::shared_ptr<MaintenancePass> maintenance,
                                           std::shared_ptr<const Clock> clock, CanRun canRun, OnStatus onStatus)
    : Actor(std::move(context)),
      maintenance_(std::move(maintenance)),
      clock_(std::move(clock)),
      canRun_(std::move(canRun)),
      onStatus_(std::move(onStatus)) {}

std::shared_ptr<MaintenanceScheduler> MaintenanceScheduler::make(ActorContext context,
                                                                 std::shared_ptr<MaintenancePass> maintenance,
                                                                 std::shared_ptr<const Clock> clock, CanRun canRun,
                                                                 OnStatus onStatus) {
    return std::make_shared<MaintenanceScheduler>(std::move(context), std::move(maintenance), std::move(clock),
                                                  std::move(canRun), std::move(onStatus));
}

bool MaintenanceScheduler::isSuitable(double idleSeconds, bool screenLocked, const PowerState& power,
                                      ThermalState thermalState, bool lowPowerMode) {
    if (!screenLocked && !(idleSeconds >= 120.0)) return false;
    if (power.onBattery && power.batteryPercent && *power.batteryPercent < 30) return false;
    if (thermalState == ThermalState::serious || thermalState == ThermalState::critical) return false;
    return !lowPowerMode;
}

MaintenanceScheduler::CanRun MaintenanceScheduler::canRun(std::shared_ptr<const MaintenanceConditions> conditions) {
    return [conditions = std::move(conditions)] {
        auto idle = conditions->idleSeconds().value_or(std::numeric_limits<double>::infinity());
        return isSuitable(idle, conditions->screenLocked(), conditions->power(), conditions->thermalState(),
                          conditions->lowPowerMode());
    };
}

double MaintenanceScheduler::backOff(int consecutiveFailures, int consecutiveFruitlessOverBudget) {
    if (consecutiveFailures >= 1)
        return std::min(failureInterval * std::pow(2.0, std::min(consecutiveFailures, 20) - 1), failureCap);
    if (consecutiveFruitlessOverBudget >= 1)
        return std::min(successInterval * std::pow(2.0, std::min(consecutiveFruitlessOverBudget, 20) - 1),
                        overBudgetCap);
    return successInterval;
}

MaintenanceStatus MaintenanceScheduler::status() const {
    std::lock_guard lock(statusMutex_);
    return status_;
}

asio::awaitable<bool> MaintenanceScheduler::tick(ShouldDefer shouldDefer) {
    return onStrand(tickBody(shared_from_this(), std::move(shouldDefer)));
}

asio::awaitable<std::optional<MaintenanceReport>> MaintenanceScheduler::purgeNow() {
    return onStrand(purgeBody(shared_from_this()));
}

asio::awaitable<void> MaintenanceScheduler::stop() { return onStrand(stopBody(shared_from_this())); }

bool MaintenanceScheduler::isDue(Instant now) const {
    if (now >= nextAutomaticRun_) return true;
    // No delay is ever longer than a day: a due time further ahead means the clock went back.
    return nextAutomaticRun_ - now > seconds(overBudgetCap);
}

void MaintenanceScheduler::scheduleNext() {
    double delay = backOff(consecutiveFailures_, consecutiveFruitlessOverBudget_);
    nextAutomaticRun_ = clock_->now() + seconds(delay);
    {
        std::lock_guard lock(statusMutex_);
        status_.nextAutomaticRun = delay > successInterval ? std::optional<Instant>(nextAutomaticRun_) : std::nullopt;
    }
    publish();
}

void MaintenanceScheduler::publish() {
    auto snapshot = status();
    if (onStatus_) onStatus_(snapshot);
}

void MaintenanceScheduler::setRunning(bool running) {
    std::lock_guard lock(statusMutex_);
    status_.isRunning = running;
}

asio::awaitable<bool> MaintenanceScheduler::tickBody(Self self, ShouldDefer shouldDefer) {
    if (!self->lifetime_->active()) co_return false;
    if (self->status().isRunning) co_return false;
    if (!self->canRun_()) co_return false;
    if (shouldDefer && shouldDefer()) co_return false;
    if (!self->isDue(self->clock_->now())) {
        // A day that ended since gets its records at the first suitable tick; a due pass stores them itself.
        MaintenancePass::ShouldContinue shouldContinue = [lifetime = self->lifetime_, canRun = self->canRun_, shouldDefer] {
            return lifetime->active() && canRun() && !(shouldDefer && shouldDefer());
        };
        auto step = [maintenance = self->maintenance_, shouldContinue]() -> bool {
            maintenance->storeFinishedDays(shouldContinue);
            return true;
        };
        auto stored = co_await self->tryBlocking(std::move(step));
        if (!stored && !isCancellation(stored.failure()))
            Logger("retention").failure("Storing the finished days' records failed", stored.failure(), LogLevel::notice);
        co_return true;
    }

    auto result = co_await run(self, false, shouldDefer);
    if (result) {
        self->consecutiveFailures_ = 0;
        if (isFruitless(*result))
            ++self->consecutiveFruitlessOverBudget_;
        else
            self->consecutiveFruitlessOverBudget_ = 0;
        self->scheduleNext();
        co_return true;
    }
    if (isCancellation(result.failure())) co_return false;
    Logger("retention").failure("Automatic maintenance failed", result.failure());
    ++self->consecutiveFailures_;
    self->scheduleNext();
    co_return false;
}

asio::awaitable<std::optional<MaintenanceReport>> MaintenanceScheduler::purgeBody(Self self) {
    while (self->status().isRunning) {
        if (!self->lifetime_->active()) throw MaintenanceSchedulerError(MaintenanceSchedulerError::stopped);
        co_await self->waitUntilIdle();
    }
    if (!self->lifetime_->active()) throw MaintenanceSchedulerError(MaintenanceSchedulerError::stopped);

    ShouldDefer never = [] { return false; };
    auto result = co_await run(self, true, std::move(never));
    auto report = result.value();  // rethrows the pass's failure
    if (report && !isFruitless(report)) {
        self->consecutiveFailures_ = 0;
        self->consecutiveFruitlessOverBudget_ = 0;
        self->nextAutomaticRun_ = Instant::min();
        {
            std::lock_guard lock(self->statusMutex_);
            self->status_.nextAutomaticRun.reset();
        }
        self->publish();
    }
    co_return report;
}

asio::awaitable<void> MaintenanceScheduler::stopBody(Self self) {
    self->lifetime_->stop();
    if (self->status().isRunning) co_await self->waitUntilIdle();
}

asio::awaitable<MaintenanceScheduler::RunResult> MaintenanceScheduler::run(Self self, bool manual,
                                                                            ShouldDefer shouldDefer) {
    if (!self->lifetime_->active() || self->status().isRunning) co_return RunResult::success(std::nullopt);
    self->idleWaiters_.reset();
    self->setRunning(true);
    self->publish();

    MaintenancePass::ShouldContinue shouldContinue = [lifetime = self->lifetime_, canRun = self->canRun_,
                                                      shouldDefer, manual] {
        if (!lifetime->active()) return false;
        if (manual) return true;
        return canRun() && !(shouldDefer && shouldDefer());
    };
    auto pass = [maintenance = self->maintenance_, shouldContinue, manual]() -> std::optional<MaintenanceReport> {
        if (manual) return maintenance->runNow(shouldContinue);
        return maintenance->runIfNeeded(shouldContinue);
    };
    auto result = co_await self->tryBlocking(std::move(pass));

    std::exception_ptr failure = result.failure();
    if (result) {
        auto readDay = [maintenance = self->maintenance_] { return maintenance->lastRunDay(); };
        auto day = co_await self->tryBlocking(std::move(readDay));
        std::lock_guard lock(self->statusMutex_);
        if (*result) self->status_.lastMaintenance = **result;
        if (day) {
            self->status_.lastMaintenanceDay = *day;
            self->status_.lastError.reset();
        } else {
            failure = day.failure();
        }
    }
    if (failure && !isCancellation(failure)) {
        std::lock_guard lock(self->statusMutex_);
        self->status_.lastError = describe(failure);
    }
    self->setRunning(false);
    self->publish();
    self->idleWaiters_.set();
    if (failure) co_return RunResult::failed(failure);
    co_return result;
}

}  // namespace morrowlake
