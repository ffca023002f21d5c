#pragma once

#include "Core/Concurrency/Timer.hpp"

#include <asio/any_io_executor.hpp>

#include <memory>

namespace morrowlake {

// Where actors run: `executor` is the shared pool the actors' strands sit on, `blocking` the
// small separate pool for blocking reads of the system, `timers` the continuous-clock timers.
// Tests pass one single-threaded io_context for both and manual timers.
struct ActorContext {
    asio::any_io_executor executor;
    asio::any_io_executor blocking;
    std::shared_ptr<TimerFactory> timers;

    // Boot-clock timers on the given executors.
    static ActorContext make(asio::any_io_executor executor, asio::any_io_executor blocking);
};

}  // namespace morrowlake
