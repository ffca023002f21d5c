#include "Collectors/Files/FSEventsCallbackBox.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <string>
#include <vector>

namespace morrowlake {
namespace {

using platform::inotify::InotifyChange;

// Everything the stream holds right now, in order.
std::vector<FileChange> drain(LatestStream<FileChange>& stream, std::size_t count) {
    asio::io_context io;
    std::vector<FileChange> taken;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            for (std::size_t index = 0; index < count; ++index) {
                auto next = co_await stream.next();
                if (!next) co_return;
                taken.push_back(std::move(*next));
            }
        },
        asio::detached);
    io.run();
    return taken;
}

std::vector<InotifyChange> files(int from, int count) {
    std::vector<InotifyChange> batch;
    for (int index = from; index < from + count; ++index)
        batch.push_back(InotifyChange{"/r/f" + std::to_string(index), InotifyChange::created, false});
    return batch;
}

TEST(FSEventsCallbackBoxTest, FlagsFollowTheTable) {
    struct Case {
        uint32_t kinds;
        bool isDirectory;
        int64_t flags;
    };
    const std::vector<Case> cases = {
        {InotifyChange::created | InotifyChange::modified, false, 9},
        {InotifyChange::created, true, 129},
        {InotifyChange::removed, false, 2},
        {InotifyChange::renamed, false, 4},
        {InotifyChange::mustScanSubDirs, false, 16},
        {InotifyChange::mustScanSubDirs | InotifyChange::kernelDropped, true, 176},
        {0, false, 0},  // an attribute change alone
    };
    for (const Case& test : cases)
        EXPECT_EQ(FSEventsCallbackBox::flags(test.kinds, test.isDirectory).rawValue, test.flags) << test.kinds;
}

TEST(FSEventsCallbackBoxTest, OneInstantPerBatchAndPathlessEventsSkipped) {
    auto [feed, stream] = LatestStream<FileChange>::make(8192);
    FSEventsCallbackBox box(feed);
    const Instant at = instantFromUnixSeconds(1'700'000'000.25);
    box.deliver({{"/r/a", InotifyChange::created, false}, {"", InotifyChange::created, false},
                 {"/r/d", InotifyChange::created, true}, {"/r/b", InotifyChange::modified, false}},
                at);
    auto changes = drain(stream, 3);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], FileChange("/r/a", at, false, FileChangeFlags{1}));
    EXPECT_EQ(changes[1], FileChange("/r/d", at, true, FileChangeFlags{129}));
    EXPECT_EQ(changes[2], FileChange("/r/b", at, false, FileChangeFlags{8}));
}

TEST(FSEventsCallbackBoxTest, AFullBufferMarksExactlyTheNextChange) {
    auto [feed, stream] = LatestStream<FileChange>::make(8192);
    FSEventsCallbackBox box(feed);
    const Instant at = instantFromUnixSeconds(1'700'000'000);

    // 8192 buffered and one more: the oldest goes, nothing is marked yet.
    box.deliver(files(0, 8193), at);
    auto buffered = drain(stream, 8192);
    ASSERT_EQ(buffered.size(), 8192u);
    EXPECT_EQ(buffered.front().path, "/r/f1");
    EXPECT_EQ(buffered.back().path, "/r/f8192");
    for (const auto& change : buffered) EXPECT_FALSE(change.flags.contains(FileChangeFlags::userDropped));

    // The change after the discard carries the mark besides its own flags, and only it.
    box.deliver({{"/r/next", InotifyChange::modified, false}, {"/r/after", InotifyChange::modified, false}}, at);
    auto next = drain(stream, 2);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].flags.rawValue, FileChangeFlags::modified | FileChangeFlags::userDropped);
    EXPECT_EQ(next[1].flags.rawValue, FileChangeFlags::modified);
}

}  // namespace
}  // namespace morrowlake
