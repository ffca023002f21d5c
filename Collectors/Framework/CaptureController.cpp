#include "Collectors/Framework/CaptureController.hpp"

#include "Collectors/Framework/CollectorsStateKeys.hpp"
#include "Core/Events/CaptureExclusions.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <cmath>
#include <ctime>

namespace morrowlake {
namespace {

// A date's default text form: "2024-05-01 12:00:00 +0000".
std::string defaultText(Instant instant) {
    std::time_t seconds = static_cast<std::time_t>(unixSeconds(instant));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

// Log calls with arguments stay out of coroutine bodies (coroutine rules, docs/ARCHITECTURE.md).
void notice(const Logger& log, const char* format, std::string_view argument = {}) {
    if (argument.empty()) log.notice(format);
    else log.notice(format, {argument});
}

}  // namespace

CaptureController::CaptureController(ActorContext context, std::shared_ptr<CollectorStateStore> state,
                                     std::shared_ptr<const Clock> clock, Calendar calendar, bool enabled)
    : Actor(std::move(context)), state_(std::move(state)), clock_(std::move(clock)), calendar_(std::move(calendar)),
      enabled_(enabled), log_(Log::collectors()) {}

bool CaptureController::isPausedNow() const { return pausedUntil_ && clock_->now() < *pausedUntil_; }

bool CaptureController::shouldPause() const { return isPausedNow() || !enabled_ || suspensionCount_ > 0; }

asio::awaitable<std::optional<Instant>> CaptureController::pausedUntil() {
    return onStrand([](Self self) -> asio::awaitable<std::optional<Instant>> {
        co_return self->pausedUntil_;
    }(shared_from_this()));
}

asio::awaitable<bool> CaptureController::isPaused() {
    return onStrand([](Self self) -> asio::awaitable<bool> { co_return self->isPausedNow(); }(shared_from_this()));
}

asio::awaitable<void> CaptureController::registerCollector(std::shared_ptr<PausableCollector> collector) {
    return registerCollectors({std::move(collector)});
}

asio::awaitable<void> CaptureController::registerCollectors(std::vector<std::shared_ptr<PausableCollector>> list) {
    return onStrand([](Self self, std::vector<std::shared_ptr<PausableCollector>> list) -> asio::awaitable<void> {
        for (auto& collector : list) {
            self->collectors_.push_back(collector);
            ++self->revision_;
            if (self->shouldPause()) co_await self->applyPauseState();
        }
    }(shared_from_this(), std::move(list)));
}

asio::awaitable<void> CaptureController::removeAll() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        self->collectors_.clear();
        ++self->revision_;
        co_return;
    }(shared_from_this()));
}

asio::awaitable<void> CaptureController::applyPauseState() {
    int64_t noted = revision_;
    auto list = collectors_;
    while (!list.empty()) {
        for (auto& collector : list) {
            bool pause = shouldPause();  // the clock is read afresh for each collector
            co_await collector->setPaused(pause);
        }
        if (revision_ == noted) break;
        noted = revision_;
        list = collectors_;
    }
}

asio::awaitable<void> CaptureController::persistPausedUntil() {
    if (!state_) co_return;
    auto state = state_;
    while (true) {
        int64_t noted = revision_;
        std::optional<Instant> value = pausedUntil_;
        auto write = [state, value]() {
            if (value) state->setDate(*value, CollectorsStateKeys::capturePausedUntil);
            else state->set(std::nullopt, CollectorsStateKeys::capturePausedUntil);
        };
        // Dropped: the in-memory pause still holds and its timer still ends it.
        Attempt<void> written = co_await tryBlocking(std::move(write));
        if (!written) log_.failure("Could not persist the pause", written.failure());
        if (revision_ == noted) break;
    }
}

asio::awaitable<void> CaptureController::recordExclusion(Exclusion change, std::optional<Instant> until) {
    if (!state_) co_return;
    auto state = state_;
    int64_t now = unixSeconds(clock_->now());
    std::optional<int64_t> end;
    if (until) end = unixSeconds(*until);
    // One store update per change: a reader never sees the window closed but not yet reopened.
    auto update = [state, change, now, end]() {
        state->updateCaptureExclusions(CaptureExclusions::allToolsKey, now, [&](CaptureExclusions& windows) {
            switch (change) {
                case Exclusion::openUntilDeadline: windows.open(now, end); break;
                case Exclusion::openWithoutEnd: windows.open(now, std::nullopt); break;
                case Exclusion::close: windows.close(now); break;
                case Exclusion::closeThenOpenUntilDeadline:
                    windows.close(now);
                    windows.open(now, end);
                    break;
            }
        });
    };
    Attempt<void> recorded = co_await tryBlocking(std::move(update));
    if (!recorded) log_.failure("Could not record the pause window for the agent readers", recorded.failure());
}

Instant CaptureController::resumeDate(PauseDuration duration) const {
    Instant now = clock_->now();
    if (duration == PauseDuration::oneHour) return now + std::chrono::seconds(3600);
    Instant tomorrow = calendar_.adding(Calendar::Field::day, 1, now).value_or(now + std::chrono::seconds(86400));
    return calendar_.startOfDay(tomorrow).value_or(tomorrow);
}

