#include "Collectors/Files/FSEventsSource.hpp"

#include "Collectors/Files/FSEventsError.hpp"
#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;
using testing::writeFile;

// Every reading gives a new instant, so equal `at`s show one reading per batch.
class TickingClock final : public Clock {
public:
    Instant now() const override { return instantFromUnixSeconds(1'700'000'000 + static_cast<double>(++ticks_)); }
    int ticks() const { return ticks_.load(); }

    // Waits until batches have been delivered and none followed for a good while.
    void waitForQuiet() const {
        using namespace std::chrono;
        const auto giveUp = steady_clock::now() + seconds(30);
        int seen = ticks();
        auto since = steady_clock::now();
        while (steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(milliseconds(100));
            int current = ticks();
            if (current != seen) {
                seen = current;
                since = steady_clock::now();
            } else if (seen > 0 && steady_clock::now() - since > seconds(1)) {
                return;
            }
        }
    }

private:
    mutable std::atomic<int> ticks_{0};
};

// Reads the stream until `done` holds for what was read, the stream ends or the generous
// deadline passes.
std::vector<FileChange> readUntil(LatestStream<FileChange>& stream,
                                  const std::function<bool(const std::vector<FileChange>&)>& done,
                                  bool* ended = nullptr) {
    asio::io_context io;
    std::vector<FileChange> read;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            while (!done(read)) {
                auto next = co_await stream.next();
                if (!next) {
                    if (ended) *ended = true;
                    break;
                }
                read.push_back(std::move(*next));
            }
            io.stop();
        },
        asio::detached);
    io.run_for(std::chrono::seconds(30));
    return read;
}

bool hasPath(const std::vector<FileChange>& changes, const std::string& path) {
    for (const auto& change : changes)
        if (change.path == path) return true;
    return false;
}

const FileChange* find(const std::vector<FileChange>& changes, const std::string& path) {
    for (const auto& change : changes)
        if (change.path == path) return &change;
    return nullptr;
}

class FSEventsSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::canonical(temp.path()).string();
        fs::create_directories(base + "/root");
    }
    TemporaryDirectory temp;
    std::string base;
};

TEST_F(FSEventsSourceTest, NoRootsIsAnError) {
    FSEventsSource source(0.2, "com.morrowlake.fsevents");
    try {
        source.start({});
        FAIL() << "no error";
    } catch (const FSEventsError& error) {
        EXPECT_EQ(error.errorCase(), FSEventsError::Case::noRoots);
        EXPECT_STREQ(error.what(), "No folders are being watched.");
    }
}

TEST_F(FSEventsSourceTest, OneBatchSharesOneInstantAndMergesPerPath) {
    FSEventsSource source(0.3, "com.morrowlake.fsevents", {}, std::make_shared<TickingClock>());
    auto stream = source.start({base + "/root"});

    {
        std::ofstream out(base + "/root/new.txt");
        out << "one";
        out.flush();
        out << "two";
    }
    fs::create_directory(base + "/root/dir");
    writeFile(base + "/root/dir/inside.txt", "x");

    auto read = readUntil(stream, [&](const auto& changes) {
        return hasPath(changes, base + "/root/new.txt") && hasPath(changes, base + "/root/dir") &&
               hasPath(changes, base + "/root/dir/inside.txt");
    });
    const FileChange* file = find(read, base + "/root/new.txt");
    const FileChange* dir = find(read, base + "/root/dir");
    const FileChange* inside = find(read, base + "/root/dir/inside.txt");
    ASSERT_TRUE(file && dir && inside);
    EXPECT_EQ(file->flags.rawValue, 9);
    EXPECT_EQ(dir->flags.rawValue, 129);
    EXPECT_TRUE(dir->isDirectory);
    EXPECT_TRUE(inside->flags.contains(FileChangeFlags::created));
    // Written together, so delivered together: one reading of the clock.
    EXPECT_EQ(file->at, dir->at);
    int fileChanges = 0;
    for (const auto& change : read) fileChanges += change.path == base + "/root/new.txt";
    EXPECT_EQ(fileChanges, 1);
}

