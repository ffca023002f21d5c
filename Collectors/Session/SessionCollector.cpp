#include "Collectors/Session/SessionCollector.hpp"

#include "Core/Concurrency/TimerLoop.hpp"
#include "Collectors/Framework/CollectorsStateKeys.hpp"
#include "Core/Calendar/OpenSpan.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <algorithm>
#include <cassert>
#include <limits>

namespace morrowlake {
namespace {

// Log calls with arguments stay out of coroutine bodies (coroutine rules, docs/ARCHITECTURE.md).
void logRecorded(const Logger& log, SessionMarker marker, const std::string& reason) {
    log.debug("session %{public}s (%{public}s)", {marker.rawValue(), reason});
}
void logClosedDangling(const Logger& log, int64_t start) {
    log.notice("Closed a session left open at %{public}ld \u2014 the last run did not exit cleanly", {start});
}

}  // namespace

SessionCollector::SessionCollector(ActorContext context, std::shared_ptr<SessionSignalSource> source,
                                   std::shared_ptr<EventStore> store, std::shared_ptr<CollectorStateStore> state,
                                   std::shared_ptr<const Clock> clock, double idleThreshold, double idlePollSeconds,
                                   double heartbeatSeconds, Calendar calendar)
    : Actor(std::move(context)), source_(std::move(source)), store_(std::move(store)), state_(std::move(state)),
      clock_(std::move(clock)), calendar_(std::move(calendar)), idlePollSeconds_(std::max(idlePollSeconds, 1.0)),
      heartbeatSeconds_(std::max(heartbeatSeconds, 5.0)), idleThreshold_(std::max(idleThreshold, 30.0)),
      log_(Log::collectors()) {}

SessionCollector::~SessionCollector() = default;

asio::awaitable<CollectorStatus> SessionCollector::status() {
    return onStrand([](Self self) -> asio::awaitable<CollectorStatus> { co_return self->status_; }(shared_from_this()));
}

asio::awaitable<bool> SessionCollector::isActive() {
    return onStrand([](Self self) -> asio::awaitable<bool> { co_return self->machine_.active; }(shared_from_this()));
}

asio::awaitable<bool> SessionCollector::isActiveNow() { return isActive(); }

asio::awaitable<SessionPresence> SessionCollector::presence() {
    return onStrand([](Self self) -> asio::awaitable<SessionPresence> {
        co_return SessionPresence{self->machine_.active, self->machine_.blockers, self->presenceStart_,
                                  self->presenceEnd_};
    }(shared_from_this()));
}

asio::awaitable<LatestStream<bool>> SessionCollector::activityStream() {
    return onStrand([](Self self) -> asio::awaitable<LatestStream<bool>> {
        co_return self->observers_.subscribe(self->machine_.active);
    }(shared_from_this()));
}

asio::awaitable<LatestStream<SessionActivityChange>> SessionCollector::activityChanges() {
    return onStrand([](Self self) -> asio::awaitable<LatestStream<SessionActivityChange>> {
        co_return self->boundaryObservers_.subscribe(SessionActivityChange{self->machine_.active, self->clock_->now()});
    }(shared_from_this()));
}

asio::awaitable<void> SessionCollector::setIdleThreshold(double seconds) {
    return onStrand([](Self self, double seconds) -> asio::awaitable<void> {
        self->idleThreshold_ = std::max(seconds, 30.0);
        ++self->observationRevision_;
        co_return;
    }(shared_from_this(), seconds));
}

asio::awaitable<void> SessionCollector::setPaused(bool paused) {
    return onStrand([](Self self, bool paused) -> asio::awaitable<void> {
        if (paused == self->paused_) co_return;
        self->paused_ = paused;
        ++self->observationRevision_;
        if (self->status_.value != CollectorStatus::running) co_return;  // the next begin takes it in
        auto output = self->machine_.setPaused(paused);
        co_await self->emit(std::move(output));
    }(shared_from_this(), paused));
}

void SessionCollector::cancelTasks() {
    assert(isOnStrand());
    if (signalTask_) signalTask_->cancel();
    if (idleTask_) idleTask_->cancel();
    signalTask_.reset();
    idleTask_.reset();
}

asio::awaitable<void> SessionCollector::start() { return onStrand(startBody(shared_from_this())); }

asio::awaitable<void> SessionCollector::startBody(Self self) {
    if (self->runID_) co_return;
    const uint64_t run = ++self->runCounter_;
    self->runID_ = run;
    self->cancelTasks();

    co_await self->closeDanglingSpans(run);
    if (!self->isCurrent(run)) co_return;

    // Opened before the probes, so a signal posted meanwhile waits in the buffer.
    LatestStream<SessionSignal> stream = self->source_->signals();
    bool locked = co_await self->source_->isScreenLocked();
    if (!self->isCurrent(run)) co_return;  // dropping the stream removes its observers
    double idle = co_await self->source_->idleSeconds();
    if (!self->isCurrent(run)) co_return;

    self->status_ = CollectorStatus::makeRunning();
    auto launch = self->machine_.begin(locked, idle, self->idleThreshold_, self->paused_);
    co_await self->emit(std::move(launch));
    if (!self->isCurrent(run)) co_return;
    co_await self->beat(true);
    if (!self->isCurrent(run)) co_return;

    TaskHandle signalTask;
    signalTask.onCancel(stream.cancellation());
    asio::co_spawn(self->strand(), signalLoop(self->weak_from_this(), signalTask, std::move(stream), run),
                   asio::detached);
    self->signalTask_ = signalTask;

    std::weak_ptr<SessionCollector> weak = self;
    auto period = [weak] {
        auto strong = weak.lock();
        return strong ? strong->idlePollSeconds_ : 1.0;
    };
    auto pass = [run](Self target) { return idlePass(std::move(target), run); };
    self->idleTask_ = TimerLoop<SessionCollector>::start(self->strand(), *self->context().timers, weak,
                                                         std::move(period), std::move(pass));
    self->status_ = CollectorStatus::makeRunning();
}

asio::awaitable<void> SessionCollector::signalLoop(std::weak_ptr<SessionCollector> weak, TaskHandle handle,
                                                   LatestStream<SessionSignal> stream, uint64_t run) {
    while (true) {
        std::optional<SessionSignal> signal = co_await stream.next();
        if (!signal || handle.isCancelled()) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        if (!self->isCurrent(run)) continue;
        co_await self->handle(*signal);
        self->source_->signalHandled(*signal);
    }
}

asio::awaitable<void> SessionCollector::handle(SessionSignal signal) {
    if (!runID_ || status_.value != CollectorStatus::running) co_return;
    ++observationRevision_;
    auto output = machine_.apply(signal);
    co_await emit(std::move(output));
}

asio::awaitable<void> SessionCollector::idlePass(Self self, uint64_t run) {
    if (self->isCurrent(run)) co_await self->pollIdle();
}

asio::awaitable<void> SessionCollector::pollIdle() {
    if (!runID_ || status_.value != CollectorStatus::running) co_return;
    const uint64_t run = *runID_;
    const int64_t noted = observationRevision_;
    double idle = co_await source_->idleSeconds();
    // A signal, pause, threshold change or stop during the probe makes its answer stale.
    if (!isCurrent(run) || observationRevision_ != noted) co_return;
    ++observationRevision_;
    std::optional<Output> output;
    if (idle >= idleThreshold_) {
        machine_.blockers.insert(SessionBlocker::idle);
        output = machine_.settle(SessionSignal(SessionSignal::wentIdle).reason().data(), idle);
    } else if (machine_.blockers.contains(SessionBlocker::idle)) {
        machine_.blockers.erase(SessionBlocker::idle);
        output = machine_.settle(SessionSignal(SessionSignal::becameActive).reason().data(), 0);
    }
    co_await emit(std::move(output));
    if (isCurrent(run)) co_await splitAtMidnight();
    if (isCurrent(run)) co_await beat(false);
}

asio::awaitable<void> SessionCollector::stop() { return stop(SessionStateMachine::Reason::stopped); }

asio::awaitable<void> SessionCollector::stop(std::string reason) {
    return onStrand(stopBody(shared_from_this(), std::move(reason)));
}

asio::awaitable<void> SessionCollector::stopBody(Self self, std::string reason) {
    self->runID_.reset();
    ++self->observationRevision_;
    self->status_ = CollectorStatus::makeStopped();
    self->cancelTasks();
    self->lastHeartbeat_.reset();
    auto output = self->machine_.shutdown(reason);
    co_await self->emit(std::move(output));
    if (!self->runID_) co_await self->removeHeartbeat();
}

Instant SessionCollector::timestamp(const Output& output) const {
    Instant now = clock_->now();
    if (!(output.backdate > 0)) return now;
    Instant at = now - std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(output.backdate));
    // An end is never dated before the start of the session it closes.
    if (lastStart_ && *lastStart_ >= at) return *lastStart_;
    return at;
}

