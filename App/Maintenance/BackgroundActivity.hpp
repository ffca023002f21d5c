#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/strand.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Core/Concurrency/AsyncEvent.hpp"
#include "Core/Concurrency/Timer.hpp"

namespace morrowlake {

// A repeating background activity on the continuous clock: fires every `interval` seconds
// (boot-clock timers keep counting through a suspend and run at most 30 s late, inside the
// tolerance) until invalidated. A firing's handler runs to its end before the next sleep
// starts, so firings never overlap. Nothing on Linux asks a running activity to defer.
class BackgroundActivity : public std::enable_shared_from_this<BackgroundActivity> {
public:
    enum class Result { finished, deferred };
    using Handler = std::function<asio::awaitable<Result>()>;

    BackgroundActivity(std::string identifier, double interval, double tolerance, const asio::any_io_executor& executor,
                       std::shared_ptr<TimerFactory> timers);

    const std::string& identifier() const { return identifier_; }
    double interval() const { return interval_; }
    double tolerance() const { return tolerance_; }
    bool repeats() const { return true; }
    bool shouldDefer() const { return false; }

    // Once; a second call is ignored.
    void schedule(Handler handler);
    // Fires no more; a running handler finishes. Any thread.
    void invalidate();
    // Returns once the loop has ended and let go of its handler (at once when never scheduled), so
    // what the handler holds is released before its owner goes on, never at the process's exit.
    asio::awaitable<void> ended();
    bool isValid() const { return !invalidated_.load(); }

private:
    static asio::awaitable<void> loop(std::shared_ptr<BackgroundActivity> self, Handler handler);

    std::string identifier_;
    double interval_;
    double tolerance_;
    asio::strand<asio::any_io_executor> strand_;
    std::shared_ptr<Timer> timer_;  // used on the strand only
    std::atomic<bool> invalidated_{false};
    bool scheduled_ = false;
    AsyncEvent ended_;
};

// The activity as the firing handler and the tick's defer question see it: held weakly, so the
// handler does not keep the activity alive.
class ActivityDeferral {
public:
    explicit ActivityDeferral(std::weak_ptr<BackgroundActivity> activity) : activity(std::move(activity)) {}
    // False once the activity is gone.
    bool shouldDefer() const {
        auto strong = activity.lock();
        return strong && strong->shouldDefer();
    }
    std::weak_ptr<BackgroundActivity> activity;
};

}  // namespace morrowlake
