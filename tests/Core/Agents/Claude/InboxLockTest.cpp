#include "Core/Agents/Claude/InboxLock.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <stdexcept>

#include "Support/AsyncTest.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// The real directory calls with a clock the test moves and lock ages it sets.
class FakeLockFileManager final : public InboxLockFileManager {
public:
    bool createDirectory(const fs::path& path, mode_t mode) const override {
        ++attempts;
        return InboxLockFileManager::standard().createDirectory(path, mode);
    }
    std::optional<Instant> creationDate(const fs::path& path) const override {
        if (!fs::exists(path)) return std::nullopt;
        if (auto age = ages.find(path); age != ages.end()) return current() - seconds(age->second);
        return InboxLockFileManager::standard().creationDate(path);
    }
    void removeDirectory(const fs::path& path) const override {
        ++removals;
        ages.erase(path);
        InboxLockFileManager::standard().removeDirectory(path);
    }
    Instant now() const override {
        Instant result = current();
        std::lock_guard lock(mutex_);
        clock_ += seconds(advancePerRead);
        return result;
    }

    void advance(double by) const {
        std::lock_guard lock(mutex_);
        clock_ += seconds(by);
    }

    mutable std::map<fs::path, double> ages;  // lock path → age in seconds
    mutable int attempts = 0;
    mutable int removals = 0;
    double advancePerRead = 0;

private:
    static Instant::duration seconds(double value) {
        return std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(value));
    }
    Instant current() const {
        std::lock_guard lock(mutex_);
        return clock_;
    }
    mutable std::mutex mutex_;
    mutable Instant clock_ = std::chrono::system_clock::now();
};

class InboxLockTest : public ::testing::Test {
protected:
    fs::path inbox() const { return folder_.path() / "claude.jsonl"; }
    fs::path lock() const { return InboxLock::lockURL(inbox()); }

    // A pause that moves the fake clock instead of waiting, counting the pauses.
    InboxLock::Pause countingPause() {
        return [this](double seconds) -> asio::awaitable<bool> {
            ++pauses_;
            fileManager_.advance(seconds);
            co_return true;
        };
    }
    bool acquire(double timeout, std::function<bool()> cancelled = {}) {
        return async_.run(InboxLock::acquire(lock(), timeout, InboxLock::staleAfterSeconds, fileManager_,
                                             std::move(cancelled), countingPause()));
    }

    TemporaryDirectory folder_;
    FakeLockFileManager fileManager_;
    testing::AsyncTest async_;
    int pauses_ = 0;
};

TEST_F(InboxLockTest, TryAcquireHoldsUntilRelease) {
    EXPECT_EQ(lock(), folder_.path() / "claude.jsonl.lock");
    const mode_t old = ::umask(0);
    EXPECT_TRUE(InboxLock::tryAcquire(lock()));
    ::umask(old);
    EXPECT_TRUE(fs::is_directory(lock()));
    EXPECT_EQ(testing::fileMode(lock()), 0700u);
    EXPECT_FALSE(InboxLock::tryAcquire(lock()));
    InboxLock::release(lock());
    EXPECT_FALSE(fs::exists(lock()));
    InboxLock::release(lock());  // already gone: nothing happens
    EXPECT_TRUE(InboxLock::tryAcquire(lock()));
    InboxLock::release(lock());

    EXPECT_FALSE(InboxLock::tryAcquire(folder_.path() / "missing" / "claude.jsonl.lock"));
}

TEST_F(InboxLockTest, StaleOnlyWhenStrictlyOlderThanTheLimit) {
    EXPECT_FALSE(InboxLock::isStale(lock(), 10, fileManager_)) << "no lock";
    ASSERT_TRUE(InboxLock::tryAcquire(lock()));
    EXPECT_FALSE(InboxLock::isStale(lock(), 10)) << "a fresh real lock";
    for (const auto& [age, stale] : std::vector<std::pair<double, bool>>{{1, false}, {10, false}, {11, true}}) {
        fileManager_.ages[lock()] = age;
        EXPECT_EQ(InboxLock::isStale(lock(), 10, fileManager_), stale) << age;
    }
}

TEST_F(InboxLockTest, AcquireBreaksAnAbandonedLockAtOnce) {
    ASSERT_TRUE(InboxLock::tryAcquire(lock()));
    fileManager_.ages[lock()] = 11;
    EXPECT_TRUE(acquire(InboxLock::timeoutSeconds));
    EXPECT_EQ(pauses_, 0);
    EXPECT_EQ(fileManager_.removals, 1);
    EXPECT_TRUE(fs::is_directory(lock())) << "re-created for the new holder";
}

