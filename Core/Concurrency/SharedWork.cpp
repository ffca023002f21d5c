#include "Core/Concurrency/SharedWork.hpp"

#include <asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace morrowlake {

namespace {

struct SharedJobs {
    const std::function<void(size_t)>* job = nullptr;  // called only for a job taken, so while the caller waits
    size_t count = 0;
    std::atomic<size_t> next{1};
    std::mutex mutex;
    std::condition_variable finished;
    size_t done = 0;
    std::exception_ptr failure;

    void runOne(size_t n) {
        std::exception_ptr thrown;
        try {
            (*job)(n);
        } catch (...) {
            thrown = std::current_exception();
        }
        std::lock_guard lock(mutex);
        if (thrown && !failure) failure = thrown;
        if (++done == count) finished.notify_all();
    }

    void takeJobs() {
        for (size_t n = next++; n < count; n = next++) runOne(n);
    }
};

}  // namespace

void SharedWork::run(size_t count, const std::function<void(size_t)>& job,
                     const std::optional<asio::any_io_executor>& executor, size_t helpers) {
    if (count == 0) return;
    if (count == 1 || helpers == 0) {
        for (size_t n = 0; n < count; ++n) job(n);
        return;
    }
    auto shared = std::make_shared<SharedJobs>();
    shared->job = &job;
    shared->count = count;
    const size_t started = std::min(count - 1, helpers);
    std::vector<std::thread> threads;
    if (executor) {
        for (size_t n = 0; n < started; ++n) asio::post(*executor, [shared] { shared->takeJobs(); });
    } else {
        threads.reserve(started);
        for (size_t n = 0; n < started; ++n) threads.emplace_back([shared] { shared->takeJobs(); });
    }
    shared->runOne(0);
    shared->takeJobs();
    {
        std::unique_lock lock(shared->mutex);
        shared->finished.wait(lock, [&] { return shared->done == shared->count; });
    }
    for (std::thread& thread : threads) thread.join();
    if (shared->failure) std::rethrow_exception(shared->failure);
}

}  // namespace morrowlake
