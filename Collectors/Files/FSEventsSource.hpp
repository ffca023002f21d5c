#pragma once

#include "Collectors/Files/FSEventsCallbackBox.hpp"
#include "Collectors/Files/WatchLimitReporting.hpp"
#include "Collectors/Framework/FileEventSource.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace morrowlake::platform::inotify {
class InotifyWatcher;
}

namespace morrowlake {

// The file-event source over inotify: every event below the roots becomes a FileChange, one
// `at` per delivered batch (the watcher gathers `latency` seconds after the first event and
// merges per path), handed over a stream that keeps the newest 8192. Events under the
// excluded paths (our own data folder) are never reported; folders the consumer would drop
// whole (`setUnwatchedDirectories`) get no watch. Thread-safe; the watcher runs on
// a thread of its own, which `stop` (or destruction) ends.
class FSEventsSource final : public FileEventSource, public WatchLimitReporting {
public:
    static constexpr std::size_t bufferLimit = 8192;

    FSEventsSource(double latency, std::string label, std::vector<std::string> excludedPaths = {},
                   std::shared_ptr<const Clock> clock = SystemClock::shared());
    ~FSEventsSource() override;

    // Replaces a running stream. Throws FSEventsError.
    LatestStream<FileChange> start(const std::vector<std::string>& roots) override;
    void stop() override;
    void setUnwatchedDirectories(DirectoryPredicate unwatched) override;
    std::vector<std::string> rootsOverWatchLimit() const override;

    double latency() const { return latency_; }
    const std::string& label() const { return label_; }
    std::size_t watchCount() const;

private:
    void stopLocked();

    const double latency_;
    const std::string label_;
    const std::vector<std::string> excludedPaths_;
    const std::shared_ptr<const Clock> clock_;
    const Logger log_;

    mutable std::mutex mutex_;
    DirectoryPredicate unwatched_;
    std::unique_ptr<platform::inotify::InotifyWatcher> stream_;
    std::shared_ptr<FSEventsCallbackBox> continuation_;
    std::shared_ptr<std::vector<std::string>> overLimit_;  // shared with the watcher's thread
    std::shared_ptr<std::mutex> overLimitMutex_;
};

}  // namespace morrowlake
