#include "Collectors/Agents/AgentWorkTracker.hpp"

#include <exception>
#include <utility>

#include "Core/Concurrency/TimerLoop.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/CaptureRules/PathFilter.hpp"

namespace morrowlake {

// Store calls are named lambdas moved into `tryBlocking` (coroutine rules, docs/ARCHITECTURE.md).

AgentWorkTracker::AgentWorkTracker(ActorContext context, std::shared_ptr<AgentWorkStore> store,
                                   std::shared_ptr<const Clock> clock, double timeout)
    : Actor(std::move(context)), store_(std::move(store)), clock_(std::move(clock)), timeout_(timeout) {}

bool AgentWorkTracker::isTemporary(const std::string& folder) {
    const Environment environment = processEnvironment();
    if (AppPaths::allowsTemporaryRoots(environment)) return false;
    return PathFilter::isTemporaryLocation(folder, currentHomeDirectory(), environment);
}

asio::awaitable<void> AgentWorkTracker::refresh(Self self) {
    auto store = self->store_;
    auto read = [store] { return store->openWork(); };
    Attempt<std::vector<AgentWork>> work = co_await self->tryBlocking(std::move(read));
    if (!work) {
        Log::collectors().failure("Could not read open agent work", work.failure(), LogLevel::notice);
        co_return;  // the previous list stays
    }
    std::vector<AgentSpan> spans;
    spans.reserve(work->size());
    for (const AgentWork& w : *work) spans.push_back(AgentSpan{w.tool, w.workdir, w.startTs});
    if (spans == self->open_) co_return;
    self->open_ = std::move(spans);
    self->observers_.publish(self->open_);
}

asio::awaitable<void> AgentWorkTracker::sweepPass(Self self) {
    auto store = self->store_;
    const Instant now = self->clock_->now();
    const double timeout = self->timeout_;
    auto close = [store, now, timeout] { return store->closeStale(now, timeout); };
    Attempt<std::vector<AgentWork>> closed = co_await self->tryBlocking(std::move(close));
    if (!closed) {
        Log::collectors().failure("Agent work sweep failed", closed.failure(), LogLevel::debug);
        co_return;
    }
    if (closed->empty()) co_return;
    Log::collectors().notice("Closed %{public}ld stale agent work interval(s)", {static_cast<long>(closed->size())});
    co_await refresh(self);
}

asio::awaitable<void> AgentWorkTracker::start(double sweepInterval) {
    return onStrand([](Self self, double interval) -> asio::awaitable<void> {
        co_await sweepPass(self);
        co_await refresh(self);
        if (self->sweepTask_) self->sweepTask_->cancel();
        self->sweepTask_ = TimerLoop<AgentWorkTracker>::start(
            asio::any_io_executor(self->strand()), *self->context().timers, self->weak_from_this(),
            [interval] { return interval; }, &AgentWorkTracker::sweepPass);
    }(shared_from_this(), sweepInterval));
}

asio::awaitable<void> AgentWorkTracker::stop() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        if (self->sweepTask_) self->sweepTask_->cancel();
        self->sweepTask_.reset();
        co_return;
    }(shared_from_this()));
}

asio::awaitable<void> AgentWorkTracker::refreshAfterImport() {
    return onStrand([](Self self) -> asio::awaitable<void> { co_await refresh(self); }(shared_from_this()));
}

asio::awaitable<void> AgentWorkTracker::suspend(std::string tool) {
    return onStrand([](Self self, std::string tool) -> asio::awaitable<void> {
        auto store = self->store_;
        const Instant now = self->clock_->now();
        const double timeout = self->timeout_;
        auto close = [store, tool, now, timeout] { store->closeOpen(tool, now, timeout); };
        Attempt<void> closed = co_await self->tryBlocking(std::move(close));
        if (!closed) {
            Log::collectors().failure("Could not close paused agent work", closed.failure());
            co_return;
        }
        co_await refresh(self);
    }(shared_from_this(), std::move(tool)));
}

