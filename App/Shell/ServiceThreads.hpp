#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "App/Shell/MainTask.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Core/Concurrency/ActorContext.hpp"

namespace morrowlake {

// The running application's worker threads: the shared pool the actors' strands sit on and
// the small pool for blocking system reads (database opening, keyring calls). Both stop and
// join when this goes, after every service has been shut down.
class ServiceThreads {
public:
    explicit ServiceThreads(std::size_t workers = 4, std::size_t blocking = 2);
    ~ServiceThreads();
    ServiceThreads(const ServiceThreads&) = delete;
    ServiceThreads& operator=(const ServiceThreads&) = delete;

    asio::any_io_executor executor() { return workers_.get_executor(); }
    asio::any_io_executor blocking() { return blocking_.get_executor(); }
    ActorContext context() { return ActorContext::make(executor(), blocking()); }

    // Resumes once every job handed to the pools before the call has ended and its result has
    // come back to the main loop, for `rounds` rounds (a result may start the next job). The
    // quit path waits for it, so no task is left waiting on a loop that has ended.
    MainTask<void> settle(int rounds = 2);

private:
    std::size_t workerCount_;
    std::size_t blockingCount_;
    asio::thread_pool workers_;
    asio::thread_pool blocking_;
};

namespace detail {

// Runs an asio operation on its executor and resumes the awaiting main-thread task on the Qt
// loop with the value or the failure. Lives in the awaiting frame until that resumption.
template <typename T>
struct ExecutorAwaiter {
    ExecutorAwaiter(asio::any_io_executor executor, asio::awaitable<T> operation)
        : executor(std::move(executor)), operation(std::move(operation)) {}

    asio::any_io_executor executor;
    asio::awaitable<T> operation;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr failure;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        asio::co_spawn(executor, run(std::move(operation), this),
                       [awaiting](std::exception_ptr) { resumeOnMainLoop(awaiting); });
    }
    T await_resume() {
        if (failure) std::rethrow_exception(failure);
        if constexpr (!std::is_void_v<T>) return std::move(*value);
    }

    static asio::awaitable<void> run(asio::awaitable<T> body, ExecutorAwaiter* self) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(body);
            } else {
                self->value.emplace(co_await std::move(body));
            }
        } catch (...) {
            self->failure = std::current_exception();
        }
    }
};

}  // namespace detail

// Awaits an actor's or a pool's asio operation from a main-thread task.
// Awaiters and operands are named locals: g++ 12 may destroy a temporary inside a co_await
// expression twice.
template <typename T>
MainTask<T> onExecutor(asio::any_io_executor executor, asio::awaitable<T> operation) {
    detail::ExecutorAwaiter<T> awaiter(std::move(executor), std::move(operation));
    if constexpr (std::is_void_v<T>) {
        co_await awaiter;
    } else {
        co_return co_await awaiter;
    }
}

// Runs a blocking call on the given pool, never on the main thread.
template <typename F>
MainTask<std::invoke_result_t<F>> offMainThread(asio::any_io_executor pool, F call) {
    using Result = std::invoke_result_t<F>;
    auto body = [](F work) -> asio::awaitable<Result> { co_return work(); };
    MainTask<Result> task = onExecutor(std::move(pool), body(std::move(call)));
    if constexpr (std::is_void_v<Result>) {
        co_await std::move(task);
    } else {
        co_return co_await std::move(task);
    }
}

// As `offMainThread`, but the call's throw comes back as the attempt's failure, for bodies that
// cannot await inside a catch block.
template <typename F>
MainTask<Attempt<std::invoke_result_t<F>>> tryOffMainThread(asio::any_io_executor pool, F call) {
    MainTask<Attempt<std::invoke_result_t<F>>> task = offMainThread(std::move(pool), attempting(std::move(call)));
    co_return co_await std::move(task);
}

}  // namespace morrowlake
