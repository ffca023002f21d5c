#include "Platform/Linux/Inotify/InotifyWatcher.hpp"

#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake::platform::inotify {
namespace {

namespace fs = std::filesystem;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

constexpr auto deadline = std::chrono::seconds(30);
constexpr uint32_t dropped = InotifyChange::mustScanSubDirs | InotifyChange::kernelDropped;

// Collects every delivered batch; tests wait on it with a generous deadline.
class Recorder {
public:
    void record(std::vector<InotifyChange> batch) {
        std::lock_guard lock(mutex_);
        batches_.push_back(std::move(batch));
        changed_.notify_all();
    }
    void limit(const std::string& root) {
        std::lock_guard lock(mutex_);
        limits_.push_back(root);
        changed_.notify_all();
    }

    // Waits until some delivered change satisfies the test.
    std::optional<InotifyChange> waitFor(const std::function<bool(const InotifyChange&)>& test) {
        std::unique_lock lock(mutex_);
        std::optional<InotifyChange> found;
        changed_.wait_for(lock, deadline, [&] {
            for (const auto& batch : batches_)
                for (const auto& change : batch)
                    if (test(change)) {
                        found = change;
                        return true;
                    }
            return false;
        });
        return found;
    }
    std::optional<InotifyChange> waitForPath(const std::string& path) {
        return waitFor([&](const InotifyChange& change) { return change.path == path; });
    }

    std::vector<InotifyChange> changesOf(const std::string& path) const {
        std::lock_guard lock(mutex_);
        std::vector<InotifyChange> found;
        for (const auto& batch : batches_)
            for (const auto& change : batch)
                if (change.path == path) found.push_back(change);
        return found;
    }
    std::vector<InotifyChange> all() const {
        std::lock_guard lock(mutex_);
        std::vector<InotifyChange> found;
        for (const auto& batch : batches_) found.insert(found.end(), batch.begin(), batch.end());
        return found;
    }
    std::vector<std::string> limits() const {
        std::lock_guard lock(mutex_);
        return limits_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<InotifyChange>> batches_;
    std::vector<std::string> limits_;
};

class InotifyWatcherTest : public ::testing::Test {
protected:
    void SetUp() override { base = fs::canonical(temp.path()).string(); }

    // A watcher over the roots, armed and running.
    std::unique_ptr<InotifyWatcher> watch(std::vector<std::string> roots, std::vector<std::string> excluded = {},
                                          double latency = 0.3, std::size_t maxWatches = 0,
                                          std::function<void(std::vector<InotifyChange>)> onBatch = {}) {
        if (!onBatch) onBatch = [this](std::vector<InotifyChange> batch) { recorder.record(std::move(batch)); };
        auto watcher = std::make_unique<InotifyWatcher>(
            InotifyWatcher::Options{std::move(roots), std::move(excluded), latency, maxWatches}, std::move(onBatch),
            [this](const std::string& root) { recorder.limit(root); });
        watcher->open();
        watcher->run();
        return watcher;
    }

    // A marker file whose arrival shows that everything before it was read.
    void settle(const std::string& folder) {
        std::string marker = folder + "/settle-" + std::to_string(++settles);
        writeFile(marker, "");
        ASSERT_TRUE(recorder.waitForPath(marker)) << marker;
    }

