#include "Platform/Linux/Inotify/InotifyFileWatch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake::platform::inotify {
namespace {

namespace fs = std::filesystem;

// Polls with a generous deadline; events arrive on the watch's own thread.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

TEST(InotifyFileWatchTest, FileWatchFollowsTheFileAcrossARename) {
    morrowlake::testing::TemporaryDirectory folder;
    const fs::path file = folder / "claude.jsonl";
    int error = 0;
    EXPECT_EQ(InotifyFileWatch::open(file.string(), InotifyFileWatch::fileEvents, [] {}, &error), nullptr);
    EXPECT_EQ(error, ENOENT);

    morrowlake::testing::writeFile(file, "");
    std::atomic<int> calls{0};
    auto watch = InotifyFileWatch::open(file.string(), InotifyFileWatch::fileEvents, [&] { ++calls; });
    ASSERT_NE(watch, nullptr);

    std::ofstream(file, std::ios::app) << "line\n";
    ASSERT_TRUE(eventually([&] { return calls > 0; }));

    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the write's events settle
    const fs::path moved = folder / "claude.jsonl.pending";
    const int beforeRename = calls.load();
    fs::rename(file, moved);
    ASSERT_TRUE(eventually([&] { return calls > beforeRename; })) << "the move itself is an event";
    const int before = calls.load();
    std::ofstream(moved, std::ios::app) << "more\n";  // still the watched inode
    ASSERT_TRUE(eventually([&] { return calls > before; }));

    watch->cancel();
    const int cancelled = calls.load();
    std::ofstream(moved, std::ios::app) << "after\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls.load(), cancelled) << "no handler after cancel";
    watch->cancel();
}

TEST(InotifyFileWatchTest, FolderWatchSeesEntriesComeAndGo) {
    morrowlake::testing::TemporaryDirectory folder;
    std::atomic<int> calls{0};
    auto watch = InotifyFileWatch::open(folder.path().string(), InotifyFileWatch::folderEvents, [&] { ++calls; });
    ASSERT_NE(watch, nullptr);
    morrowlake::testing::writeFile(folder / "claude.jsonl", "x");
    ASSERT_TRUE(eventually([&] { return calls > 0; }));
    const int before = calls.load();
    fs::remove(folder / "claude.jsonl");
    ASSERT_TRUE(eventually([&] { return calls > before; }));

    EXPECT_EQ(InotifyFileWatch::open((folder / "missing").string(), InotifyFileWatch::folderEvents, [] {}), nullptr);
}

}  // namespace
}  // namespace morrowlake::platform::inotify
