#pragma once

#include <filesystem>
#include <functional>
#include <type_traits>
#include <variant>

#include <asio/awaitable.hpp>

#include "Core/Agents/Claude/InboxLockFileManager.hpp"

namespace morrowlake {

// Mutual exclusion between the hook script, which appends to the inbox, and the reader, which
// moves it away: whoever creates the directory "<inbox>.lock" holds the lock. A directory
// older than `staleAfterSeconds` was left by a writer that died and is broken by the next waiter.
struct InboxLock {
    static constexpr double timeoutSeconds = 2.0;
    static constexpr double staleAfterSeconds = 10.0;
    static constexpr double retrySeconds = 0.05;

    template <class T>
    struct Result {
        T value;
        bool acquired = false;
    };

    // Sleeps the given seconds; gives false when the sleep was ended by cancellation.
    using Pause = std::function<asio::awaitable<bool>(double)>;

    static std::filesystem::path lockURL(const std::filesystem::path& inbox);

    // One attempt, never waits. True means the caller holds the lock and must release it.
    static bool tryAcquire(const std::filesystem::path& lock,
                           const InboxLockFileManager& fileManager = InboxLockFileManager::standard());
    // Older than `staleAfter` seconds (strictly); false when the lock is gone or has no date.
    static bool isStale(const std::filesystem::path& lock, double staleAfter,
                        const InboxLockFileManager& fileManager = InboxLockFileManager::standard());
    // Whoever holds it; a failure (already gone) is ignored.
    static void release(const std::filesystem::path& lock,
                        const InboxLockFileManager& fileManager = InboxLockFileManager::standard());

    // Tries until the wall-clock deadline, pausing `retrySeconds` between attempts (at least
    // one attempt even with no time). Gives false at once when `isCancelled` says so, and when
    // a pause is cancelled. Without `pause`, sleeps on a boot-clock timer of the
    // awaiting coroutine's executor. Logs once when it times out.
    static asio::awaitable<bool> acquire(std::filesystem::path lock, double timeout, double staleAfter,
                                         const InboxLockFileManager& fileManager = InboxLockFileManager::standard(),
                                         std::function<bool()> isCancelled = {}, Pause pause = {});
    // The same, blocking the calling thread between attempts, without cancellation or log line.
    static bool acquireBlocking(const std::filesystem::path& lock, double timeout, double staleAfter,
                                const InboxLockFileManager& fileManager = InboxLockFileManager::standard());

    // Runs `body(acquired)` around the inbox's lock. The body runs also when the lock stayed
    // busy and is told so; it must not touch the inbox then. The lock is released when it was
    // acquired, also when the body throws (which is rethrown).
    template <class Body>
    static auto withLock(const std::filesystem::path& inbox, double timeout, double staleAfter,
                         const InboxLockFileManager& fileManager, Body&& body) {
        using Value = std::invoke_result_t<Body, bool>;
        using Stored = std::conditional_t<std::is_void_v<Value>, std::monostate, Value>;
        const std::filesystem::path lock = lockURL(inbox);
        const bool acquired = acquireBlocking(lock, timeout, staleAfter, fileManager);
        struct Releaser {
            const std::filesystem::path& lock;
            const InboxLockFileManager& fileManager;
            bool active;
            ~Releaser() {
                if (active) release(lock, fileManager);
            }
        } releaser{lock, fileManager, acquired};
        if constexpr (std::is_void_v<Value>) {
            body(acquired);
            return Result<Stored>{Stored{}, acquired};
        } else {
            return Result<Stored>{body(acquired), acquired};
        }
    }
    template <class Body>
    static auto withLock(const std::filesystem::path& inbox, double timeout, double staleAfter, Body&& body) {
        return withLock(inbox, timeout, staleAfter, InboxLockFileManager::standard(), std::forward<Body>(body));
    }
};

}  // namespace morrowlake