void SessionCollector::notifyObservers(Instant at) {
    assert(isOnStrand());
    observers_.publish(machine_.active);
    boundaryObservers_.publish(SessionActivityChange{machine_.active, at});
}

asio::awaitable<Attempt<void>> SessionCollector::writeSession(SessionMarker marker, std::string reason, Instant at) {
    auto store = store_;
    auto write = [store, marker, reason, at] { store->recordSession(marker, reason, at); };
    co_return co_await tryBlocking(std::move(write));
}

asio::awaitable<void> SessionCollector::emit(std::optional<Output> output) {
    if (!output) co_return;
    // The session ends while its split start is missing: that start goes first, so this end
    // closes it; a failure leaves nothing to retry, since the session is over.
    if (output->marker == SessionMarker::activeEnd) co_await writeMissingSplitStart();
    missingSplitStart_.reset();
    Instant at = timestamp(*output);
    if (output->marker == SessionMarker::activeStart) {
        lastStart_ = at;
        presenceStart_ = at;
    } else {
        presenceEnd_ = at;
    }
    // Observers hear of the flip before the write, and even when it fails.
    notifyObservers(at);
    Attempt<void> written = co_await writeSession(output->marker, output->reason, at);
    if (!written) log_.failure("Could not record a session event: %{private}s", written.failure());
    else logRecorded(log_, output->marker, output->reason);
}

