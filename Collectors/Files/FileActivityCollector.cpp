#include "Collectors/Files/FileActivityCollector.hpp"

#include "Collectors/Files/WatchLimitReporting.hpp"
#include "Core/Concurrency/TimerLoop.hpp"
#include "Collectors/Framework/CollectorsStateKeys.hpp"
#include "Collectors/Framework/SessionBoundaryProvider.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Foundation/ResolvedPath.hpp"
#include "Core/CaptureRules/ThrowawayDirectories.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>

namespace morrowlake {
namespace {

// Log calls with arguments stay out of coroutine bodies (coroutine rules, docs/ARCHITECTURE.md).
void logText(const Logger& log, LogLevel level, const char* format, const std::string& text) {
    log.log(level, format, {text});
}
void logCount(const Logger& log, LogLevel level, const char* format, long count) {
    log.log(level, format, {count});
}

std::vector<std::string> resolvedRoots(const Settings& settings) {
    std::vector<std::string> roots;
    for (const std::string& root : settings.expandedRoots()) roots.push_back(ResolvedPath::real(root));
    return roots;
}

std::optional<std::vector<std::string>> temporaryLocationsFor(const CapturePolicy& policy) {
    // Refusing: the filter's built-in temporary locations; else none count as temporary.
    if (policy.refusesTemporaryLocations) return std::nullopt;
    return std::vector<std::string>{};
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += "; ";
        text += part;
    }
    return text;
}

}  // namespace

FileActivityCollector::FileActivityCollector(ActorContext context, std::shared_ptr<FileEventSource> source,
                                             std::shared_ptr<ChangeStore> store,
                                             std::shared_ptr<CollectorStateStore> state, const Settings& settings,
                                             std::shared_ptr<SessionActivityProvider> activity,
                                             std::shared_ptr<AgentActivityProvider> agents,
                                             std::shared_ptr<const Clock> clock, Calendar calendar,
                                             double flushInterval, CapturePolicy policy)
    : Actor(std::move(context)), source_(std::move(source)), store_(std::move(store)), state_(std::move(state)),
      clock_(std::move(clock)), calendar_(std::move(calendar)), flushInterval_(std::max(flushInterval, 1.0)),
      activity_(std::move(activity)), agents_(std::move(agents)), chosenRoots_(resolvedRoots(settings)),
      roots_(chosenRoots_), temporaryLocations_(temporaryLocationsFor(policy)),
      filter_(settings.pathFilter(temporaryLocations_)),
      aggregator_(std::vector<std::string>{}, bucketSeconds, maxFilesPerBucket, maxDistinctPathsPerBucket,
                  maxCollapsedDirectoriesPerBucket),
      rateGuard_(rateThreshold, rateWindow, calendar_), policy_(policy), sessionActive_(activity_ == nullptr),
      log_(Log::collectors()) {
    aggregator_ = makeAggregator();
}

FileActivityCollector::~FileActivityCollector() { cancelTasks(); }

double FileActivityCollector::flushInterval(const Environment& environment) {
    auto found = environment.find(flushSecondsVariable);
    if (found == environment.end()) return defaultFlushSeconds;
    const std::string& text = found->second;
    double seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds <= 0)
        return defaultFlushSeconds;
    return seconds;
}

ChangeBucketAggregator FileActivityCollector::makeAggregator() const {
    std::vector<std::string> roots;
    for (const std::string& root : roots_) roots.push_back(ChangeBucketAggregator::normalize(root));
    return ChangeBucketAggregator(std::move(roots), bucketSeconds, maxFilesPerBucket, maxDistinctPathsPerBucket,
                                  maxCollapsedDirectoriesPerBucket);
}

asio::awaitable<CollectorStatus> FileActivityCollector::status() {
    return onStrand([](Self self) -> asio::awaitable<CollectorStatus> { co_return self->status_; }(shared_from_this()));
}

asio::awaitable<std::vector<std::string>> FileActivityCollector::temporaryRoots() {
    return onStrand([](Self self) -> asio::awaitable<std::vector<std::string>> {
        co_return self->excludedTemporaryRoots_;
    }(shared_from_this()));
}

asio::awaitable<std::vector<std::string>> FileActivityCollector::missingRoots() {
    return onStrand([](Self self) -> asio::awaitable<std::vector<std::string>> { co_return self->vanishedRoots_; }(
        shared_from_this()));
}