TEST_F(FSEventsSourceTest, TildeRootIsTheFolderInHome) {
    ScopedEnvironment home("HOME", base.c_str());
    FSEventsSource source(0.2, "com.morrowlake.fsevents");
    auto stream = source.start({"~/root"});
    writeFile(base + "/root/a.txt", "x");
    auto read = readUntil(stream, [&](const auto& changes) { return hasPath(changes, base + "/root/a.txt"); });
    EXPECT_TRUE(hasPath(read, base + "/root/a.txt"));
}

TEST_F(FSEventsSourceTest, DataFolderIsNotReported) {
    fs::create_directories(base + "/root/Morrowlake");
    FSEventsSource source(0.2, "com.morrowlake.fsevents", {base + "/root/Morrowlake"});
    auto stream = source.start({base + "/root"});
    writeFile(base + "/root/Morrowlake/morrowlake.db", "x");
    writeFile(base + "/root/after.txt", "x");
    auto read = readUntil(stream, [&](const auto& changes) { return hasPath(changes, base + "/root/after.txt"); });
    ASSERT_TRUE(hasPath(read, base + "/root/after.txt"));
    EXPECT_FALSE(hasPath(read, base + "/root/Morrowlake/morrowlake.db"));
}

TEST_F(FSEventsSourceTest, SecondStartEndsTheFirstStreamAndStopIsHarmlessTwice) {
    FSEventsSource source(0.2, "com.morrowlake.fsevents");
    auto first = source.start({base + "/root"});
    auto second = source.start({base + "/root"});
    bool ended = false;
    auto read = readUntil(first, [](const auto&) { return false; }, &ended);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(read.empty());

    source.stop();
    source.stop();
    ended = false;
    readUntil(second, [](const auto&) { return false; }, &ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(source.watchCount(), 0u);
}

TEST_F(FSEventsSourceTest, AConsumerFallingBehindLearnsOfTheLoss) {
    auto clock = std::make_shared<TickingClock>();
    FSEventsSource source(0.2, "com.morrowlake.fsevents", {}, clock);
    auto stream = source.start({base + "/root"});
    const int files = 8300;
    for (int index = 0; index < files; ++index) std::ofstream(base + "/root/f" + std::to_string(index)).put('x');
    const std::string last = base + "/root/f" + std::to_string(files - 1);
    clock->waitForQuiet();

    // Nothing was read while the files were made: the oldest are gone, the newest kept.
    auto read = readUntil(stream, [&](const auto& changes) { return hasPath(changes, last); });
    ASSERT_TRUE(hasPath(read, last));
    EXPECT_LE(read.size(), FSEventsSource::bufferLimit);
    EXPECT_FALSE(hasPath(read, base + "/root/f0"));
    std::size_t marked = 0;
    for (const auto& change : read) marked += change.flags.contains(FileChangeFlags::userDropped);
    EXPECT_GE(marked, 1u);
}

TEST_F(FSEventsSourceTest, OverLimitRootsAreReported) {
    FSEventsSource source(0.2, "com.morrowlake.fsevents");
    auto stream = source.start({base + "/root"});
    EXPECT_TRUE(source.rootsOverWatchLimit().empty());
    EXPECT_EQ(source.watchCount(), 2u);  // the root and its parent
}

TEST_F(FSEventsSourceTest, UnwatchedFoldersAreSkippedUntilTheNextStartLetsThemIn) {
    fs::create_directories(base + "/root/src");
    for (int index = 0; index < 50; ++index) fs::create_directories(base + "/root/node_modules/p" + std::to_string(index));
    FSEventsSource source(0.2, "com.morrowlake.fsevents");
    source.setUnwatchedDirectories([](const std::string& directory) { return directory.ends_with("/node_modules"); });
    auto stream = source.start({base + "/root"});
    EXPECT_EQ(source.watchCount(), 3u);  // root, src and the parent

    // The rules change: the next start walks the tree again.
    source.setUnwatchedDirectories({});
    stream = source.start({base + "/root"});
    EXPECT_EQ(source.watchCount(), 54u);
    writeFile(base + "/root/node_modules/p7/index.js", "x");
    auto read = readUntil(stream, [&](const auto& changes) { return hasPath(changes, base + "/root/node_modules/p7/index.js"); });
    EXPECT_TRUE(hasPath(read, base + "/root/node_modules/p7/index.js"));
    source.stop();
}

}  // namespace
}  // namespace morrowlake
