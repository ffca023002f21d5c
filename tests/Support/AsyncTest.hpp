#pragma once

// Drives coroutines on one io_context in the test thread, with manual timers, so that nothing
// in a test waits on real time.

#include "Core/Concurrency/ActorContext.hpp"
#include "Core/Concurrency/Timer.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace morrowlake::testing {

// Timers that fire only when the test advances their clock.
class ManualTimers final : public TimerFactory {
public:
    class ManualTimer final : public Timer {
    public:
        ManualTimer(ManualTimers& owner, const asio::any_io_executor& executor) : owner_(owner), signal_(executor) {}

        asio::awaitable<bool> wait(double seconds) override {
            if (cancelled_) co_return false;
            deadline_ = owner_.now_ + (seconds > 0 ? seconds : 0);
            fired_ = false;
            pending_ = true;
            requested_ = seconds;
            if (deadline_ <= owner_.now_) fired_ = true;
            signal_.expires_at(fired_ ? asio::steady_timer::time_point::min() : asio::steady_timer::time_point::max());
            asio::error_code error;
            co_await signal_.async_wait(asio::redirect_error(asio::use_awaitable, error));
            pending_ = false;
            co_return fired_ && !cancelled_;
        }

        void cancel() override {
            cancelled_ = true;
            signal_.cancel();
        }

        bool isPending() const { return pending_; }
        double deadline() const { return deadline_; }
        double requested() const { return requested_; }

    private:
        friend class ManualTimers;
        void fire() {
            fired_ = true;
            signal_.cancel();
        }
        ManualTimers& owner_;
        asio::steady_timer signal_;
        double deadline_ = 0;
        double requested_ = 0;
        bool pending_ = false;
        bool fired_ = false;
        bool cancelled_ = false;
    };

    std::shared_ptr<Timer> makeTimer(const asio::any_io_executor& executor) override {
        auto timer = std::make_shared<ManualTimer>(*this, executor);
        timers_.push_back(timer);
        return timer;
    }

    // Moves the clock on and fires every sleep whose deadline has come.
    void advance(double seconds) {
        now_ += seconds;
        for (auto& weak : timers_)
            if (auto timer = weak.lock(); timer && timer->pending_ && !timer->fired_ && timer->deadline_ <= now_)
                timer->fire();
    }

    // The durations asked for by the sleeps now pending.
    std::vector<double> pendingSleeps() const {
        std::vector<double> result;
        for (auto& weak : timers_)
            if (auto timer = weak.lock(); timer && timer->pending_ && !timer->fired_) result.push_back(timer->requested_);
        return result;
    }

    double now() const { return now_; }

private:
    double now_ = 0;
    std::vector<std::weak_ptr<ManualTimer>> timers_;
};

// One io_context standing for both the actor pool and the blocking pool.
class AsyncTest {
public:
    AsyncTest() : timers_(std::make_shared<ManualTimers>()) {}

    ActorContext context() { return ActorContext{io_.get_executor(), io_.get_executor(), timers_}; }
    asio::io_context& io() { return io_; }
    ManualTimers& timers() { return *timers_; }

    // Runs every ready handler; returns how many ran.
    std::size_t drain() {
        io_.restart();
        return io_.poll();
    }

    // Runs an operation to its end; throws when it cannot finish without time passing.
    template <typename T>
    T run(asio::awaitable<T> operation) {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
        std::exception_ptr failure;
        bool done = false;
        asio::co_spawn(io_, std::move(operation), [&](std::exception_ptr error, auto... value) {
            failure = error;
            if constexpr (!std::is_void_v<T>) {
                if (!error) result.emplace(std::move(value)...);
            }
            done = true;
        });
        drain();
        if (!done) throw std::logic_error("the operation is still waiting");
        if (failure) std::rethrow_exception(failure);
        if constexpr (!std::is_void_v<T>) return std::move(*result);
    }

    // Starts an operation without waiting for it; `done` turns true at its end.
    template <typename T>
    std::shared_ptr<bool> spawn(asio::awaitable<T> operation) {
        auto done = std::make_shared<bool>(false);
        asio::co_spawn(io_, std::move(operation), [done](std::exception_ptr, auto...) { *done = true; });
        return done;
    }

    // Advances the manual clock and runs what became ready.
    void advance(double seconds) {
        timers_->advance(seconds);
        drain();
    }

private:
    asio::io_context io_;
    std::shared_ptr<ManualTimers> timers_;
};

}  // namespace morrowlake::testing
