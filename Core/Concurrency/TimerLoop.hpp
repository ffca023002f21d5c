#pragma once

#include "Core/Concurrency/TaskHandle.hpp"
#include "Core/Concurrency/Timer.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <functional>
#include <memory>

namespace morrowlake {

// A sampler's timer task: sleeps `period()` on the continuous clock, then re-enters its owner
// through `pass`. It holds the owner weakly (strongly only during a pass) and ends when the
// owner is gone or the handle is cancelled; an interrupted sleep just loops to that check.
template <typename Target>
class TimerLoop {
public:
    using Pass = std::function<asio::awaitable<void>(std::shared_ptr<Target>)>;

    // Spawns the loop on `strand` (the owner's); with `passFirst` the first pass runs at once.
    static TaskHandle start(const asio::any_io_executor& strand, TimerFactory& timers, std::weak_ptr<Target> target,
                            std::function<double()> period, Pass pass, bool passFirst = false) {
        TaskHandle handle;
        auto timer = timers.makeTimer(strand);
        handle.onCancel([timer] { timer->cancel(); });
        asio::co_spawn(strand, run(handle, timer, std::move(target), std::move(period), std::move(pass), passFirst),
                       asio::detached);
        return handle;
    }

private:
    static asio::awaitable<void> run(TaskHandle handle, std::shared_ptr<Timer> timer, std::weak_ptr<Target> target,
                                     std::function<double()> period, Pass pass, bool passFirst) {
        bool first = true;
        while (!handle.isCancelled()) {
            if (!(first && passFirst)) co_await timer->wait(period());
            first = false;
            if (handle.isCancelled()) co_return;
            auto strong = target.lock();
            if (!strong) co_return;
            co_await pass(std::move(strong));
        }
    }
};

}  // namespace morrowlake
