#pragma once

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace morrowlake {

namespace detail {

// A suspended coroutine's completion, type-erased: completed once, and always posted to the
// waiter's own executor, so whoever completes it never runs the waiter inline.
template <typename... Args>
class Completion {
public:
    virtual ~Completion() = default;
    virtual void complete(Args... args) = 0;

    template <typename Handler>
    static std::unique_ptr<Completion> make(Handler&& handler);
};

template <typename Handler, typename... Args>
class CompletionFor final : public Completion<Args...> {
public:
    explicit CompletionFor(Handler handler) : handler_(std::move(handler)) {}

    void complete(Args... args) override {
        auto executor = asio::get_associated_executor(handler_);
        asio::post(executor, [handler = std::move(handler_), ... args = std::move(args)]() mutable {
            std::move(handler)(std::move(args)...);
        });
    }

private:
    Handler handler_;
};

template <typename... Args>
template <typename Handler>
std::unique_ptr<Completion<Args...>> Completion<Args...>::make(Handler&& handler) {
    return std::make_unique<CompletionFor<std::decay_t<Handler>, Args...>>(std::forward<Handler>(handler));
}

}  // namespace detail

// An awaitable manual-reset event: `wait()` returns once the event is set (at once while it
// is); `set()` wakes every waiter, each on its own executor; `reset()` makes later waits wait
// again. "Wait until idle" is an event reset when work begins and set when it ends.
// Thread-safe. Waiters still suspended when the event goes are dropped, never resumed.
class AsyncEvent {
public:
    explicit AsyncEvent(bool initiallySet = false) : set_(initiallySet) {}
    AsyncEvent(const AsyncEvent&) = delete;
    AsyncEvent& operator=(const AsyncEvent&) = delete;

    bool isSet() const;
    std::size_t waiting() const;
    void set();
    void reset();

    // Returns without suspending while the event is set.
    asio::awaitable<void> wait() {
        if (isSet()) co_return;
        co_await suspend();
    }

private:
    // Not a coroutine: see the coroutine rules in docs/ARCHITECTURE.md.
    asio::awaitable<void> suspend() {
        auto initiation = [this](auto handler) {
            auto waiter = detail::Completion<>::make(std::move(handler));
            {
                std::lock_guard lock(mutex_);
                if (!set_) {
                    waiters_.push_back(std::move(waiter));
                    return;
                }
            }
            waiter->complete();
        };
        return asio::async_initiate<decltype(asio::use_awaitable), void()>(std::move(initiation),
                                                                           asio::use_awaitable);
    }

    mutable std::mutex mutex_;
    bool set_;
    std::vector<std::unique_ptr<detail::Completion<>>> waiters_;
};

}  // namespace morrowlake