void CaptureController::scheduleExpiry(Instant deadline) {
    if (expiryTask_) expiryTask_->cancel();
    double delay = std::chrono::duration<double>(deadline - clock_->now()).count();
    if (!(delay > 0)) delay = 0;
    TaskHandle handle;
    auto timer = context().timers->makeTimer(strand());
    handle.onCancel([timer] { timer->cancel(); });
    expiryTask_ = handle;
    asio::co_spawn(strand(), expiryTask(weak_from_this(), handle, timer, delay, deadline), asio::detached);
}

asio::awaitable<void> CaptureController::expiryTask(std::weak_ptr<CaptureController> weak, TaskHandle handle,
                                                    std::shared_ptr<Timer> timer, double delay, Instant deadline) {
    co_await timer->wait(delay);
    if (handle.isCancelled()) co_return;
    auto self = weak.lock();
    if (!self) co_return;
    co_await self->expirePause(deadline);
}

asio::awaitable<void> CaptureController::expirePause(Instant deadline) {
    if (pausedUntil_ != deadline) co_return;
    if (clock_->now() >= deadline) co_await resumeBody();
    else scheduleExpiry(deadline);  // the timer woke early
}

asio::awaitable<void> CaptureController::restore() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        if (!self->state_) co_return;
        int64_t noted = self->revision_;
        auto state = self->state_;
        auto read = [state] { return state->date(CollectorsStateKeys::capturePausedUntil); };
        Attempt<std::optional<Instant>> attempt = co_await self->tryBlocking(std::move(read));
        if (!attempt) self->log_.failure("Could not read the stored pause", attempt.failure());
        const std::optional<Instant> stored = attempt ? *attempt : std::nullopt;
        if (!stored) co_return;
        if (self->revision_ != noted) co_return;  // a pause or resume ran meanwhile
        if (!(self->clock_->now() < *stored)) {
            co_await self->persistPausedUntil();  // removes the stale key
            co_return;
        }
        self->pausedUntil_ = stored;
        ++self->revision_;
        self->scheduleExpiry(*stored);
        co_await self->applyPauseState();
        notice(self->log_, "Capture is paused until %{public}s", defaultText(*stored));
    }(shared_from_this()));
}

asio::awaitable<void> CaptureController::setEnabled(bool enabled) {
    return onStrand([](Self self, bool enabled) -> asio::awaitable<void> {
        bool changed = self->enabled_ != enabled;
        self->enabled_ = enabled;
        ++self->revision_;
        // Switched off: agent activity is excluded from now on without an end; switched on:
        // the window closes, unless a timed pause still runs, which keeps its own end.
        if (changed && !enabled) co_await self->recordExclusion(Exclusion::openWithoutEnd, std::nullopt);
        if (changed && enabled) {
            if (self->isPausedNow())
                co_await self->recordExclusion(Exclusion::closeThenOpenUntilDeadline, self->pausedUntil_);
            else
                co_await self->recordExclusion(Exclusion::close, std::nullopt);
        }
        co_await self->applyPauseState();
    }(shared_from_this(), enabled));
}

asio::awaitable<void> CaptureController::pause(PauseDuration duration) {
    return onStrand([](Self self, PauseDuration duration) -> asio::awaitable<void> {
        Instant deadline = self->resumeDate(duration);
        self->pausedUntil_ = deadline;
        ++self->revision_;
        self->scheduleExpiry(deadline);
        co_await self->persistPausedUntil();
        // With capture switched off its open-ended window already covers the pause.
        if (self->enabled_) co_await self->recordExclusion(Exclusion::openUntilDeadline, deadline);
        co_await self->applyPauseState();
        notice(self->log_, "Capture paused %{public}s", duration.rawValue());
    }(shared_from_this(), duration));
}

asio::awaitable<void> CaptureController::resumeBody() {
    if (expiryTask_) expiryTask_->cancel();
    expiryTask_.reset();
    pausedUntil_.reset();
    ++revision_;
    co_await persistPausedUntil();
    // With capture switched off the open-ended window stays open.
    if (enabled_) co_await recordExclusion(Exclusion::close, std::nullopt);
    co_await applyPauseState();
    notice(log_, "Capture resumed");
}

asio::awaitable<void> CaptureController::resume() {
    return onStrand([](Self self) -> asio::awaitable<void> { co_await self->resumeBody(); }(shared_from_this()));
}

asio::awaitable<void> CaptureController::suspendForHistoryRemoval() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        ++self->suspensionCount_;
        ++self->revision_;
        co_await self->applyPauseState();
    }(shared_from_this()));
}

asio::awaitable<void> CaptureController::finishHistoryRemoval() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        self->suspensionCount_ = std::max<int64_t>(0, self->suspensionCount_ - 1);
        ++self->revision_;
        co_await self->applyPauseState();
    }(shared_from_this()));
}

}  // namespace morrowlake
