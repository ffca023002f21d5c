#pragma once

#include "Collectors/Framework/Collector.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Core/Concurrency/SingleFlight.hpp"
#include "Core/Concurrency/TaskHandle.hpp"
#include "Core/Concurrency/TimerLoop.hpp"

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace morrowlake {

// The lifecycle a sampler shares on its strand: a timer pass every `pollSeconds` while it is
// started, enabled and not paused, passes that never overlap, and a generation that any state
// change bumps so a pass outliving it writes nothing.
//
// `Derived` (a friend) supplies:
//   static constexpr const char* pausedText;                        the status while paused
//   static asio::awaitable<void> poll(Self self, int64_t generation);  the pass once admitted
//   void forget();                         drops what passes built (open stretches, a row to continue)
//   void beginWatching();                  optional: runs before the timer starts on start, resume, enable
// A pass re-checks `isCurrent(generation)` after each await.
template <typename Derived>
class PollingCollector : public PausableCollector, public Actor, public std::enable_shared_from_this<Derived> {
public:
    asio::awaitable<CollectorStatus> status() override {
        return onStrand([](Self self) -> asio::awaitable<CollectorStatus> { co_return self->status_; }(shared()));
    }

    // True while the timer task exists.
    asio::awaitable<bool> isPolling() {
        return onStrand([](Self self) -> asio::awaitable<bool> { co_return self->task_.has_value(); }(shared()));
    }

    asio::awaitable<void> start() override {
        return onStrand([](Self self) -> asio::awaitable<void> {
            if (self->started_) co_return;
            self->started_ = true;
            self->beginWatching();
            self->startTimer();
            co_await runPass(self);
        }(shared()));
    }

    asio::awaitable<void> stop() override {
        return onStrand([](Self self) -> asio::awaitable<void> {
            self->started_ = false;
            self->invalidate();
            self->stopTimer();
            self->status_ = CollectorStatus::makeStopped();
            co_return;
        }(shared()));
    }

    asio::awaitable<void> setPaused(bool paused) override {
        return onStrand([](Self self, bool paused) -> asio::awaitable<void> {
            if (paused == self->paused_) co_return;
            self->paused_ = paused;
            self->invalidate();
            if (paused) {
                self->stopTimer();
            } else {
                self->beginWatching();
                self->startTimer();
            }
            co_await runPass(self);
        }(shared(), paused));
    }

    asio::awaitable<void> setEnabled(bool enabled) {
        return onStrand([](Self self, bool enabled) -> asio::awaitable<void> {
            if (enabled == self->enabled_) co_return;
            self->enabled_ = enabled;
            self->invalidate();
            if (enabled) {
                self->beginWatching();
                self->startTimer();
            } else {
                self->stopTimer();
            }
            co_await runPass(self);
        }(shared(), enabled));
    }

    asio::awaitable<void> pollOnce() {
        return onStrand([](Self self) -> asio::awaitable<void> { co_await runPass(self); }(shared()));
    }

protected:
    using Self = std::shared_ptr<Derived>;

    PollingCollector(ActorContext context, bool enabled, double pollSeconds)
        : Actor(std::move(context)), enabled_(enabled), pollSeconds_(pollSeconds) {}

    // True while no state change has come since the pass that read `generation` began.
    bool isCurrent(int64_t generation) const {
        return started_ && enabled_ && !paused_ && generation_ == generation;
    }

    void beginWatching() {}

    // One write of a stretch (`tryBlocking`): the row it now lives in, or why the store refused
    // it; a collector never throws to its owner.
    using WriteOutcome = Attempt<std::optional<int64_t>>;

    CollectorStatus status_ = CollectorStatus::makeStopped();
    bool enabled_;
    bool paused_ = false;
    bool started_ = false;
    int64_t generation_ = 0;

private:
    Self shared() { return this->shared_from_this(); }
    Derived& derived() { return static_cast<Derived&>(*this); }

    static asio::awaitable<void> runPass(Self self) {
        // Named, not a temporary (coroutine rules, docs/ARCHITECTURE.md).
        SingleFlight::Pass pass = [self] { return admittedPass(self); };
        co_await self->flight_.run(std::move(pass));
    }

    // A stopped collector does nothing; a disabled or paused one only says so.
    static asio::awaitable<void> admittedPass(Self self) {
        if (!self->started_) co_return;
        if (!self->enabled_) {
            self->status_ = CollectorStatus::makeDisabled();
            co_return;
        }
        if (self->paused_) {
            self->status_ = CollectorStatus::makeNotice(Derived::pausedText);
            co_return;
        }
        co_await Derived::poll(self, self->generation_);
    }

    void invalidate() {
        assert(this->isOnStrand());
        ++generation_;
        derived().forget();
    }

    void startTimer() {
        assert(this->isOnStrand());
        if (!started_ || !enabled_ || paused_ || task_) return;
        const double seconds = pollSeconds_;
        task_ = TimerLoop<Derived>::start(
            strand(), *context().timers, this->weak_from_this(), [seconds] { return seconds; },
            [](Self self) { return runPass(std::move(self)); });
    }

    void stopTimer() {
        if (task_) task_->cancel();
        task_.reset();
    }

    const double pollSeconds_;
    SingleFlight flight_;
    std::optional<TaskHandle> task_;
};

}  // namespace morrowlake
