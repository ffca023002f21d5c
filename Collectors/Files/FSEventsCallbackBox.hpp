#pragma once

#include "Core/Concurrency/LatestStream.hpp"
#include "Collectors/Framework/FileChange.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Platform/Linux/Inotify/InotifyChange.hpp"

#include <mutex>
#include <vector>

namespace morrowlake {

// What the watcher's thread delivers into: the producer side of the stream and the mark that
// the stream's full buffer discarded a change the consumer never saw.
class FSEventsCallbackBox {
public:
    explicit FSEventsCallbackBox(StreamFeed<FileChange> continuation) : continuation_(std::move(continuation)) {}

    // One batch: every change carries the same `at`; the change after a discarded one also
    // carries `userDropped`.
    void deliver(const std::vector<platform::inotify::InotifyChange>& batch, Instant at);
    void finish() { continuation_.finish(); }

    // The watcher's kinds as change flags.
    static FileChangeFlags flags(uint32_t kinds, bool isDirectory);

private:
    StreamFeed<FileChange> continuation_;
    std::mutex lock_;
    bool owesDrop_ = false;
};

}  // namespace morrowlake