asio::awaitable<void> AgentWorkTracker::begin(std::string tool, std::optional<std::string> workdir,
                                              std::optional<std::string> sessionID, Instant at, bool countsPrompt) {
    return onStrand([](Self self, std::string tool, std::optional<std::string> workdir,
                       std::optional<std::string> sessionID, Instant at, bool countsPrompt) -> asio::awaitable<void> {
        if (!workdir || workdir->empty()) co_return;
        const std::string folder = *workdir;
        auto probe = [folder] { return isTemporary(folder); };
        const bool temporary = co_await self->blocking(std::move(probe));
        if (temporary) {
            if (!self->warnedAboutTemporaryWorkdir_) {
                self->warnedAboutTemporaryWorkdir_ = true;
                Log::collectors().debug("An agent was working in a temporary location; not recording it as a place");
            }
            co_return;
        }
        auto store = self->store_;
        const double timeout = self->timeout_;
        auto open = [store, tool, folder, sessionID, at, countsPrompt, timeout] {
            store->begin(tool, folder, sessionID, at, countsPrompt, timeout);
        };
        Attempt<void> opened = co_await self->tryBlocking(std::move(open));
        if (!opened) {
            Log::collectors().failure("Could not open an agent work interval: %{private}s", opened.failure());
            co_return;
        }
        co_await refresh(self);
    }(shared_from_this(), std::move(tool), std::move(workdir), std::move(sessionID), at, countsPrompt));
}

asio::awaitable<void> AgentWorkTracker::touch(std::string tool, std::optional<std::string> sessionID, Instant at) {
    return onStrand([](Self self, std::string tool, std::optional<std::string> sessionID,
                       Instant at) -> asio::awaitable<void> {
        auto store = self->store_;
        const double timeout = self->timeout_;
        auto extend = [store, tool, sessionID, at, timeout] { return store->touch(tool, sessionID, at, timeout); };
        Attempt<bool> wasOpen = co_await self->tryBlocking(std::move(extend));
        if (!wasOpen) {
            Log::collectors().failure("Could not extend an agent work interval: %{private}s", wasOpen.failure());
            co_return;
        }
        if (*wasOpen) co_await refresh(self);
    }(shared_from_this(), std::move(tool), std::move(sessionID), at));
}

asio::awaitable<void> AgentWorkTracker::end(std::string tool, std::optional<std::string> sessionID, Instant at) {
    return onStrand([](Self self, std::string tool, std::optional<std::string> sessionID,
                       Instant at) -> asio::awaitable<void> {
        auto store = self->store_;
        const double timeout = self->timeout_;
        auto close = [store, tool, sessionID, at, timeout] { store->end(tool, sessionID, at, timeout); };
        Attempt<void> closed = co_await self->tryBlocking(std::move(close));
        if (!closed) {
            Log::collectors().failure("Could not close an agent work interval: %{private}s", closed.failure());
            co_return;
        }
        co_await refresh(self);
    }(shared_from_this(), std::move(tool), std::move(sessionID), at));
}

asio::awaitable<void> AgentWorkTracker::sweep() {
    return onStrand([](Self self) -> asio::awaitable<void> { co_await sweepPass(self); }(shared_from_this()));
}

asio::awaitable<std::vector<AgentSpan>> AgentWorkTracker::openSpansNow() {
    return onStrand([](Self self) -> asio::awaitable<std::vector<AgentSpan>> { co_return self->open_; }(
        shared_from_this()));
}

asio::awaitable<LatestStream<std::vector<AgentSpan>>> AgentWorkTracker::openSpansStream() {
    return onStrand([](Self self) -> asio::awaitable<LatestStream<std::vector<AgentSpan>>> {
        co_return self->observers_.subscribe(self->open_);
    }(shared_from_this()));
}

}  // namespace morrowlake
