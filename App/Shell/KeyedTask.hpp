#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "App/Shell/MainTask.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Core/Concurrency/TaskHandle.hpp"

namespace morrowlake {

// A model's or view's asynchronous work keyed by a small value record (a load key, a render key). Starting
// it with the key it already has starts nothing; a new key cancels the running task and raises
// the generation, so whatever the old task still brings back is dropped. Cancellation is never
// reported. Main thread only.
//
// A task's frame can outlive its owner (it may be waiting on the pool when the view goes): after
// every suspension a body checks `isCurrent()` before it touches anything of the owner's.
template <typename Key>
class KeyedTask {
public:
    // What a running body holds: the generation it started in and the handle that is cancelled
    // when the key changes or the owner goes.
    class Run {
    public:
        bool isCurrent() const { return !handle_.isCancelled() && *generation_ == mine_; }
        const TaskHandle& handle() const { return handle_; }
        std::uint64_t generation() const { return mine_; }

    private:
        friend class KeyedTask;
        Run(TaskHandle handle, std::shared_ptr<std::uint64_t> generation)
            : handle_(std::move(handle)), generation_(std::move(generation)), mine_(*generation_) {}

        TaskHandle handle_;
        std::shared_ptr<std::uint64_t> generation_;
        std::uint64_t mine_;
    };
    using Body = std::function<MainTask<void>(Key, Run)>;

    KeyedTask() = default;
    KeyedTask(const KeyedTask&) = delete;
    KeyedTask& operator=(const KeyedTask&) = delete;
    ~KeyedTask() { cancel(); }

    // Starts `body` with `key` on the next turn of the loop unless `key` is already the task's
    // (running or finished); true when it started.
    bool start(const Key& key, Body body) {
        if (key_ && *key_ == key) return false;
        cancel();
        key_ = key;
        ++*generation_;
        handle_ = TaskHandle();
        MainTask<void>::startDetached(drive(std::move(body), key, Run(*handle_, generation_)));
        return true;
    }

    // The common load: `work(key)` runs on the blocking pool with its own copy of the key and of
    // whatever it captured (capture by value), then `apply(result)` runs on the main thread, only
    // while this start is still current. A failure of `work` is logged.
    template <typename Work, typename Apply>
    bool start(const Key& key, asio::any_io_executor pool, Work work, Apply apply) {
        return start(key, [pool = std::move(pool), work = std::move(work), apply = std::move(apply)](Key started, Run run) {
            return load(std::move(started), std::move(run), pool, work, apply);
        });
    }

    // Cancels the running task and forgets its key, so the next start runs whatever its key.
    void cancel() {
        if (handle_) handle_->cancel();
        handle_.reset();
        key_.reset();
        ++*generation_;
    }

    const std::optional<Key>& key() const { return key_; }
    std::uint64_t generation() const { return *generation_; }

private:
    // Keeps the body (and what it captured) alive for as long as its coroutine runs.
    static MainTask<void> drive(Body body, Key key, Run run) {
        MainTask<void> task = body(std::move(key), std::move(run));
        co_await std::move(task);
    }

    template <typename Work, typename Apply>
    static MainTask<void> load(Key key, Run run, asio::any_io_executor pool, Work work, Apply apply) {
        using Result = std::invoke_result_t<Work&, const Key&>;
        auto call = [work = std::move(work), key = std::move(key)]() mutable { return work(std::as_const(key)); };
        if constexpr (std::is_void_v<Result>) {
            MainTask<void> task = offMainThread(std::move(pool), std::move(call));
            co_await std::move(task);
            if (run.isCurrent()) apply();
        } else {
            MainTask<Result> task = offMainThread(std::move(pool), std::move(call));
            Result result = co_await std::move(task);
            if (run.isCurrent()) apply(std::move(result));
        }
    }

    std::optional<Key> key_;
    std::optional<TaskHandle> handle_;
    std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace morrowlake