    TemporaryDirectory temp;
    std::string base;
    Recorder recorder;
    int settles = 0;
};

TEST_F(InotifyWatcherTest, NewFileWrittenInOneBatchIsOneCreatedChange) {
    fs::create_directories(base + "/root/deep/er");
    auto watcher = watch({base + "/root"});
    EXPECT_EQ(watcher->watchCount(), 4u);  // three tree folders and the root's parent

    const std::string file = base + "/root/deep/er/new.txt";
    {
        std::ofstream out(file);
        out << "first";
        out.flush();
        out << " and more";
    }
    auto change = recorder.waitForPath(file);
    ASSERT_TRUE(change);
    settle(base + "/root");
    auto changes = recorder.changesOf(file);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kinds, InotifyChange::created | InotifyChange::modified);
    EXPECT_FALSE(changes[0].isDirectory);
}

TEST_F(InotifyWatcherTest, ReportsEachKindOfChange) {
    fs::create_directories(base + "/root/sub");
    writeFile(base + "/root/old.txt", "x");
    writeFile(base + "/root/edit.txt", "x");
    writeFile(base + "/root/gone.txt", "x");
    auto watcher = watch({base + "/root"});

    fs::rename(base + "/root/old.txt", base + "/root/sub/moved.txt");
    { std::ofstream(base + "/root/edit.txt", std::ios::app) << "more"; }
    fs::remove(base + "/root/gone.txt");
    fs::create_directory(base + "/root/newdir");

    struct Case {
        std::string path;
        uint32_t kinds;
        bool isDirectory;
    };
    const std::vector<Case> cases = {
        {base + "/root/old.txt", InotifyChange::renamed, false},
        {base + "/root/sub/moved.txt", InotifyChange::renamed, false},
        {base + "/root/edit.txt", InotifyChange::modified, false},
        {base + "/root/gone.txt", InotifyChange::removed, false},
        {base + "/root/newdir", InotifyChange::created, true},
    };
    for (const Case& expected : cases) {
        auto change = recorder.waitForPath(expected.path);
        ASSERT_TRUE(change) << expected.path;
        EXPECT_EQ(change->kinds, expected.kinds) << expected.path;
        EXPECT_EQ(change->isDirectory, expected.isDirectory) << expected.path;
    }
}

TEST_F(InotifyWatcherTest, FolderMadeAndFilledAtOnceIsSeenAndWatched) {
    fs::create_directories(base + "/root");
    auto watcher = watch({base + "/root"});

    // Nothing waits between the folders and the files: the listing must catch what the
    // new watches could not.
    fs::create_directories(base + "/root/a/b/c");
    writeFile(base + "/root/a/b/c/early.txt", "x");
    writeFile(base + "/root/a/top.txt", "x");

    for (std::string path : {"/root/a", "/root/a/b", "/root/a/b/c"}) {
        auto change = recorder.waitForPath(base + path);
        ASSERT_TRUE(change) << path;
        EXPECT_TRUE(change->isDirectory);
        EXPECT_TRUE(change->kinds & InotifyChange::created) << path;
    }
    for (std::string path : {"/root/a/b/c/early.txt", "/root/a/top.txt"}) {
        auto change = recorder.waitForPath(base + path);
        ASSERT_TRUE(change) << path;
        EXPECT_TRUE(change->kinds & InotifyChange::created) << path;
    }
    // And the new folders are watched from now on.
    writeFile(base + "/root/a/b/c/later.txt", "x");
    EXPECT_TRUE(recorder.waitForPath(base + "/root/a/b/c/later.txt"));
}

TEST_F(InotifyWatcherTest, FolderMovedInIsWatchedAndMovedOutIsNot) {
    fs::create_directories(base + "/root");
    fs::create_directories(base + "/outside/brought/inner");
    auto watcher = watch({base + "/root"});

    fs::rename(base + "/outside/brought", base + "/root/brought");
    auto arrived = recorder.waitForPath(base + "/root/brought");
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->kinds, InotifyChange::renamed);
    settle(base + "/root");
    writeFile(base + "/root/brought/inner/file.txt", "x");
    ASSERT_TRUE(recorder.waitForPath(base + "/root/brought/inner/file.txt"));

    fs::rename(base + "/root/brought", base + "/outside/back");
    ASSERT_TRUE(recorder.waitFor([&](const InotifyChange& change) {
        return change.path == base + "/root/brought" && change.kinds == InotifyChange::renamed;
    }));
    writeFile(base + "/outside/back/inner/after.txt", "x");
    settle(base + "/root");
    for (const auto& change : recorder.all()) EXPECT_EQ(change.path.find("after.txt"), std::string::npos);
}

TEST_F(InotifyWatcherTest, RecreatedRootIsWatchedAgain) {
    struct Case {
        std::string root;
        std::string removed;  // what goes away, the root or a folder above it
    };
    const std::vector<Case> cases = {
        {"/root", "/root"},
        {"/a/b/root", "/a"},
    };
    for (const Case& test : cases) {
        const std::string root = base + test.root;
        fs::create_directories(root);
        Recorder fresh;
        auto watcher = std::make_unique<InotifyWatcher>(
            InotifyWatcher::Options{{root}, {}, 0.3},
            [&fresh](std::vector<InotifyChange> batch) { fresh.record(std::move(batch)); });
        watcher->open();
        watcher->run();

        fs::remove_all(base + test.removed);
        ASSERT_TRUE(fresh.waitFor([&](const InotifyChange& change) {
            return change.path == root && (change.kinds & InotifyChange::removed);
        })) << test.root;
        fs::create_directories(root);
        writeFile(root + "/back.txt", "x");

        auto back = fresh.waitFor([&](const InotifyChange& change) {
            return change.path == root && (change.kinds & InotifyChange::mustScanSubDirs);
        });
        ASSERT_TRUE(back) << test.root;
        EXPECT_TRUE(back->kinds & InotifyChange::created);
        EXPECT_TRUE(fresh.waitForPath(root + "/back.txt")) << test.root;
        writeFile(root + "/later.txt", "x");
        EXPECT_TRUE(fresh.waitForPath(root + "/later.txt")) << test.root;
        watcher->stop();
        fs::remove_all(base + test.removed);
    }
}

TEST_F(InotifyWatcherTest, NothingUnderAnExcludedFolderIsReported) {
    fs::create_directories(base + "/root/data/inner");
    auto watcher = watch({base + "/root"}, {base + "/root/data"});

    writeFile(base + "/root/data/morrowlake.db", "x");
    writeFile(base + "/root/data/inner/log", "x");
    fs::create_directory(base + "/root/data/new");
    writeFile(base + "/root/data/new/file", "x");
    settle(base + "/root");
    for (const auto& change : recorder.all()) EXPECT_EQ(change.path.find("/data"), std::string::npos) << change.path;
    // The folder itself and a sibling that merely starts the same way are still watched.
    writeFile(base + "/root/database.txt", "x");
    EXPECT_TRUE(recorder.waitForPath(base + "/root/database.txt"));
}

