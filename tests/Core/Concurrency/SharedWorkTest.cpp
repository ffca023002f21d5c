#include "Core/Concurrency/SharedWork.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace morrowlake {
namespace {

// Every job runs once whichever way helpers come: threads of their own, a pool, none at all.
TEST(SharedWorkTest, EveryJobRunsOnceAndTheCallerRunsTheFirst) {
    asio::thread_pool pool(4);
    struct Case {
        const char* name;
        size_t count;
        std::optional<asio::any_io_executor> executor;
        size_t helpers;
    };
    const std::vector<Case> cases = {
        {"no jobs", 0, std::nullopt, 3},       {"one job", 1, std::nullopt, 3},
        {"threads", 40, std::nullopt, 3},      {"pool", 40, pool.get_executor(), 3},
        {"no helpers", 7, pool.get_executor(), 0}, {"more helpers than jobs", 2, std::nullopt, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::atomic<int>> runs(c.count);
        std::thread::id first;
        SharedWork::run(
            c.count,
            [&](size_t n) {
                if (n == 0) first = std::this_thread::get_id();
                ++runs[n];
            },
            c.executor, c.helpers);
        for (size_t n = 0; n < c.count; ++n) EXPECT_EQ(runs[n].load(), 1) << n;
        if (c.count > 0) {
            EXPECT_EQ(first, std::this_thread::get_id());
        }
    }
    pool.join();
}

TEST(SharedWorkTest, AFailureIsRethrownOnceEveryJobRan) {
    std::atomic<int> ran = 0;
    EXPECT_THROW(SharedWork::run(20,
                                 [&](size_t n) {
                                     ++ran;
                                     if (n == 3 || n == 11) throw std::runtime_error("job failed");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 20);
}

// Called from the pool's only thread, the posted helpers cannot start until it returns: the
// caller takes every job itself rather than wait for them.
TEST(SharedWorkTest, ACallerOnTheHelpersOwnBusyPoolDoesNotWaitForThem) {
    asio::thread_pool pool(1);
    std::promise<int> sum;
    asio::post(pool, [&] {
        std::atomic<int> total = 0;
        SharedWork::run(10, [&](size_t n) { total += static_cast<int>(n); }, pool.get_executor());
        sum.set_value(total);
    });
    EXPECT_EQ(sum.get_future().get(), 45);
    pool.join();
}

}  // namespace
}  // namespace morrowlake
