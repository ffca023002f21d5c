#include "Collectors/Agents/Codex/CodexSessionsCollector.hpp"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/use_awaitable.hpp>

#include "Collectors/Agents/AgentWorkTracker.hpp"
#include "Core/Agents/AgentImportCommit.hpp"
#include "Core/Concurrency/TimerLoop.hpp"
#include "Core/Agents/Codex/CodexReingest.hpp"
#include "Core/Agents/Codex/CodexSessionImport.hpp"
#include "Core/Events/CaptureExclusions.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/ResolvedPath.hpp"

namespace morrowlake {

// Blocking calls are named lambdas moved into `blocking`; coroutines take parameters, never
// captures (coroutine rules, docs/ARCHITECTURE.md).

namespace {

namespace fs = std::filesystem;

constexpr const char* seedingFailed = "Could not prepare agent checkpoints; restart capture to retry";
constexpr const char* checkpointUnreadable = "Could not read agent checkpoint; will retry";
constexpr const char* importFailedStatus = "Could not import agent activity; will retry";
constexpr const char* finishingResume = "Finishing resume";

std::string resolvedFolder(const fs::path& directory) {
    std::string path = ResolvedPath::real(directory.string());
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

CodexSessionsCollector::CodexSessionsCollector(ActorContext context, const fs::path& directory,
                                               std::shared_ptr<FileEventSource> source,
                                               std::shared_ptr<EventStore> store,
                                               std::shared_ptr<CollectorStateStore> state,
                                               std::shared_ptr<AgentWorkTracker> agents,
                                               std::shared_ptr<CodexReingest> repair,
                                               std::shared_ptr<const Clock> clock, bool enabled,
                                               double rescanInterval, int64_t initialWindowDays)
    : Actor(std::move(context)),
      folder_(resolvedFolder(directory)),
      source_(std::move(source)),
      store_(std::move(store)),
      state_(std::move(state)),
      agents_(std::move(agents)),
      repair_(std::move(repair)),
      clock_(std::move(clock)),
      enabled_(enabled),
      rescanInterval_(std::max(rescanInterval, 1.0)),
      initialWindowDays_(initialWindowDays),
      cursors_(state_ != nullptr) {}

std::string CodexSessionsCollector::stateKey(const fs::path& file) const {
    return CodexSessionFiles::stateKey(file, folder_);
}

bool CodexSessionsCollector::isHiddenBelow(const std::string& path, const std::string& folder) {
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
        return false;
    const std::string_view rest = std::string_view(path).substr(folder.size() + 1);
    return rest.front() == '.' || rest.find("/.") != std::string_view::npos;
}

// MARK: - Reads

asio::awaitable<CollectorStatus> CodexSessionsCollector::status() {
    return onStrand([](Self self) -> asio::awaitable<CollectorStatus> { co_return self->status_; }(shared_from_this()));
}

asio::awaitable<int64_t> CodexSessionsCollector::filesConsideredInLastScan() {
    return onStrand(
        [](Self self) -> asio::awaitable<int64_t> { co_return self->filesConsideredInLastScan_; }(shared_from_this()));
}

asio::awaitable<int64_t> CodexSessionsCollector::fullScanCount() {
    return onStrand([](Self self) -> asio::awaitable<int64_t> { co_return self->fullScanCount_; }(shared_from_this()));
}

asio::awaitable<std::map<std::string, CodexSessionsCollector::State>> CodexSessionsCollector::persistedCursors() {
    return onStrand([](Self self) -> asio::awaitable<std::map<std::string, State>> {
        co_return self->cursors_.snapshot();
    }(shared_from_this()));
}

asio::awaitable<bool> CodexSessionsCollector::isPaused() {
    return onStrand([](Self self) -> asio::awaitable<bool> { co_return self->paused_; }(shared_from_this()));
}

// MARK: - Run lifecycle

asio::awaitable<void> CodexSessionsCollector::start() { return onStrand(startBody(shared_from_this())); }

asio::awaitable<void> CodexSessionsCollector::startBody(Self self) {
    if (self->runID_) co_return;
    self->stopped_ = false;
    if (!self->enabled_) {
        self->status_ = CollectorStatus::makeDisabled();
        if (self->agents_) co_await self->agents_->suspend(tool);
        co_return;
    }
    const RunID run = ++self->nextRun_;
    self->runID_ = run;

    bool reingested = false;
    if (self->repair_) {
        auto repair = self->repair_;
        const fs::path folder = self->folder_;
        auto reingest = [repair, folder] {
            std::optional<CodexReingest::Report> report = repair->runIfNeeded(folder);
            return std::make_pair(report, report ? repair->lastWindowStart() : std::nullopt);
        };
        const auto [report, windowStart] = co_await self->blocking(std::move(reingest));
        if (report) {
            self->cursors_.clear();
            self->reimportFloor_ = windowStart;
            reingested = true;
        }
    }
    if (self->runID_ != run) co_return;

    const Attempt<void> seeded = co_await seedIfNeeded(self);
    if (!seeded) {
        Log::collectors().failure("Could not prepare Codex checkpoints", seeded.failure());
        if (self->runID_ == run) {
            self->runID_.reset();
            self->stopped_ = true;
            self->status_ = CollectorStatus::makeError(seedingFailed);
        }
        co_return;
    }
    if (self->runID_ != run) co_return;

    co_await startWatching(self);
    if (self->runID_ != run) co_return;

    if (self->rescanTask_) self->rescanTask_->cancel();
    const double interval = self->rescanInterval_;
    self->rescanTask_ = TimerLoop<CodexSessionsCollector>::start(
        asio::any_io_executor(self->strand()), *self->context().timers, self->weak_from_this(),
        [interval] { return interval; }, [run](Self target) { return rescanRun(std::move(target), run); });

    if (self->status_.value != CollectorStatus::error) self->status_ = CollectorStatus::makeRunning();
    co_await scanForced(self, self->resumePending_);
    if (self->runID_ == run) self->reimportFloor_.reset();
    if (reingested) {
        auto repair = self->repair_;
        auto rebuild = [repair] { repair->rebuildDays(); };
        co_await self->blocking(std::move(rebuild));
    }
}

asio::awaitable<void> CodexSessionsCollector::stop() { return onStrand(stopBody(shared_from_this())); }

asio::awaitable<void> CodexSessionsCollector::stopBody(Self self) {
    self->stopped_ = true;
    self->runID_.reset();
    self->generation_ += 1;
    for (auto* task : {&self->consumeTask_, &self->rescanTask_, &self->recoveryTask_}) {
        if (*task) (*task)->cancel();
        task->reset();
    }
    auto source = self->source_;
    auto halt = [source] { source->stop(); };
    co_await self->blocking(std::move(halt));
    self->watching_ = false;
    self->status_ = CollectorStatus::makeStopped();
    co_await self->ingesting_.whenIdle();
}

// MARK: - Pause and resume

asio::awaitable<void> CodexSessionsCollector::setPaused(bool paused) {
    return onStrand(setPausedBody(shared_from_this(), paused));
}

asio::awaitable<void> CodexSessionsCollector::setPausedBody(Self self, bool requested) {
    if (requested == self->paused_ && !self->resumePending_) co_return;
    const uint64_t generation = ++self->generation_;
    self->resumePending_ = !requested;
    if (requested) self->paused_ = true;
    if (!self->runID_ && self->cursors_.empty()) {
        self->paused_ = requested;
        self->resumePending_ = false;
        co_return;
    }
    co_await scanForced(self, true);
    co_await self->ingesting_.whenIdle();
    if (self->generation_ != generation) co_return;  // a later request took over
    self->finishResumeIfReady();
    if (requested && self->agents_) co_await self->agents_->suspend(tool);
}

void CodexSessionsCollector::finishResumeIfReady() {
    assert(isOnStrand());
    if (!resumePending_ || stopped_) return;
    if (!failedImports_.empty() || !ingesting_.isIdle()) return;
    paused_ = false;
    resumePending_ = false;
    if (watching_) status_ = CollectorStatus::makeRunning();
}

// MARK: - Watching

asio::awaitable<void> CodexSessionsCollector::startWatching(Self self) {
    if (self->stopped_ || self->watching_) co_return;
    const std::optional<RunID> run = self->runID_;
    const std::string folder = self->folder_;
    auto probe = [folder] {
        std::error_code error;
        return fs::exists(folder, error);
    };
    const bool exists = co_await self->blocking(std::move(probe));
    if (!exists) {
        Log::collectors().debug("No Codex sessions directory at %{private}s yet", {folder});
        co_return;
    }

    auto source = self->source_;
    auto begin = [source, folder] { return source->start({folder}); };
    Attempt<LatestStream<FileChange>> started = co_await self->tryBlocking(std::move(begin));
    if (!started) {
        if (self->stopped_ || self->runID_ != run) co_return;
        self->status_ = CollectorStatus::makeError(describe(started.failure(), "FSEvents failed"));
        Log::collectors().failure("Could not watch the Codex sessions directory: %{private}s", started.failure());
        co_return;
    }
    LatestStream<FileChange> stream = std::move(*started);
    if (self->stopped_ || self->runID_ != run) {
        stream.cancel();
        if (self->stopped_) {
            // The stop ran while the source was starting; leave no watcher behind.
            auto halt = [source] { source->stop(); };
            co_await self->blocking(std::move(halt));
        }
        co_return;
    }

    if (self->consumeTask_) self->consumeTask_->cancel();
    TaskHandle handle;
    handle.onCancel([cancellation = stream.cancellation()] { cancellation(); });
    self->consumeTask_ = handle;
    asio::co_spawn(self->strand(), consume(self->weak_from_this(), std::move(stream), handle, run.value_or(0)),
                   asio::detached);
    self->watching_ = true;
    self->status_ = CollectorStatus::makeRunning();
}

asio::awaitable<void> CodexSessionsCollector::consume(std::weak_ptr<CodexSessionsCollector> weak,
                                                     LatestStream<FileChange> stream, TaskHandle handle, RunID run) {
    while (true) {
        std::optional<FileChange> change = co_await stream.next();
        if (!change || handle.isCancelled()) co_return;
        Self self = weak.lock();
        if (!self) co_return;
        co_await CodexSessionsCollector::handle(std::move(self), std::move(*change), run);
    }
}

asio::awaitable<void> CodexSessionsCollector::handle(Self self, FileChange change, RunID run) {
    if (self->stopped_ || self->runID_ != run) co_return;
    const FileChangeFlags flags = change.flags;
    const bool lost = (flags.rawValue & (FileChangeFlags::mustScanSubDirs | FileChangeFlags::kernelDropped |
                                         FileChangeFlags::userDropped)) != 0;
    const bool folderArrived =
        change.isDirectory && (flags.rawValue & (FileChangeFlags::created | FileChangeFlags::renamed)) != 0;
    if (lost || folderArrived) {
        self->scheduleRecoveryScan();
        co_return;
    }
    if (!endsWith(change.path, ".jsonl")) co_return;
    // Scans skip hidden entries; so do events.
    if (isHiddenBelow(change.path, self->folder_)) co_return;
    co_await ingestFile(self, change.path);
}

void CodexSessionsCollector::scheduleRecoveryScan() {
    assert(isOnStrand());
    recoveryNeeded_ = true;
    if (recoveryTask_) return;
    TaskHandle handle;
    auto timer = context().timers->makeTimer(asio::any_io_executor(strand()));
    handle.onCancel([timer] { timer->cancel(); });
    recoveryTask_ = handle;
    asio::co_spawn(strand(), recoveryTask(weak_from_this(), handle, timer, runID_.value_or(0)), asio::detached);
}

asio::awaitable<void> CodexSessionsCollector::recoveryTask(std::weak_ptr<CodexSessionsCollector> weak,
                                                          TaskHandle handle, std::shared_ptr<Timer> timer, RunID run) {
    const bool slept = co_await timer->wait(recoveryDelay);
    if (!slept || handle.isCancelled()) co_return;
    Self self = weak.lock();
    if (!self) co_return;
    co_await recover(std::move(self), run);
}

asio::awaitable<void> CodexSessionsCollector::recover(Self self, RunID run) {
    if (self->stopped_ || self->runID_ != run) co_return;
    self->recoveryNeeded_ = false;
    co_await scanForced(self, true);
    if (self->stopped_ || self->runID_ != run) co_return;
    self->recoveryTask_.reset();
    if (self->recoveryNeeded_) self->scheduleRecoveryScan();
}

// MARK: - Scans

asio::awaitable<void> CodexSessionsCollector::scan() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        co_await scanForced(self, self->resumePending_);
    }(shared_from_this()));
}

