// The two data paths of FileActivityCollector: taking in one change and saving what was
// gathered, one save at a time.
#include "Collectors/Files/FileActivityCollector.hpp"

#include "Collectors/Framework/CollectorsStateKeys.hpp"

#include <cassert>
#include <chrono>
#include <exception>

namespace morrowlake {
namespace {

void logNoisy(const Logger& log, const std::string& directory) {
    log.notice("%{private}s is noisy; counting only until the hour ends", {directory});
}

}  // namespace

void FileActivityCollector::ingestChange(const FileChange& change) {
    assert(isOnStrand());
    if (paused_ || stopped_ || storageBlocked_) return;
    auto watched = aggregator_.map(change.path);
    if (!watched) return;
    PathFilter::Decision decision = filter_.decision(change.path, change.isDirectory);
    if (decision.isIgnored()) return;
    const std::string& counted = decision.path;

    std::string root;
    std::string relative;
    if (auto mapped = aggregator_.map(counted)) {
        root = std::move(mapped->first);
        relative = std::move(mapped->second);
    } else {
        root = watched->first;
    }
    // Counted under another path, or without its own name: recorded as a directory.
    const bool isDirectory = decision.named && counted == change.path ? change.isDirectory : true;
    const WatchedDirectory guarded{root, FileActivityNoisy::guardKey(relative, isDirectory)};
    bool agent = false;
    for (const AgentSpan& span : openAgentSpans_)
        if (span.covers(counted)) {
            agent = true;
            break;
        }
    const int64_t bucket = aggregator_.bucketStart(change.at);

    if (auto marker = noisy_.activeNoisyEntry(guarded, change.at)) {
        noisy_.tally(marker->directory(), bucket, sessionActive_, agent);
        return;
    }
    RateGuard::Decision rate = rateGuard_.registerEvent(guarded, change.at);
    if (rate.isNoisy) {
        int64_t until = rate.noisyUntil ? *rate.noisyUntil : FileActivityNoisy::startOfHour(change.at, calendar_) + 3600;
        if (noisy_.remember(NoisyDirectory{root, guarded.dir, until, bucket})) {
            noisy_.tally(guarded, bucket, sessionActive_, agent);
            if (rate.becameNoisy) logNoisy(log_, guarded.dir);
            return;
        }
    }
    aggregator_.add(root, relative, change.at, isDirectory, sessionActive_, agent, 1, change.flags);
}

ChangeFlush FileActivityCollector::makeFlush() {
    assert(isOnStrand());
    ChangeFlush flush;
    ChangeBucketAggregator::Drained drained = aggregator_.drain();
    for (ChangeRow& row : drained.rows)
        if (row.here + row.away > 0) flush.rows.push_back(std::move(row));
    for (ChangeRow& row : noisy_.takeTallyRows()) flush.rows.push_back(std::move(row));
    flush.collapses = std::move(drained.collapses);
    noisy_.expireNoisy(clock_->now());
    if (state_)
        if (auto checkpoint = noisy_.takeCheckpoint())
            flush.checkpoints[CollectorsStateKeys::fileNoisyDirectories] = std::move(*checkpoint);
    return flush;
}

asio::awaitable<void> FileActivityCollector::flushBody(Self self) {
    // One save at a time; a waiter that wakes to find another flush begun waits again.
    while (!self->flushIdle_.isSet()) co_await self->flushIdle_.wait();
    self->flushIdle_.reset();

    Attempt<void> saved = Attempt<void>::success();
    while (true) {
        if (!self->pendingFlush_) self->pendingFlush_ = self->makeFlush();
        if (self->pendingFlush_->isEmpty()) break;
        auto save = [store = self->store_, batch = *self->pendingFlush_] { store->commit(batch); };
        saved = co_await self->tryBlocking(std::move(save));
        if (!saved) break;
        // Changes taken in during the save go out with this same flush.
        self->pendingFlush_.reset();
    }

    if (saved) {
        self->pendingFlush_.reset();
        self->storageBlocked_ = false;
        if (self->runID_) self->status_ = self->runningStatus();
        const Instant now = self->clock_->now();
        self->aggregator_.expire(now - std::chrono::seconds(1800), now);
    } else {
        // The unsaved flush stays as it is and goes first next time.
        self->storageBlocked_ = true;
        if (!self->stopped_) self->status_ = CollectorStatus::makeError(storageBlockedText);
        self->log_.failure("Could not save file activity; buffered changes retained for retry", saved.failure());
    }

    self->flushIdle_.set();
}

}  // namespace morrowlake
