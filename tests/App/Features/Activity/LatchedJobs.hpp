#pragma once

// Pool jobs that wait until the test answers them, one by one and in any order, so a test can
// hold a load or a search on its thread and release it when it likes.

#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Core/Foundation/CancellationError.hpp"
#include "Support/MainLoopWaits.hpp"

namespace morrowlake::testing {

template <typename Result, typename Input>
class LatchedJobs {
public:
    struct Call {
        Input input;
        std::function<bool()> isCancelled;
        std::promise<Result> promise;
        bool answered = false;
    };

    LatchedJobs() = default;
    LatchedJobs(const LatchedJobs&) = delete;
    LatchedJobs& operator=(const LatchedJobs&) = delete;
    // Whatever is still waiting ends, so the pool can stop.
    ~LatchedJobs() {
        std::lock_guard lock(mutex_);
        for (auto& call : calls_)
            if (!call->answered) call->promise.set_exception(std::make_exception_ptr(CancellationError()));
    }

    // On the pool: records the call and blocks until the test answers it.
    Result wait(Input input, std::function<bool()> isCancelled) {
        std::future<Result> answer;
        {
            std::lock_guard lock(mutex_);
            auto call = std::make_shared<Call>();
            call->input = std::move(input);
            call->isCancelled = std::move(isCancelled);
            answer = call->promise.get_future();
            calls_.push_back(std::move(call));
        }
        return answer.get();
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }
    // Turns the main loop until `n` calls have arrived.
    void awaitCalls(std::size_t n) const {
        turnUntil([&] { return count() >= n; });
        ASSERT_GE(count(), n) << "the job never started";
    }
    const Input& input(std::size_t i) const { return call(i).input; }
    bool isCancelled(std::size_t i) const { return call(i).isCancelled(); }

    void answer(std::size_t i, Result result) {
        Call& answered = call(i);
        answered.answered = true;
        answered.promise.set_value(std::move(result));
    }
    void fail(std::size_t i, std::exception_ptr failure) {
        Call& answered = call(i);
        answered.answered = true;
        answered.promise.set_exception(std::move(failure));
    }

private:
    Call& call(std::size_t i) const {
        std::lock_guard lock(mutex_);
        return *calls_.at(i);
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Call>> calls_;
};

}  // namespace morrowlake::testing
