#pragma once

#include "Platform/Linux/Inotify/InotifyBatch.hpp"
#include "Platform/Linux/Inotify/InotifyChange.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace morrowlake::platform::inotify {

// Recursive inotify watches over a list of folders, read on one thread of its own.
//
// - Every folder below each root is watched (a walk at start). A folder that appears later is
//   watched at once; when it was created (not moved in), the entries already inside it are
//   reported as created, which closes the mkdir-then-write race.
// - The first event opens a batch; `latency` seconds later the batch is handed over, one
//   merged change per path.
// - A queue overflow becomes one dropped-events change (mustScanSubDirs | kernelDropped) for
//   every root, and the trees are walked again for folders that appeared meanwhile.
// - The nearest existing ancestor of each root is watched too, so a root that is deleted or
//   moved away and then comes back is watched again (reported created | mustScanSubDirs, with
//   its entries as created).
// - Nothing at or below an excluded path is watched or reported.
// - A folder below a root for which `unwatched` holds gets no watch, nor does anything below
//   it: its own appearance and removal are still seen from its parent.
// - Running out of watches (ENOSPC/ENOMEM) gives one dropped-events change for that root and
//   one call of the limit handler per root; the rest keeps working.
class InotifyWatcher {
public:
    struct Options {
        std::vector<std::string> roots;     // absolute, no trailing "/"
        std::vector<std::string> excluded;  // absolute
        double latency = 2.0;               // seconds
        // At most this many watches (0: only the system's limit); more behaves as ENOSPC.
        std::size_t maxWatches = 0;
        std::function<bool(const std::string& directory)> unwatched = {};  // may be empty
    };
    // Both run on the watcher's thread (the limit handler also inside `start`).
    using BatchHandler = std::function<void(std::vector<InotifyChange>)>;
    using LimitHandler = std::function<void(const std::string& root)>;

    InotifyWatcher(Options options, BatchHandler onBatch, LimitHandler onLimit = {});
    ~InotifyWatcher();

    InotifyWatcher(const InotifyWatcher&) = delete;
    InotifyWatcher& operator=(const InotifyWatcher&) = delete;

    // Opens the instance and arms every root; throws std::system_error when inotify cannot
    // be opened.
    void open();
    // Starts the reading thread; throws std::system_error when it cannot be started.
    void run();
    // Ends the thread and closes the instance; a batch still gathering is dropped. Idempotent.
    void stop();

    // Directories watched right now (tree and ancestor watches).
    std::size_t watchCount() const { return watchCount_.load(); }

private:
    struct Watch {
        std::string path;
        bool inTree = false;               // part of a root's tree: its events are reported
        std::vector<std::size_t> ancestorFor;  // roots it stands in for while they are missing
    };
    struct Root {
        std::string path;
        bool armed = false;      // the tree is watched
        int ancestorWd = -1;     // the watch on the nearest existing ancestor, or -1
        bool limitReported = false;
    };

    void readLoop();
    void readAvailable();
    void handle(int wd, uint32_t mask, const std::string& name);
    void handleIgnored(int wd);
    void overflowed();
    void deliver();

    // Watches the root's tree when it exists (reporting it as reappeared when `report`), and
    // the nearest existing ancestor in any case.
    void armRoot(std::size_t index, bool report);
    void watchAncestor(std::size_t index, const std::string& directory);
    void releaseAncestor(std::size_t index);
    // Watches every folder at or below `directory`; with `report`, what it finds is created.
    void addTree(const std::string& directory, bool report);
    void removeTree(const std::string& directory);
    int addWatch(const std::string& directory);
    void forget(int wd);
    void limitReached(std::size_t index);
    void limitReached(const std::string& directory);
    bool isExcluded(const std::string& path) const;
    bool needsNoWatch(const std::string& directory) const;
    std::vector<std::size_t> rootsOwning(const std::string& path) const;
    void add(const std::string& path, uint32_t kinds, bool isDirectory);

    Options options_;
    BatchHandler onBatch_;
    LimitHandler onLimit_;

    std::mutex lifecycle_;
    int fd_ = -1;
    int wakeFd_ = -1;
    std::thread thread_;

    // Touched by `open` before the thread starts, then by the thread only.
    std::vector<Root> roots_;
    std::unordered_map<int, Watch> watches_;
    std::unordered_map<std::string, int> byPath_;
    InotifyBatch batch_;
    int64_t batchDeadline_ = 0;  // boot-clock nanoseconds; 0 while no batch is open
    std::atomic<std::size_t> watchCount_{0};
};

}  // namespace morrowlake::platform::inotify