asio::awaitable<std::vector<std::string>> FileActivityCollector::watchedRoots() {
    return onStrand(
        [](Self self) -> asio::awaitable<std::vector<std::string>> { co_return self->roots_; }(shared_from_this()));
}

asio::awaitable<bool> FileActivityCollector::isSessionActive() {
    return onStrand([](Self self) -> asio::awaitable<bool> { co_return self->sessionActive_; }(shared_from_this()));
}

asio::awaitable<std::vector<AgentSpan>> FileActivityCollector::agentSpans() {
    return onStrand([](Self self) -> asio::awaitable<std::vector<AgentSpan>> { co_return self->openAgentSpans_; }(
        shared_from_this()));
}

asio::awaitable<void> FileActivityCollector::setAgentSpans(std::vector<AgentSpan> spans) {
    return onStrand([](Self self, std::vector<AgentSpan> spans) -> asio::awaitable<void> {
        self->openAgentSpans_ = std::move(spans);
        co_return;
    }(shared_from_this(), std::move(spans)));
}

asio::awaitable<std::vector<NoisyDirectory>> FileActivityCollector::noisyDirectories() {
    return onStrand([](Self self) -> asio::awaitable<std::vector<NoisyDirectory>> {
        co_return self->noisy_.noisyDirectories();
    }(shared_from_this()));
}

asio::awaitable<void> FileActivityCollector::ingest(FileChange change) {
    return onStrand([](Self self, FileChange change) -> asio::awaitable<void> {
        self->ingestChange(change);
        co_return;
    }(shared_from_this(), std::move(change)));
}

asio::awaitable<void> FileActivityCollector::flush() { return onStrand(flushBody(shared_from_this())); }

asio::awaitable<void> FileActivityCollector::setPaused(bool paused) {
    return onStrand([](Self self, bool paused) -> asio::awaitable<void> {
        self->paused_ = paused;
        if (paused) co_await flushBody(self);
    }(shared_from_this(), paused));
}

asio::awaitable<void> FileActivityCollector::setSessionActive(bool active, std::optional<Instant> at) {
    return onStrand(presenceFlip(shared_from_this(), active, at));
}

asio::awaitable<void> FileActivityCollector::presenceFlip(Self self, bool active, std::optional<Instant> at) {
    if (active == self->sessionActive_) co_return;
    self->sessionActive_ = active;
    if (!active && at && *at < self->clock_->now()) {
        int64_t moved = self->aggregator_.relabel(*at);
        if (moved > 0)
            logCount(self->log_, LogLevel::debug,
                     "%{public}ld change(s) recorded after the idle boundary are away, not here",
                     static_cast<long>(moved));
    }
    co_await flushBody(self);
}

std::optional<std::string> FileActivityCollector::notice() const {
    std::vector<std::string> parts;
    for (const std::string& root : excludedTemporaryRoots_) parts.push_back(root + " is a temporary location and is not watched");
    for (const std::string& root : vanishedRoots_) parts.push_back(root + " no longer exists and is not watched");
    // Folders past the system's watch limit are a gap in what is seen, said the same way.
    if (auto* limits = dynamic_cast<const WatchLimitReporting*>(source_.get()))
        for (const std::string& root : limits->rootsOverWatchLimit())
            parts.push_back(root + " has more folders than the system can watch; changes in some are missed");
    if (parts.empty()) return std::nullopt;
    return joined(parts);
}

CollectorStatus FileActivityCollector::runningStatus() const {
    if (auto text = notice()) return CollectorStatus::makeNotice(*text);
    return CollectorStatus::makeRunning();
}

void FileActivityCollector::cancelTasks() {
    for (auto* task : {&consumeTask_, &flushTask_, &activityTask_, &agentsTask_}) {
        if (*task) (*task)->cancel();
        task->reset();
    }
}

asio::awaitable<void> FileActivityCollector::start() { return onStrand(startBody(shared_from_this())); }