TEST_F(InboxLockTest, AcquireOnABusyLockTimesOutAfterAboutFortyTriesAndLogsOnce) {
    auto sink = testing::RecordingLogSink::install();
    ASSERT_TRUE(InboxLock::tryAcquire(lock()));
    fileManager_.ages[lock()] = 1;
    EXPECT_FALSE(acquire(InboxLock::timeoutSeconds));
    EXPECT_GE(pauses_, 39);
    EXPECT_LE(pauses_, 41);
    EXPECT_EQ(sink->messages(LogLevel::error),
              std::vector<std::string>{"The Claude inbox lock stayed busy; acquisition timed out"});
    EXPECT_TRUE(fs::is_directory(lock()));
    EXPECT_EQ(fileManager_.removals, 0);
    Log::setSinkForTesting(nullptr);
}

TEST_F(InboxLockTest, AcquireMakesOneAttemptWithNoTimeAndNoneWhenCancelled) {
    EXPECT_FALSE(acquire(2, [] { return true; }));
    EXPECT_EQ(fileManager_.attempts, 0);
    EXPECT_FALSE(fs::exists(lock()));

    EXPECT_TRUE(acquire(0));
    EXPECT_EQ(fileManager_.attempts, 1);
    EXPECT_EQ(pauses_, 0);

    // Cancelled during the wait: the next check ends it without further attempts.
    int checks = 0;
    EXPECT_FALSE(acquire(2, [&] { return ++checks > 1; }));
    EXPECT_EQ(fileManager_.attempts, 2);
}

TEST_F(InboxLockTest, AcquireWithTheDefaultPauseWaitsForARealRelease) {
    ASSERT_TRUE(InboxLock::tryAcquire(lock()));
    asio::io_context io;
    bool acquired = false;
    asio::co_spawn(io, InboxLock::acquire(lock(), 5, 10), [&](std::exception_ptr, bool result) { acquired = result; });
    io.run_for(std::chrono::milliseconds(120));  // a few attempts, all busy
    EXPECT_FALSE(acquired);
    InboxLock::release(lock());
    io.run();
    EXPECT_TRUE(acquired);
    InboxLock::release(lock());
}

TEST_F(InboxLockTest, AcquireFailsWhenTheFolderIsMissing) {
    EXPECT_FALSE(async_.run(InboxLock::acquire(folder_.path() / "gone" / "claude.jsonl.lock", 2, 10, fileManager_,
                                               {}, countingPause())));
    EXPECT_GE(pauses_, 39);
}

TEST_F(InboxLockTest, BlockingAcquireGivesUpSilently) {
    auto sink = testing::RecordingLogSink::install();
    ASSERT_TRUE(InboxLock::tryAcquire(lock()));
    fileManager_.advancePerRead = 0.5;  // the deadline comes after a few real 50 ms pauses
    EXPECT_FALSE(InboxLock::acquireBlocking(lock(), 2, 10, fileManager_));
    EXPECT_TRUE(sink->messages().empty());
    Log::setSinkForTesting(nullptr);
    InboxLock::release(lock());
    EXPECT_TRUE(InboxLock::acquireBlocking(lock(), 2, 10, fileManager_));
    InboxLock::release(lock());
}

TEST_F(InboxLockTest, WithLockTellsTheBodyAndReleasesOnEveryPath) {
    auto held = InboxLock::withLock(inbox(), 2, 10, fileManager_, [&](bool acquired) {
        EXPECT_TRUE(acquired);
        EXPECT_TRUE(fs::is_directory(lock()));
        return 42;
    });
    EXPECT_TRUE(held.acquired);
    EXPECT_EQ(held.value, 42);
    EXPECT_FALSE(fs::exists(lock()));

    EXPECT_THROW(InboxLock::withLock(inbox(), 2, 10, fileManager_,
                                     [](bool) -> int { throw std::runtime_error("body failed"); }),
                 std::runtime_error);
    EXPECT_FALSE(fs::exists(lock())) << "released although the body threw";

    ASSERT_TRUE(InboxLock::tryAcquire(lock()));  // another holder
    fileManager_.advancePerRead = 0.5;
    bool ran = false;
    auto busy = InboxLock::withLock(inbox(), 2, 10, fileManager_, [&](bool acquired) {
        ran = true;
        EXPECT_FALSE(acquired);
    });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(busy.acquired);
    EXPECT_TRUE(fs::is_directory(lock())) << "the other holder keeps its lock";
}

}  // namespace
}  // namespace morrowlake
