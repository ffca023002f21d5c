#include "Collectors/Agents/Claude/ClaudeInboxCollector.hpp"

#include <cassert>
#include <cmath>
#include <exception>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "Collectors/Agents/AgentWorkTracker.hpp"
#include "Core/Concurrency/TimerLoop.hpp"
#include "Platform/Linux/Files/FileStatus.hpp"
#include "Platform/Linux/Inotify/InotifyFileWatch.hpp"

namespace morrowlake {

namespace fs = std::filesystem;
using platform::inotify::InotifyFileWatch;

namespace {

double effectivePollInterval(double requested) {
    if (std::isnan(requested)) return 1.0;
    return requested < 1.0 ? 1.0 : requested;
}

}  // namespace

ClaudeInboxCollector::ClaudeInboxCollector(ActorContext context, fs::path fileURL, std::shared_ptr<EventStore> store,
                                           std::shared_ptr<CollectorStateStore> state,
                                           std::shared_ptr<AgentWorkTracker> agents, double pollInterval)
    : Actor(std::move(context)),
      fileURL_(std::move(fileURL)),
      store_(std::move(store)),
      state_(std::move(state)),
      agents_(std::move(agents)),
      pollInterval_(effectivePollInterval(pollInterval)) {}

ClaudeInboxCollector::~ClaudeInboxCollector() {
    if (pollTask_) pollTask_->cancel();
    cancelWatchers();
}

std::optional<uint64_t> ClaudeInboxCollector::inode(const fs::path& file) {
    auto status = platform::files::FileStatus::read(file.string());
    if (!status) return std::nullopt;
    return status->inode;
}

void ClaudeInboxCollector::setOffset(int64_t offset) {
    offset_ = offset;
    offsetSeen_.store(offset);
}

asio::awaitable<CollectorStatus> ClaudeInboxCollector::status() {
    return onStrand([](Self self) -> asio::awaitable<CollectorStatus> { co_return self->status_; }(shared_from_this()));
}

asio::awaitable<ClaudeInboxCollector::Snapshot> ClaudeInboxCollector::snapshot() {
    return onStrand([](Self self) -> asio::awaitable<Snapshot> {
        co_return Snapshot{self->isStarted(),       self->paused_,          self->resumePending_,
                           self->importFailed_,     self->generation_,      self->watcher_ != nullptr,
                           self->directoryWatcher_ != nullptr, self->pollTask_.has_value(), self->checkpoint_};
    }(shared_from_this()));
}

asio::awaitable<void> ClaudeInboxCollector::start() { return onStrand(startBody(shared_from_this())); }
asio::awaitable<void> ClaudeInboxCollector::stop() { return onStrand(stopBody(shared_from_this())); }
asio::awaitable<void> ClaudeInboxCollector::setPaused(bool paused) {
    return onStrand(setPausedBody(shared_from_this(), paused));
}
asio::awaitable<void> ClaudeInboxCollector::tick() { return onStrand(pollStep(shared_from_this())); }
asio::awaitable<void> ClaudeInboxCollector::ingest() { return onStrand(ingestLoop(shared_from_this())); }

asio::awaitable<void> ClaudeInboxCollector::pollStep(Self self) {
    if (self->stopped_) co_return;
    if (!self->directoryWatcher_) self->armDirectoryWatcher();
    if (!self->watcher_ || inode(self->fileURL_) != self->watchedInode_) self->armWatcher();
    co_await ingestLoop(self);
    co_await waitForImport(self);
}

asio::awaitable<void> ClaudeInboxCollector::pollCycle(Self self, RunID run) {
    if (self->runID_ != run || self->stopped_) co_return;
    co_await pollStep(self);
}

asio::awaitable<void> ClaudeInboxCollector::ingestLoop(Self self) {
    if (self->stopped_) co_return;
    // A request while a pass runs becomes one more pass after it; none after a stop.
    SingleFlight::Pass pass = [self] { return ingestOnce(self); };
    const bool ran = co_await self->ingesting_.run(std::move(pass));
    if (!ran) co_return;
    // Waiters of the flight resume after this, so they see the resume settled.
    if (self->resumePending_ && !self->importFailed_ && !self->stopped_) {
        self->paused_ = false;
        self->resumePending_ = false;
    }
}

asio::awaitable<void> ClaudeInboxCollector::waitForImport(Self self) { return self->ingesting_.whenIdle(); }

asio::awaitable<void> ClaudeInboxCollector::startBody(Self self) {
    if (self->runID_) co_return;
    const RunID run = ++self->nextRun_;
    self->stopped_ = false;
    self->runID_ = run;
    self->armDirectoryWatcher();
    self->armWatcher();
    if (self->pollTask_) self->pollTask_->cancel();
    const double interval = self->pollInterval_;
    self->pollTask_ = TimerLoop<ClaudeInboxCollector>::start(
        asio::any_io_executor(self->strand()), *self->context().timers, self->weak_from_this(),
        [interval] { return interval; }, [run](Self target) { return pollCycle(std::move(target), run); });
    self->status_ = CollectorStatus::makeRunning();
    co_await ingestLoop(self);
}

asio::awaitable<void> ClaudeInboxCollector::stopBody(Self self) {
    self->stopped_ = true;
    self->runID_.reset();
    ++self->generation_;
    if (self->pollTask_) self->pollTask_->cancel();
    self->pollTask_.reset();
    self->cancelWatchers();
    self->status_ = CollectorStatus::makeStopped();
    co_await waitForImport(self);
}

asio::awaitable<void> ClaudeInboxCollector::setPausedBody(Self self, bool requested) {
    if (requested == self->paused_ && !self->resumePending_) co_return;
    const int64_t generation = ++self->generation_;
    self->resumePending_ = !requested;
    if (requested) self->paused_ = true;
    if (!self->runID_ && !self->loadedCheckpoint_) {
        self->paused_ = requested;
        self->resumePending_ = false;
        co_return;
    }
    co_await ingestLoop(self);
    co_await waitForImport(self);
    if (self->generation_ != generation) co_return;
    if (requested) {
        self->paused_ = true;
        self->resumePending_ = false;
        if (self->agents_) co_await self->agents_->suspend(tool);
    } else if (!self->importFailed_) {
        self->paused_ = false;
        self->resumePending_ = false;
    }
}

void ClaudeInboxCollector::cancelWatchers() {
    if (watcher_) watcher_->cancel();
    watcher_.reset();
    if (directoryWatcher_) directoryWatcher_->cancel();
    directoryWatcher_.reset();
    watchedInode_.reset();
}

void ClaudeInboxCollector::armWatcher() {
    assert(isOnStrand());
    if (watcher_) watcher_->cancel();
    watcher_.reset();
    watchedInode_.reset();
    // The handler runs on the watch's thread: it only hands the event to the actor.
    auto strand = this->strand();
    std::weak_ptr<ClaudeInboxCollector> weak = weak_from_this();
    const std::optional<RunID> run = runID_;
    watcher_ = InotifyFileWatch::open(fileURL_.string(), InotifyFileWatch::fileEvents, [strand, weak, run] {
        asio::co_spawn(strand, watcherChanged(weak, run), asio::detached);
    });
    if (watcher_) watchedInode_ = inode(fileURL_);
}

void ClaudeInboxCollector::armDirectoryWatcher() {
    assert(isOnStrand());
    if (directoryWatcher_ || !runID_) return;
    auto strand = this->strand();
    std::weak_ptr<ClaudeInboxCollector> weak = weak_from_this();
    const RunID run = *runID_;
    directoryWatcher_ = InotifyFileWatch::open(fileURL_.parent_path().string(), InotifyFileWatch::folderEvents,
                                               [strand, weak, run] {
                                                   asio::co_spawn(strand, directoryChanged(weak, run), asio::detached);
                                               });
}

asio::awaitable<void> ClaudeInboxCollector::watcherChanged(std::weak_ptr<ClaudeInboxCollector> weak,
                                                           std::optional<RunID> run) {
    Self self = weak.lock();
    if (!self || !run || self->runID_ != run) co_return;
    co_await pollStep(self);
}

asio::awaitable<void> ClaudeInboxCollector::directoryChanged(std::weak_ptr<ClaudeInboxCollector> weak, RunID run) {
    Self self = weak.lock();
    if (!self || self->runID_ != run) co_return;
    if (inode(self->fileURL_) == self->watchedInode_) co_return;
    co_await pollStep(self);
}

}  // namespace morrowlake