TEST_F(InotifyWatcherTest, UnwatchedFoldersTakeNoWatchAndAreFollowedThroughRenames) {
    const std::string root = base + "/root";
    fs::create_directories(root + "/src/lib");
    for (int index = 0; index < 20; ++index) fs::create_directories(root + "/node_modules/p" + std::to_string(index) + "/lib");
    fs::create_directories(root + "/.git/objects/aa");
    fs::create_directories(root + "/build/out");
    const auto unwatched = [](const std::string& directory) {
        std::string name = directory.substr(directory.rfind('/') + 1);
        return name == "node_modules" || name == ".git" || name == "build";
    };
    auto watcher = std::make_unique<InotifyWatcher>(
        InotifyWatcher::Options{{root}, {}, 0.3, 0, unwatched},
        [this](std::vector<InotifyChange> batch) { recorder.record(std::move(batch)); });
    watcher->open();
    watcher->run();
    EXPECT_EQ(watcher->watchCount(), 4u);  // root, src, src/lib and the root's parent

    writeFile(root + "/node_modules/p1/lib/index.js", "x");
    writeFile(root + "/build/out/a.o", "x");
    fs::create_directories(root + "/src/build/deep");  // made while running: no watch either
    writeFile(root + "/src/build/deep/b.o", "x");
    settle(root);
    for (const auto& change : recorder.all()) {
        EXPECT_EQ(change.path.find("/node_modules/"), std::string::npos) << change.path;
        EXPECT_EQ(change.path.find("/build/"), std::string::npos) << change.path;
    }
    EXPECT_FALSE(recorder.changesOf(root + "/src/build").empty());  // seen from its parent
    EXPECT_EQ(watcher->watchCount(), 4u);

    // Renamed to a watched name the folder is walked; renamed to an unwatched one it is let go.
    fs::rename(root + "/build", root + "/output");
    settle(root);
    writeFile(root + "/output/out/c.o", "x");
    EXPECT_TRUE(recorder.waitForPath(root + "/output/out/c.o"));
    EXPECT_EQ(watcher->watchCount(), 6u);
    fs::rename(root + "/src", root + "/build");
    settle(root);
    EXPECT_EQ(watcher->watchCount(), 4u);
}

TEST_F(InotifyWatcherTest, OverflowReachesEveryRoot) {
    long queueLimit = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queueLimit;
    if (queueLimit <= 0 || queueLimit > 200000) GTEST_SKIP() << "queue limit " << queueLimit;

    fs::create_directories(base + "/one");
    fs::create_directories(base + "/two");
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool first = true;
    auto watcher = watch({base + "/one", base + "/two"}, {}, 0.2, 0, [&](std::vector<InotifyChange> batch) {
        if (first) {
            // Holding the reading thread lets the kernel queue overflow.
            first = false;
            entered.set_value();
            released.wait();
        }
        recorder.record(std::move(batch));
    });

    writeFile(base + "/one/trigger", "");
    ASSERT_EQ(entered.get_future().wait_for(deadline), std::future_status::ready);
    for (long index = 0; index <= queueLimit + 16; ++index) {
        std::ofstream(base + "/one/f" + std::to_string(index)).put('x');
    }
    release.set_value();

    for (std::string root : {base + "/one", base + "/two"}) {
        auto change = recorder.waitFor([&](const InotifyChange& c) { return c.path == root && c.kinds == dropped; });
        ASSERT_TRUE(change) << root;
        EXPECT_TRUE(change->isDirectory);
    }
}

TEST_F(InotifyWatcherTest, RunningOutOfWatchesMarksTheRootOnceAndKeepsWorking) {
    fs::create_directories(base + "/root/a");
    fs::create_directories(base + "/root/b");
    // Fewer watches than folders.
    auto watcher = watch({base + "/root"}, {}, 0.3, 3);

    auto change = recorder.waitFor(
        [&](const InotifyChange& c) { return c.path == base + "/root" && c.kinds == dropped; });
    ASSERT_TRUE(change);
    EXPECT_TRUE(change->isDirectory);
    EXPECT_EQ(recorder.limits(), std::vector<std::string>{base + "/root"});

    // More folders that cannot be watched do not mark the root again.
    fs::create_directories(base + "/root/c/d");
    settle(base + "/root");
    EXPECT_EQ(recorder.limits().size(), 1u);
    int marks = 0;
    for (const auto& c : recorder.all()) marks += c.path == base + "/root" && c.kinds == dropped;
    EXPECT_EQ(marks, 1);
}

TEST_F(InotifyWatcherTest, StopIsIdempotentAndEndsDelivery) {
    fs::create_directories(base + "/root");
    auto watcher = watch({base + "/root"});
    watcher->stop();
    watcher->stop();
    EXPECT_EQ(watcher->watchCount(), 0u);
    writeFile(base + "/root/after.txt", "x");
    EXPECT_TRUE(recorder.all().empty());
}

}  // namespace
}  // namespace morrowlake::platform::inotify
