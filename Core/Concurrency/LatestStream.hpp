#pragma once

#include "Core/Concurrency/AsyncEvent.hpp"

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/use_awaitable.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace morrowlake {

template <typename T>
class StreamFeed;
template <typename T>
class LatestStream;

namespace detail {

// The shared buffer between one feed and its consumers. It keeps only the newest `capacity`
// elements; waiting consumers are served in the order they began to wait. Every termination
// action runs once, when the feed finishes or the consumer goes.
template <typename T>
class StreamCore {
public:
    using Waiter = Completion<std::optional<T>>;

    explicit StreamCore(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    bool yield(T value) {
        bool discarded = false;
        return yield(std::move(value), discarded);
    }

    // `discardedOldest` tells whether the full buffer let go of its oldest element.
    bool yield(T value, bool& discardedOldest) {
        discardedOldest = false;
        std::unique_ptr<Waiter> waiter;
        {
            std::lock_guard lock(mutex_);
            if (finished_ || terminated_) return false;
            if (!waiters_.empty()) {
                waiter = std::move(waiters_.front());
                waiters_.pop_front();
            } else {
                if (buffer_.size() == capacity_) {
                    buffer_.pop_front();
                    discardedOldest = true;
                }
                buffer_.push_back(std::move(value));
                return true;
            }
        }
        waiter->complete(std::optional<T>(std::move(value)));
        return true;
    }

    void finish() { end(false); }
    void terminate() { end(true); }

    bool isTerminated() const {
        std::lock_guard lock(mutex_);
        return terminated_ || finished_;
    }

    // Adds to the earlier actions; runs at once when the stream has already ended.
    void addOnTermination(std::function<void()> action) {
        if (!action) return;
        {
            std::lock_guard lock(mutex_);
            if (!terminated_ && !finished_) {
                onTermination_.push_back(std::move(action));
                return;
            }
        }
        action();
    }

    template <typename Handler>
    void take(Handler&& handler) {
        auto waiter = Waiter::make(std::forward<Handler>(handler));
        std::optional<T> ready;
        {
            std::lock_guard lock(mutex_);
            if (!buffer_.empty()) {
                ready = std::move(buffer_.front());
                buffer_.pop_front();
            } else if (!finished_ && !terminated_) {
                waiters_.push_back(std::move(waiter));
                return;
            }
        }
        waiter->complete(std::move(ready));
    }

private:
    void end(bool byConsumer) {
        std::deque<std::unique_ptr<Waiter>> waiters;
        std::vector<std::function<void()>> actions;
        {
            std::lock_guard lock(mutex_);
            if (byConsumer) {
                buffer_.clear();
                if (terminated_) return;
                terminated_ = true;
            } else {
                if (finished_ || terminated_) return;
                finished_ = true;
            }
            waiters.swap(waiters_);
            actions.swap(onTermination_);
        }
        for (auto& waiter : waiters) waiter->complete(std::nullopt);
        for (auto& action : actions) action();
    }

    mutable std::mutex mutex_;
    std::size_t capacity_;
    std::deque<T> buffer_;
    bool finished_ = false;
    bool terminated_ = false;
    std::vector<std::function<void()>> onTermination_;
    std::deque<std::unique_ptr<Waiter>> waiters_;
};

// Finishes the stream when the last copy of its feed goes, as a dropped producer should.
template <typename T>
struct FeedOwner {
    explicit FeedOwner(std::shared_ptr<StreamCore<T>> c) : core(std::move(c)) {}
    ~FeedOwner() { core->finish(); }
    std::shared_ptr<StreamCore<T>> core;
};

}  // namespace detail

// The producing end of a stream; copyable, usable from any thread.
template <typename T>
class StreamFeed {
public:
    StreamFeed() = default;

    // False when the stream has ended (finished or dropped by its consumer).
    bool yield(T value) const { return owner_ && owner_->core->yield(std::move(value)); }
    // As above; `discardedOldest` tells whether the buffer was full and dropped its oldest.
    bool yield(T value, bool& discardedOldest) const {
        discardedOldest = false;
        return owner_ && owner_->core->yield(std::move(value), discardedOldest);
    }
    void finish() const {
        if (owner_) owner_->core->finish();
    }
    bool isTerminated() const { return !owner_ || owner_->core->isTerminated(); }
    explicit operator bool() const { return owner_ != nullptr; }
    bool operator==(const StreamFeed& other) const { return owner_ == other.owner_; }

private:
    friend class LatestStream<T>;
    explicit StreamFeed(std::shared_ptr<detail::StreamCore<T>> core)
        : owner_(std::make_shared<detail::FeedOwner<T>>(std::move(core))) {}
    std::shared_ptr<detail::FeedOwner<T>> owner_;
};

// Ends a stream from outside its consumer (a cancelled task); safe after the stream is gone.
class StreamCancellation {
public:
    StreamCancellation() = default;
    explicit StreamCancellation(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    void operator()() const {
        if (cancel_) cancel_();
    }

private:
    std::function<void()> cancel_;
};

// The consuming end of a drop-oldest stream of the newest `capacity` elements. Several
// coroutines may await `next()` at once: each element goes to one of them, in the order they
// began to wait, and the end reaches them all. Dropping the stream (or cancelling it)
// terminates it.
template <typename T>
class LatestStream {
public:
    struct Pair;
    static Pair make(std::size_t capacity);

    LatestStream() = default;
    LatestStream(LatestStream&&) noexcept = default;
    LatestStream& operator=(LatestStream&& other) noexcept {
        if (this != &other) {
            reset();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    ~LatestStream() { reset(); }

    // The next element; none once the stream has ended. (Not a coroutine: see the coroutine
    // rules in docs/ARCHITECTURE.md.)
    asio::awaitable<std::optional<T>> next() {
        auto initiation = [core = core_](auto handler) {
            if (core) core->take(std::move(handler));
            else detail::Completion<std::optional<T>>::make(std::move(handler))->complete(std::nullopt);
        };
        return asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<T>)>(std::move(initiation),
                                                                                          asio::use_awaitable);
    }

    // Runs once when the stream ends for either side; at once if it already has. Each call
    // adds an action: none replaces an earlier one.
    void onTermination(std::function<void()> action) const {
        if (core_) core_->addOnTermination(std::move(action));
        else if (action) action();
    }

    StreamCancellation cancellation() const {
        std::weak_ptr<detail::StreamCore<T>> weak = core_;
        return StreamCancellation([weak] {
            if (auto core = weak.lock()) core->terminate();
        });
    }

    void cancel() {
        if (core_) core_->terminate();
    }

    explicit operator bool() const { return core_ != nullptr; }

private:
    explicit LatestStream(std::shared_ptr<detail::StreamCore<T>> core) : core_(std::move(core)) {}
    void reset() {
        if (core_) core_->terminate();
        core_.reset();
    }
    std::shared_ptr<detail::StreamCore<T>> core_;
};

template <typename T>
struct LatestStream<T>::Pair {
    StreamFeed<T> feed;
    LatestStream<T> stream;
};

template <typename T>
typename LatestStream<T>::Pair LatestStream<T>::make(std::size_t capacity) {
    auto core = std::make_shared<detail::StreamCore<T>>(capacity);
    return Pair{StreamFeed<T>(core), LatestStream<T>(core)};
}

}  // namespace morrowlake
