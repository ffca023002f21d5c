#pragma once

#include "Core/Concurrency/AsyncEvent.hpp"

#include <asio/awaitable.hpp>

#include <exception>
#include <functional>
#include <set>

namespace morrowlake {

// Passes that never overlap: a request while a pass runs becomes one extra pass right after it,
// and the request itself returns at once. A pass that throws does not swallow a request queued
// meanwhile: the extra pass still runs, then the runner's call rethrows the first failure.
// Use on the owner's strand.
class SingleFlight {
public:
    using Pass = std::function<asio::awaitable<void>()>;

    bool isRunning() const { return running_; }
    bool isPassPending() const { return again_; }

    // Asks the running flight for one more pass (from inside a pass, say); nothing while idle.
    void requestPass() {
        if (running_) again_ = true;
    }

    // True when this call ran the passes, false when it only queued one more.
    asio::awaitable<bool> run(Pass pass) {
        if (running_) {
            again_ = true;
            co_return false;
        }
        running_ = true;
        idle_.reset();
        struct Reset {
            SingleFlight* flight;
            ~Reset() {
                flight->running_ = false;
                flight->again_ = false;
                flight->idle_.set();
            }
        } reset{this};
        std::exception_ptr failure;
        do {
            again_ = false;
            try {
                co_await pass();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        } while (again_);
        if (failure) std::rethrow_exception(failure);
        co_return true;
    }

    // Returns once no pass runs; at once when none does. Waiters resume after the runner's
    // own continuation has run up to its next suspension.
    asio::awaitable<void> whenIdle() { return idle_.wait(); }

private:
    bool running_ = false;
    bool again_ = false;
    AsyncEvent idle_{true};
};

// A single flight per key (one file's imports, say): passes of one key never overlap, passes of
// different keys may. Same failure rule as SingleFlight. Use on the owner's strand.
template <typename Key>
class KeyedSingleFlight {
public:
    using Pass = std::function<asio::awaitable<void>()>;

    bool isRunning(const Key& key) const { return running_.count(key) != 0; }
    bool isIdle() const { return running_.empty(); }
    // The keys whose passes run now.
    const std::set<Key>& running() const { return running_; }

    void requestPass(const Key& key) {
        if (isRunning(key)) again_.insert(key);
    }

    // True when this call ran the key's passes, false when it only queued one more.
    asio::awaitable<bool> run(Key key, Pass pass) {
        if (isRunning(key)) {
            again_.insert(key);
            co_return false;
        }
        running_.insert(key);
        idle_.reset();
        struct Reset {
            KeyedSingleFlight* flight;
            const Key& key;
            ~Reset() {
                flight->running_.erase(key);
                flight->again_.erase(key);
                if (flight->running_.empty()) flight->idle_.set();
            }
        } reset{this, key};
        std::exception_ptr failure;
        do {
            again_.erase(key);
            try {
                co_await pass();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        } while (again_.count(key));
        if (failure) std::rethrow_exception(failure);
        co_return true;
    }

    // Returns once no key's pass runs; at once when none does.
    asio::awaitable<void> whenIdle() { return idle_.wait(); }

private:
    std::set<Key> running_;
    std::set<Key> again_;
    AsyncEvent idle_{true};
};

}  // namespace morrowlake
