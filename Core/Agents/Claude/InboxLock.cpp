#include "Core/Agents/Claude/InboxLock.hpp"

#include <chrono>
#include <thread>

#include <asio/this_coro.hpp>

#include "Core/Concurrency/Timer.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

constexpr mode_t lockMode = 0700;

Instant deadlineAfter(const InboxLockFileManager& fileManager, double seconds) {
    return fileManager.now() + std::chrono::duration_cast<Instant::duration>(
                                   std::chrono::duration<double>(seconds > 0 ? seconds : 0));
}

bool attempt(const std::filesystem::path& lock, double staleAfter, const InboxLockFileManager& fileManager) {
    if (InboxLock::tryAcquire(lock, fileManager)) return true;
    if (!InboxLock::isStale(lock, staleAfter, fileManager)) return false;
    InboxLock::release(lock, fileManager);
    return InboxLock::tryAcquire(lock, fileManager);
}

asio::awaitable<bool> continuousPause(double seconds) {
    auto timer = BootTimerFactory::shared()->makeTimer(co_await asio::this_coro::executor);
    co_return co_await timer->wait(seconds);
}

}  // namespace

std::filesystem::path InboxLock::lockURL(const std::filesystem::path& inbox) {
    return std::filesystem::path(inbox.string() + ".lock");
}

bool InboxLock::tryAcquire(const std::filesystem::path& lock, const InboxLockFileManager& fileManager) {
    return fileManager.createDirectory(lock, lockMode);
}

bool InboxLock::isStale(const std::filesystem::path& lock, double staleAfter, const InboxLockFileManager& fileManager) {
    const std::optional<Instant> created = fileManager.creationDate(lock);
    if (!created) return false;
    return std::chrono::duration<double>(fileManager.now() - *created).count() > staleAfter;
}

void InboxLock::release(const std::filesystem::path& lock, const InboxLockFileManager& fileManager) {
    fileManager.removeDirectory(lock);
}

asio::awaitable<bool> InboxLock::acquire(std::filesystem::path lock, double timeout, double staleAfter,
                                         const InboxLockFileManager& fileManager, std::function<bool()> isCancelled,
                                         Pause pause) {
    const Instant deadline = deadlineAfter(fileManager, timeout);
    for (;;) {
        if (isCancelled && isCancelled()) co_return false;
        if (attempt(lock, staleAfter, fileManager)) co_return true;
        if (fileManager.now() >= deadline) break;
        const bool slept = pause ? co_await pause(retrySeconds) : co_await continuousPause(retrySeconds);
        if (!slept || (isCancelled && isCancelled())) co_return false;
    }
    Log::collectors().error("The Claude inbox lock stayed busy; acquisition timed out");
    co_return false;
}

bool InboxLock::acquireBlocking(const std::filesystem::path& lock, double timeout, double staleAfter,
                                const InboxLockFileManager& fileManager) {
    const Instant deadline = deadlineAfter(fileManager, timeout);
    for (;;) {
        if (attempt(lock, staleAfter, fileManager)) return true;
        if (fileManager.now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(retrySeconds));
    }
}

}  // namespace morrowlake
