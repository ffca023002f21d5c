#include "App/Shell/ServiceThreads.hpp"

#include <openssl/crypto.h>

#include <latch>
#include <memory>
#include <utility>

namespace morrowlake {

namespace {
// The database's crypto library frees a thread's state when the thread ends, but only until its
// own exit handler has run. Initialised before the pools exist, that handler is registered
// first and so runs after a process-wide pool has been joined.
std::size_t initialisingCrypto(std::size_t workers) {
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
    return workers;
}
}  // namespace

ServiceThreads::ServiceThreads(std::size_t workers, std::size_t blocking)
    : workerCount_(workers), blockingCount_(blocking), workers_(initialisingCrypto(workers)), blocking_(blocking) {}

MainTask<void> ServiceThreads::settle(int rounds) {
    const std::pair<asio::any_io_executor, std::size_t> pools[] = {{executor(), workerCount_},
                                                                   {blocking(), blockingCount_}};
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [pool, count] : pools) {
            if (count == 0) continue;
            // One job per thread that waits for all of them: they all run only once every job
            // posted before them has ended, and those jobs' results were posted to the loop first.
            auto together = std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(count));
            for (std::size_t thread = 1; thread < count; ++thread) asio::post(pool, [together] { together->arrive_and_wait(); });
            auto last = [together] { together->arrive_and_wait(); };
            // Resumes on the loop after the results posted before it.
            co_await offMainThread(pool, std::move(last));
        }
    }
}

ServiceThreads::~ServiceThreads() {
    blocking_.stop();
    workers_.stop();
    blocking_.join();
    workers_.join();
}

}  // namespace morrowlake