asio::awaitable<void> FileActivityCollector::startBody(Self self) {
    if (self->runID_) co_return;
    self->stopped_ = false;
    if (self->chosenRoots_.empty()) {
        self->status_ = CollectorStatus::makeDisabled();
        self->log_.notice("No capture folders chosen; file activity is off");
        co_return;
    }
    self->vetRoots();
    if (self->roots_.empty()) {
        std::optional<std::string> text = self->notice();
        self->status_ = CollectorStatus::makeNotice(text ? *text : "No folder left to watch");
        logText(self->log_, LogLevel::notice, "Nothing left to watch: %{private}s", text.value_or(""));
        co_return;
    }

    const uint64_t run = ++self->runCounter_;
    self->runID_ = run;
    self->resetVolatileMemory();
    co_await restoreNoisy(self);
    if (!self->isCurrent(run)) co_return;

    std::weak_ptr<FileActivityCollector> weak = self;
    if (self->activity_) {
        bool active = co_await self->activity_->isActiveNow();
        if (!self->isCurrent(run)) co_return;
        self->sessionActive_ = active;
        if (self->activityTask_) self->activityTask_->cancel();
        TaskHandle handle;
        self->activityTask_ = handle;
        asio::co_spawn(self->strand(), activityLoop(weak, handle, self->activity_, run), asio::detached);
    }
    if (self->agents_) {
        std::vector<AgentSpan> spans = co_await self->agents_->openSpansNow();
        if (!self->isCurrent(run)) co_return;
        self->openAgentSpans_ = std::move(spans);
        if (self->agentsTask_) self->agentsTask_->cancel();
        TaskHandle handle;
        self->agentsTask_ = handle;
        asio::co_spawn(self->strand(), agentsLoop(weak, handle, self->agents_, run), asio::detached);
    }

    // Folders the filter drops whole would only spend watches (node_modules, .git, build).
    self->source_->setUnwatchedDirectories(
        [filter = self->filter_](const std::string& directory) { return filter.ignoresEverythingIn(directory); });
    auto start = [source = self->source_, roots = self->roots_] { return source->start(roots); };
    Attempt<LatestStream<FileChange>> started = co_await self->tryBlocking(std::move(start));
    if (!self->isCurrent(run)) co_return;  // the stream, if any, goes with this frame
    if (!started) {
        self->runID_.reset();
        self->status_ = CollectorStatus::makeError(describe(started.failure(), "FSEvents failed"));
        self->log_.failure("FSEvents did not start: %{private}s", started.failure());
        co_return;
    }
    LatestStream<FileChange> stream = std::move(*started);

    if (self->consumeTask_) self->consumeTask_->cancel();
    TaskHandle consume;
    consume.onCancel(stream.cancellation());
    self->consumeTask_ = consume;
    asio::co_spawn(self->strand(), consumeLoop(weak, consume, std::move(stream), run), asio::detached);

    if (self->flushTask_) self->flushTask_->cancel();
    auto period = [weak] {
        auto strong = weak.lock();
        return strong ? strong->flushInterval_ : 1.0;
    };
    auto pass = [run](Self target) { return flushPass(std::move(target), run); };
    self->flushTask_ =
        TimerLoop<FileActivityCollector>::start(self->strand(), *self->context().timers, weak, period, pass);

    self->status_ = self->runningStatus();
    if (self->storageBlocked_) co_await flushBody(self);
}

asio::awaitable<void> FileActivityCollector::flushPass(Self self, uint64_t run) {
    if (self->isCurrent(run)) co_await flushBody(self);
}

asio::awaitable<void> FileActivityCollector::consumeLoop(std::weak_ptr<FileActivityCollector> weak, TaskHandle handle,
                                                         LatestStream<FileChange> stream, uint64_t run) {
    while (true) {
        std::optional<FileChange> change = co_await stream.next();
        if (!change || handle.isCancelled()) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        if (!self->isCurrent(run)) continue;
        self->ingestChange(*change);
    }
}

asio::awaitable<void> FileActivityCollector::activityLoop(std::weak_ptr<FileActivityCollector> weak,
                                                          TaskHandle handle,
                                                          std::shared_ptr<SessionActivityProvider> provider,
                                                          uint64_t run) {
    if (auto boundaries = std::dynamic_pointer_cast<SessionBoundaryProvider>(provider)) {
        LatestStream<SessionActivityChange> stream = co_await boundaries->activityChanges();
        handle.onCancel(stream.cancellation());
        while (true) {
            std::optional<SessionActivityChange> change = co_await stream.next();
            if (!change || handle.isCancelled()) co_return;
            auto self = weak.lock();
            if (!self) co_return;
            if (!self->isCurrent(run)) continue;
            co_await presenceFlip(self, change->active, change->at);
        }
    }
    LatestStream<bool> stream = co_await provider->activityStream();
    handle.onCancel(stream.cancellation());
    while (true) {
        std::optional<bool> active = co_await stream.next();
        if (!active || handle.isCancelled()) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        if (!self->isCurrent(run)) continue;
        co_await presenceFlip(self, *active, std::nullopt);
    }
}

