#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "App/Shell/MainThread.hpp"

namespace morrowlake {

template <typename T>
class MainTask;

namespace detail {

// Resumes a coroutine on the next turn of the Qt loop, never inline, so whoever finishes a task
// or sets an event returns before the waiter goes on.
void resumeOnMainLoop(std::coroutine_handle<> handle);

class MainPromiseBase {
public:
    std::suspend_always initial_suspend() const noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        void await_suspend(std::coroutine_handle<Promise> handle) const noexcept {
            MainPromiseBase& promise = handle.promise();
            if (promise.detached_) {
                promise.finishDetached();
                handle.destroy();
                return;
            }
            if (promise.continuation_) resumeOnMainLoop(promise.continuation_);
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { failure_ = std::current_exception(); }

    void setContinuation(std::coroutine_handle<> continuation) { continuation_ = continuation; }
    void setDetached() { detached_ = true; }

protected:
    void rethrowFailure() const {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    // A detached task has nobody to hand its failure to: it goes to the log.
    void finishDetached() const;

    std::coroutine_handle<> continuation_;
    std::exception_ptr failure_;
    bool detached_ = false;
};

template <typename T>
class MainPromise : public MainPromiseBase {
public:
    MainTask<T> get_return_object();
    template <typename Value>
    void return_value(Value&& value) {
        value_.emplace(std::forward<Value>(value));
    }
    T result() {
        rethrowFailure();
        return std::move(*value_);
    }

private:
    std::optional<T> value_;
};

template <>
class MainPromise<void> : public MainPromiseBase {
public:
    MainTask<void> get_return_object();
    void return_void() const noexcept {}
    void result() const { rethrowFailure(); }
};

}  // namespace detail

// An operation of the application's main thread as a coroutine. It starts when awaited (or when
// started detached) and every resumption after a suspension is posted to the Qt loop, so the
// operation runs wherever a QCoreApplication runs, headless included. A failure inside the task
// is rethrown to the awaiting coroutine.
//
// Coroutine lambdas take parameters, never captures (docs/ARCHITECTURE.md): the task keeps its
// parameters alive, not the closure.
template <typename T = void>
class [[nodiscard]] MainTask {
public:
    using promise_type = detail::MainPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    explicit MainTask(Handle handle) : handle_(handle) {}
    MainTask(MainTask&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    MainTask& operator=(MainTask&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    MainTask(const MainTask&) = delete;
    MainTask& operator=(const MainTask&) = delete;
    ~MainTask() {
        if (handle_) handle_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    // The task's body starts right away, inside the awaiting coroutine's turn.
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) {
        handle_.promise().setContinuation(awaiting);
        return handle_;
    }
    T await_resume() { return handle_.promise().result(); }

    // Runs the task on the next turn of the loop with nobody awaiting it; its frame goes when it
    // ends, and a failure is logged.
    static void startDetached(MainTask task)
        requires std::is_void_v<T>
    {
        Handle handle = std::exchange(task.handle_, {});
        handle.promise().setDetached();
        detail::resumeOnMainLoop(handle);
    }

private:
    Handle handle_;
};

template <typename T>
MainTask<T> detail::MainPromise<T>::get_return_object() {
    return MainTask<T>(std::coroutine_handle<MainPromise<T>>::from_promise(*this));
}

inline MainTask<void> detail::MainPromise<void>::get_return_object() {
    return MainTask<void>(std::coroutine_handle<MainPromise<void>>::from_promise(*this));
}

// A main-thread manual-reset event: `wait()` goes on at once while the event is set, else once
// `set()` is called, each waiter on its own later turn of the loop. Main thread only; waiters
// still suspended when the event goes are dropped, never resumed.
class MainEvent {
public:
    MainEvent() = default;
    MainEvent(const MainEvent&) = delete;
    MainEvent& operator=(const MainEvent&) = delete;

    bool isSet() const { return set_; }
    std::size_t waiting() const { return waiters_.size(); }
    void set();

    struct Wait {
        MainEvent& event;
        bool await_ready() const noexcept { return event.set_; }
        void await_suspend(std::coroutine_handle<> waiter) { event.waiters_.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Wait wait() { return Wait{*this}; }

private:
    bool set_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

}  // namespace morrowlake