asio::awaitable<void> CodexSessionsCollector::rescan() {
    return onStrand(rescanRun(shared_from_this(), std::nullopt));
}

asio::awaitable<void> CodexSessionsCollector::rescanRun(Self self, std::optional<RunID> run) {
    if (run && self->runID_ != run) co_return;
    if (self->stopped_ || !self->enabled_) co_return;
    if (!self->watching_) co_await startWatching(self);
    co_await scanForced(self, self->resumePending_);
}

asio::awaitable<void> CodexSessionsCollector::scanForced(Self self, bool force) {
    if (self->stopped_ || !self->enabled_) co_return;
    self->fullScanCount_ += 1;
    const Instant started = self->clock_->now();
    const fs::path folder = self->folder_;
    auto list = [folder] { return CodexSessionFiles::sessionFiles(folder); };
    const std::vector<CodexSessionFiles::Entry> files = co_await self->blocking(std::move(list));

    int64_t considered = 0;
    for (const CodexSessionFiles::Entry& entry : files) {
        if (self->stopped_) co_return;
        const std::string key = self->stateKey(entry.file);
        if (!force) {
            const State* cached = self->cursors_.find(key);
            const bool wanted = self->failedImports_.count(key) || !self->lastScan_ || !entry.modified ||
                                *entry.modified >= *self->lastScan_ || (cached && cached->openTurnKey);
            if (!wanted) continue;
        }
        considered += 1;
        const Attempt<State> current = co_await cursor(self, key);
        if (!current) {
            self->failedImports_.insert(key);
            self->status_ = CollectorStatus::makeError(checkpointUnreadable);
            Log::collectors().failure("Could not read a Codex checkpoint", current.failure());
            continue;
        }
        const fs::path file = entry.file;
        auto measure = [file] { return CodexSessionFiles::fileSize(file); };
        const int64_t size = co_await self->blocking(std::move(measure));
        if (size == current->offset) {
            self->importSettled(key);
            continue;
        }
        co_await ingestFile(self, entry.file);
    }
    self->filesConsideredInLastScan_ = considered;
    self->lastScan_ = started - std::chrono::seconds(5);
    self->finishResumeIfReady();
}