asio::awaitable<void> FileActivityCollector::agentsLoop(std::weak_ptr<FileActivityCollector> weak, TaskHandle handle,
                                                        std::shared_ptr<AgentActivityProvider> provider,
                                                        uint64_t run) {
    LatestStream<std::vector<AgentSpan>> stream = co_await provider->openSpansStream();
    handle.onCancel(stream.cancellation());
    while (true) {
        std::optional<std::vector<AgentSpan>> spans = co_await stream.next();
        if (!spans || handle.isCancelled()) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        if (!self->isCurrent(run)) continue;
        self->openAgentSpans_ = std::move(*spans);
    }
}

asio::awaitable<void> FileActivityCollector::restoreNoisy(Self self) {
    if (!self->state_) co_return;
    auto read = [state = self->state_] {
        return state->json<std::vector<NoisyDirectory>>(CollectorsStateKeys::fileNoisyDirectories);
    };
    Attempt<std::optional<std::vector<NoisyDirectory>>> stored = co_await self->tryBlocking(std::move(read));
    if (!stored) {
        // A failing read leaves the markers as they are.
        self->log_.failure("Could not read the silenced directories", stored.failure(), LogLevel::notice);
        co_return;
    }
    const std::optional<std::vector<NoisyDirectory>>& saved = *stored;
    if (!saved) co_return;
    std::size_t held = self->noisy_.restore(*saved, self->clock_->now());
    if (held > 0)
        logCount(self->log_, LogLevel::notice, "%{public}ld directory/-ies stay silenced after restart",
                 static_cast<long>(held));
}

void FileActivityCollector::vetRoots() {
    assert(isOnStrand());
    if (!policy_.vetsRoots) return;
    const Environment environment = processEnvironment();
    if (!policy_.refusesTemporaryLocations && AppPaths::allowsTemporaryRoots(environment))
        log_.notice("MORROWLAKE_ALLOW_TEMP_ROOTS=1 with a throwaway MORROWLAKE_HOME: temporary locations are watched "
                    "for this run");
    const std::string home = currentHomeDirectory();
    std::vector<std::string> watched;
    std::vector<std::string> excluded;
    std::vector<std::string> vanished;
    for (const std::string& root : chosenRoots_) {
        std::error_code error;
        if (policy_.refusesTemporaryLocations && PathFilter::isTemporaryLocation(root, home, environment))
            excluded.push_back(root);
        else if (std::filesystem::exists(std::filesystem::symlink_status(root, error)))
            watched.push_back(root);
        else
            vanished.push_back(root);
    }
    excludedTemporaryRoots_ = excluded;
    vanishedRoots_ = vanished;
    for (const std::string& root : excluded) log_.notice("%{private}s is a temporary location and is not watched", {root});
    for (const std::string& root : vanished) log_.notice("%{private}s no longer exists and is not watched", {root});
    if (watched == roots_) return;
    roots_ = std::move(watched);
    std::vector<std::string> normalized;
    for (const std::string& root : roots_) normalized.push_back(ChangeBucketAggregator::normalize(root));
    aggregator_.setRoots(normalized);
    filter_ = PathFilter(filter_.classes(), roots_, home, temporaryLocations_, ThrowawayDirectories::live());
}

void FileActivityCollector::resetVolatileMemory() {
    assert(isOnStrand());
    rateGuard_ = RateGuard(rateThreshold, rateWindow, calendar_);
    noisy_.keepMarkersWithTallies();
    if (!aggregator_.hasUndrainedCounts()) aggregator_ = makeAggregator();
}

asio::awaitable<void> FileActivityCollector::stop() { return onStrand(stopBody(shared_from_this())); }

asio::awaitable<void> FileActivityCollector::stopBody(Self self) {
    self->stopped_ = true;
    self->runID_.reset();
    self->cancelTasks();
    auto halt = [source = self->source_] { source->stop(); };
    co_await self->blocking(std::move(halt));
    co_await flushBody(self);
    self->status_ = CollectorStatus::makeStopped();
}

}  // namespace morrowlake