asio::awaitable<void> SessionCollector::beat(bool force) {
    if (!runID_ || !state_ || !machine_.active) co_return;
    Instant now = clock_->now();
    if (!force && lastHeartbeat_ &&
        std::chrono::duration<double>(now - *lastHeartbeat_).count() < heartbeatSeconds_)
        co_return;
    lastHeartbeat_ = now;
    auto state = state_;
    std::string text = std::to_string(unixSeconds(now));
    auto write = [state, text] { state->set(text, CollectorStateKeys::sessionHeartbeat); };
    Attempt<void> written = co_await tryBlocking(std::move(write));
    // Quiet: the next beat writes again when it is due.
    if (!written) log_.failure("Could not write the session heartbeat", written.failure(), LogLevel::debug);
}

asio::awaitable<void> SessionCollector::removeHeartbeat() {
    if (!state_) co_return;
    auto state = state_;
    auto remove = [state] { state->set(std::nullopt, CollectorStateKeys::sessionHeartbeat); };
    Attempt<void> removed = co_await tryBlocking(std::move(remove));
    if (!removed) log_.failure("Could not remove the session heartbeat", removed.failure(), LogLevel::debug);
}

asio::awaitable<bool> SessionCollector::writeMissingSplitStart() {
    if (!missingSplitStart_) co_return true;
    Instant dayStart = *missingSplitStart_;
    Attempt<void> started = co_await writeSession(SessionMarker::activeStart, midnightReason, dayStart);
    if (!started) {
        log_.failure("Could not split a session at midnight: %{private}s", started.failure());
        co_return false;
    }
    missingSplitStart_.reset();
    lastStart_ = dayStart;
    co_return true;
}

asio::awaitable<void> SessionCollector::splitAtMidnight() {
    if (!machine_.active || !lastStart_) co_return;
    // A split whose end is written gets only its start, whichever day the retry runs on: a
    // second end with no open start would count as presence from the start of the day.
    if (!co_await writeMissingSplitStart()) co_return;
    Instant now = clock_->now();
    std::optional<Instant> dayStart = calendar_.startOfDay(now);
    if (!dayStart || !(*lastStart_ < *dayStart)) co_return;
    Instant end = *dayStart - std::chrono::seconds(1);
    if (*lastStart_ > end) end = *lastStart_;

    Attempt<void> ended = co_await writeSession(SessionMarker::activeEnd, midnightReason, end);
    if (!ended) {
        log_.failure("Could not split a session at midnight: %{private}s", ended.failure());
        co_return;
    }
    missingSplitStart_ = dayStart;
    co_await writeMissingSplitStart();
}

asio::awaitable<void> SessionCollector::closeDanglingSpans(uint64_t run) {
    auto store = store_;
    auto readStarts = [store] { return store->danglingSessionStarts(); };
    Attempt<std::vector<EventStore::DanglingStart>> starts = co_await tryBlocking(std::move(readStarts));
    if (!starts) {
        log_.failure("Could not look for sessions left open", starts.failure());
        co_return;
    }
    if (starts->empty()) co_return;
    auto readHeartbeat = [store] { return store->sessionHeartbeat(); };
    Attempt<std::optional<int64_t>> read = co_await tryBlocking(std::move(readHeartbeat));
    // Without the heartbeat a dangling session still closes, at its next row or now.
    if (!read) log_.failure("Could not read the session heartbeat", read.failure(), LogLevel::notice);
    const std::optional<int64_t> heartbeat = read ? *read : std::nullopt;
    if (!isCurrent(run)) co_return;
    const int64_t now = unixSeconds(clock_->now());
    for (const auto& entry : *starts) {
        if (!isCurrent(run)) break;
        int64_t end = OpenSpan::end(entry.start, heartbeat, now, std::numeric_limits<int64_t>::max(), entry.nextRow);
        if (entry.nextRow) end = std::min(end, *entry.nextRow - 1);
        end = std::min(end, now);
        if (end <= entry.start) continue;
        Attempt<void> closed =
            co_await writeSession(SessionMarker::activeEnd, uncleanExitReason, instantFromUnixSeconds(double(end)));
        if (!closed) log_.failure("Could not close a dangling session: %{private}s", closed.failure());
        else logClosedDangling(log_, entry.start);
    }
}

}  // namespace morrowlake