asio::awaitable<Attempt<void>> CodexSessionsCollector::seedIfNeeded(Self self) {
    if (!self->state_) co_return Attempt<void>::success();
    auto state = self->state_;
    const std::string marker = CollectorStateKeys::codexSeeded(self->folder_);
    auto readMarker = [state, marker] { return state->string(marker); };
    const Attempt<std::optional<std::string>> seededAt = co_await self->tryBlocking(std::move(readMarker));
    if (!seededAt) co_return Attempt<void>::failed(seededAt.failure());
    if (*seededAt) co_return Attempt<void>::success();

    const Instant cutoff = self->clock_->now() - std::chrono::seconds(self->initialWindowDays_ * 86'400);
    const std::string folder = self->folder_;
    auto clock = self->clock_;
    // Writes the cursors one by one; a failure ends the seeding before its marker is written.
    auto seed = [state, folder, cutoff, marker, clock] {
        std::vector<std::pair<std::string, State>> seeded;
        for (const CodexSessionFiles::Entry& entry : CodexSessionFiles::sessionFiles(folder)) {
            if (entry.modified && *entry.modified >= cutoff) continue;
            State cursor;
            cursor.offset = CodexSessionFiles::fileSize(entry.file);
            const std::string key = CodexSessionFiles::stateKey(entry.file, folder);
            state->setJSON(cursor, key);
            seeded.emplace_back(key, cursor);
        }
        state->set(std::to_string(unixSeconds(clock->now())), marker);
        return seeded;
    };
    const Attempt<std::vector<std::pair<std::string, State>>> seeded = co_await self->tryBlocking(std::move(seed));
    if (!seeded) co_return Attempt<void>::failed(seeded.failure());
    for (const auto& [key, cursor] : *seeded) self->cacheCursor(cursor, key);
    if (!seeded->empty())
        Log::collectors().notice("Skipped %{public}ld Codex session file(s) older than %{public}ld days",
                                 {static_cast<long>(seeded->size()), static_cast<long>(self->initialWindowDays_)});
    co_return Attempt<void>::success();
}

// MARK: - Per-file import

asio::awaitable<Attempt<CodexSessionsCollector::State>> CodexSessionsCollector::cursor(Self self, std::string key) {
    if (const State* cached = self->cursors_.find(key)) co_return Attempt<State>::success(*cached);
    State fresh;
    if (self->state_) {
        auto state = self->state_;
        auto read = [state, key] { return CodexSessionImport::storedCursor(*state, key); };
        Attempt<std::optional<State>> stored = co_await self->tryBlocking(std::move(read));
        if (!stored) co_return Attempt<State>::failed(stored.failure());
        if (*stored) fresh = std::move(**stored);
    }
    // Another pass may have cached one while the store was read.
    if (const State* cached = self->cursors_.find(key)) co_return Attempt<State>::success(*cached);
    self->cacheCursor(fresh, key);
    co_return Attempt<State>::success(fresh);
}

void CodexSessionsCollector::cacheCursor(const State& cursor, const std::string& key) {
    assert(isOnStrand());
    cursors_.store(cursor, key, ingesting_.running());
}

asio::awaitable<void> CodexSessionsCollector::ingest(fs::path file) {
    return onStrand(ingestFile(shared_from_this(), std::move(file)));
}

asio::awaitable<void> CodexSessionsCollector::ingestFile(Self self, fs::path file) {
    if (self->stopped_ || !self->enabled_) co_return;
    // Only Codex's own tree is read, never a file a link leads out of it to.
    if (!CodexSessionFiles::isInside(file, self->folder_)) co_return;
    const std::string key = self->stateKey(file);
    // A request while the file's import runs becomes one more pass after it; none after a stop.
    KeyedSingleFlight<std::string>::Pass pass = [self, file, key] { return ingestOnce(self, file, key); };
    co_await self->ingesting_.run(key, std::move(pass));
}

asio::awaitable<void> CodexSessionsCollector::ingestOnce(Self self, fs::path file, std::string key) {
    if (self->stopped_) co_return;
    const uint64_t generation = self->generation_;
    const Attempt<State> cursor = co_await CodexSessionsCollector::cursor(self, key);
    if (!cursor) {
        self->importFailed(key, cursor.failure());
        co_return;
    }
    const State current = *cursor;
    if (self->stopped_) co_return;

    struct Probe {
        int64_t size = 0;
        bool regular = false;
    };
    auto measure = [file] { return Probe{CodexSessionFiles::fileSize(file), CodexSessionFiles::isRegularFile(file)}; };
    const Probe probe = co_await self->blocking(std::move(measure));
    // A vanished file, or one that is not a regular file (never read), has nothing to import;
    // a failure here would never clear.
    if (probe.size == current.offset || !probe.regular) {
        self->importSettled(key);
        co_return;
    }

    const bool record = !self->paused_ && self->generation_ == generation;
    const bool withActions = self->agents_ != nullptr;
    auto state = self->state_;
    const std::optional<int64_t> floor = self->reimportFloor_;
    auto prepare = [file, key, current, record, withActions, state, floor] {
        return CodexSessionImport::prepare(file, key, current, record, withActions, state.get(), floor);
    };
    Attempt<CodexSessionImport::Pass> prepared = co_await self->tryBlocking(std::move(prepare));
    if (!prepared) {
        self->importFailed(key, prepared.failure());
        co_return;
    }
    CodexSessionImport::Pass& pass = *prepared;
    const double timeout = self->agents_ ? self->agents_->importTimeout() : CodexSessionImport::defaultTimeout;
    if (self->stopped_) co_return;
    if (self->paused_ || self->generation_ != generation) {
        pass.batch.prompts.clear();
        pass.batch.actions.clear();
    }

    auto store = self->store_;
    auto batch = pass.batch;
    auto commit = [store, batch, timeout] { AgentImportCommit(store->database()).commit(batch, timeout); };
    const Attempt<void> committed = co_await self->tryBlocking(std::move(commit));
    if (!committed) {
        self->importFailed(key, committed.failure());
        co_return;
    }
    self->cacheCursor(pass.result.state, key);
    if (pass.more) self->ingesting_.requestPass(key);  // the read is bounded; the rest comes next
    self->importSettled(key);
    if (self->agents_ && !pass.batch.actions.empty()) co_await self->agents_->refreshAfterImport();
}

void CodexSessionsCollector::importFailed(const std::string& key, const std::exception_ptr& failure) {
    assert(isOnStrand());
    failedImports_.insert(key);
    if (!stopped_) status_ = CollectorStatus::makeError(importFailedStatus);
    Log::collectors().failure("Could not import Codex activity; read position retained for retry", failure);
}

void CodexSessionsCollector::importSettled(const std::string& key) {
    assert(isOnStrand());
    failedImports_.erase(key);
    if (stopped_ || !watching_ || !failedImports_.empty()) return;
    status_ = resumePending_ ? CollectorStatus::makeNotice(finishingResume) : CollectorStatus::makeRunning();
}

// MARK: - Switch

void CodexSessionsCollector::recordSwitch(bool enabled, CollectorStateStore& state, Instant at) {
    const int64_t seconds = unixSeconds(at);
    state.updateCaptureExclusions(CaptureExclusions::key(tool), seconds, [enabled, seconds](CaptureExclusions& windows) {
        if (enabled) windows.close(seconds);
        else windows.open(seconds);
    });
}

}  // namespace morrowlake
