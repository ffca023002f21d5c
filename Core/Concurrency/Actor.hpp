#pragma once

#include "Core/Concurrency/ActorContext.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace morrowlake {

// What a blocking step gave: its value, or the failure it threw. (Default-constructible for
// asio; a default attempt holds neither and counts as failed.)
template <typename T>
class Attempt {
public:
    Attempt() = default;
    static Attempt success(T value) { return Attempt(std::move(value), nullptr); }
    static Attempt failed(std::exception_ptr failure) { return Attempt(std::nullopt, std::move(failure)); }

    bool succeeded() const { return value_.has_value(); }
    explicit operator bool() const { return succeeded(); }
    // The value; rethrows the failure when there is none.
    T& value() {
        if (!value_) rethrow();
        return *value_;
    }
    const T& value() const {
        if (!value_) rethrow();
        return *value_;
    }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    // Null after a success.
    const std::exception_ptr& failure() const { return failure_; }

private:
    Attempt(std::optional<T> value, std::exception_ptr failure)
        : value_(std::move(value)), failure_(std::move(failure)) {}
    [[noreturn]] void rethrow() const {
        if (failure_) std::rethrow_exception(failure_);
        throw std::logic_error("an attempt that never ran has no value");
    }
    std::optional<T> value_;
    std::exception_ptr failure_;
};

// A default attempt without a value succeeded.
template <>
class Attempt<void> {
public:
    Attempt() = default;
    static Attempt success() { return Attempt(nullptr); }
    static Attempt failed(std::exception_ptr failure) { return Attempt(std::move(failure)); }

    bool succeeded() const { return !failure_; }
    explicit operator bool() const { return succeeded(); }
    const std::exception_ptr& failure() const { return failure_; }

private:
    explicit Attempt(std::exception_ptr failure) : failure_(std::move(failure)) {}
    std::exception_ptr failure_;
};

// The call made to answer an attempt: what it returns, or what it throws.
template <typename F>
auto attempting(F call) {
    using Result = std::invoke_result_t<F>;
    return [call = std::move(call)]() mutable -> Attempt<Result> {
        try {
            if constexpr (std::is_void_v<Result>) {
                call();
                return Attempt<void>::success();
            } else {
                return Attempt<Result>::success(call());
            }
        } catch (...) {
            return Attempt<Result>::failed(std::current_exception());
        }
    };
}

// Base of every actor: a strand on the shared pool. Public operations run their bodies on the
// strand through `onStrand`; while a body awaits, other bodies may run (reentrancy), so a body
// re-checks its generation counters after each await. Helpers that touch the actor's state
// outside a coroutine assert `isOnStrand()`.
class Actor {
public:
    explicit Actor(ActorContext context)
        : context_(std::move(context)), strand_(asio::make_strand(context_.executor)) {}
    virtual ~Actor() = default;

    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    const asio::strand<asio::any_io_executor>& strand() const { return strand_; }
    const ActorContext& context() const { return context_; }

    // True while the calling thread runs a handler of this actor's strand.
    bool isOnStrand() const { return strand_.running_in_this_thread(); }

protected:
    // Runs `body` on this actor's strand; the caller resumes on its own executor.
    template <typename T>
    asio::awaitable<T> onStrand(asio::awaitable<T> body) {
        return asio::co_spawn(strand_, std::move(body), asio::use_awaitable);
    }

    // Runs a blocking call on the blocking pool; the awaiting body resumes on its own executor.
    template <typename F>
    asio::awaitable<std::invoke_result_t<F>> blocking(F call) {
        using Result = std::invoke_result_t<F>;
        return asio::co_spawn(
            context_.blocking,
            [call = std::move(call)]() mutable -> asio::awaitable<Result> {
                if constexpr (std::is_void_v<Result>) {
                    call();
                    co_return;
                } else {
                    co_return call();
                }
            },
            asio::use_awaitable);
    }

    // As `blocking`, but a throw becomes the attempt's failure instead of reaching the awaiting
    // body, which cannot await inside a catch block.
    template <typename F>
    asio::awaitable<Attempt<std::invoke_result_t<F>>> tryBlocking(F call) {
        return blocking(attempting(std::move(call)));
    }

private:
    ActorContext context_;
    asio::strand<asio::any_io_executor> strand_;
};

}  // namespace morrowlake
