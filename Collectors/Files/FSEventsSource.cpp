#include "Collectors/Files/FSEventsSource.hpp"

#include "Collectors/Files/FSEventsError.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Platform/Linux/Inotify/InotifyWatcher.hpp"

#include <algorithm>
#include <system_error>

namespace morrowlake {

using platform::inotify::InotifyChange;
using platform::inotify::InotifyWatcher;

FSEventsSource::FSEventsSource(double latency, std::string label, std::vector<std::string> excludedPaths,
                               std::shared_ptr<const Clock> clock)
    : latency_(latency), label_(std::move(label)), excludedPaths_(std::move(excludedPaths)),
      clock_(clock ? std::move(clock) : SystemClock::shared()), log_(Log::collectors()) {}

FSEventsSource::~FSEventsSource() { stop(); }

LatestStream<FileChange> FSEventsSource::start(const std::vector<std::string>& roots) {
    std::lock_guard lock(mutex_);
    stopLocked();

    std::vector<std::string> expanded;
    expanded.reserve(roots.size());
    for (const std::string& root : roots) {
        // Trailing slashes would double the separator in every reported path.
        std::string path = PathText::trimmingTrailingSlashes(PathText::expandingTilde(root));
        if (path.empty()) path.push_back('/');
        expanded.push_back(std::move(path));
    }
    if (expanded.empty()) throw FSEventsError(FSEventsError::Case::noRoots);

    auto [feed, stream] = LatestStream<FileChange>::make(bufferLimit);
    auto box = std::make_shared<FSEventsCallbackBox>(feed);
    auto overLimit = std::make_shared<std::vector<std::string>>();
    auto overLimitMutex = std::make_shared<std::mutex>();

    std::vector<std::string> excluded;
    for (const std::string& path : excludedPaths_)
        if (!path.empty()) excluded.push_back(PathText::trimmingTrailingSlashes(PathText::expandingTilde(path)));

    std::shared_ptr<const Clock> clock = clock_;
    std::weak_ptr<FSEventsCallbackBox> weakBox = box;
    Logger log = log_;
    auto watcher = std::make_unique<InotifyWatcher>(
        InotifyWatcher::Options{expanded, excluded, latency_, 0, unwatched_},
        [weakBox, clock](std::vector<InotifyChange> batch) {
            if (auto target = weakBox.lock()) target->deliver(batch, clock->now());
        },
        [overLimit, overLimitMutex, log](const std::string& root) {
            log.error("Out of inotify watches below %{private}s; raise fs.inotify.max_user_watches to see every "
                      "folder",
                      {root});
            std::lock_guard guard(*overLimitMutex);
            overLimit->push_back(root);
        });
    try {
        watcher->open();
    } catch (const std::system_error&) {
        log_.failure("Could not create the inotify stream", std::current_exception());
        box->finish();
        throw FSEventsError(FSEventsError::Case::streamCreationFailed);
    }
    try {
        watcher->run();
    } catch (const std::system_error&) {
        log_.failure("Could not start the inotify stream", std::current_exception());
        watcher->stop();
        box->finish();
        throw FSEventsError(FSEventsError::Case::streamStartFailed);
    }

    stream_ = std::move(watcher);
    continuation_ = std::move(box);
    overLimit_ = std::move(overLimit);
    overLimitMutex_ = std::move(overLimitMutex);
    log_.debug("FSEvents watching %{public}ld root(s)", {static_cast<long>(expanded.size())});
    return std::move(stream);
}

void FSEventsSource::stop() {
    std::lock_guard lock(mutex_);
    stopLocked();
}

void FSEventsSource::setUnwatchedDirectories(DirectoryPredicate unwatched) {
    std::lock_guard lock(mutex_);
    unwatched_ = std::move(unwatched);
}

void FSEventsSource::stopLocked() {
    if (stream_) {
        stream_->stop();
        stream_.reset();
    }
    if (continuation_) {
        continuation_->finish();
        continuation_.reset();
    }
}

std::vector<std::string> FSEventsSource::rootsOverWatchLimit() const {
    std::shared_ptr<std::vector<std::string>> overLimit;
    std::shared_ptr<std::mutex> overLimitMutex;
    {
        std::lock_guard lock(mutex_);
        overLimit = overLimit_;
        overLimitMutex = overLimitMutex_;
    }
    if (!overLimit) return {};
    std::lock_guard guard(*overLimitMutex);
    return *overLimit;
}

std::size_t FSEventsSource::watchCount() const {
    std::lock_guard lock(mutex_);
    return stream_ ? stream_->watchCount() : 0;
}

}  // namespace morrowlake
