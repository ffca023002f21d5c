// One import pass of the Claude inbox reader.

#include <cassert>
#include <exception>
#include <string>

#include "Collectors/Agents/AgentWorkTracker.hpp"
#include "Collectors/Agents/Claude/ClaudeInboxCollector.hpp"
#include "Collectors/Agents/Claude/ClaudeInboxFiles.hpp"
#include "Core/Agents/AgentImport.hpp"
#include "Core/Agents/AgentImportCommit.hpp"
#include "Core/Agents/Claude/InboxLock.hpp"
#include "Core/Events/CaptureExclusions.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/Log.hpp"
#include "Platform/Linux/Files/FileStatus.hpp"

namespace morrowlake {

namespace {

// The stored position: the current key, else the older plain offset (for whatever file comes next).
std::optional<ClaudeInboxCheckpoint> loadCheckpoint(CollectorStateStore& state) {
    if (auto stored = state.json<ClaudeInboxCheckpoint>(ClaudeInboxCollector::checkpointKey)) return stored;
    if (auto offset = state.integer(CollectorStateKeys::claudeInboxOffset)) {
        return ClaudeInboxCheckpoint{std::nullopt, *offset < 0 ? 0 : *offset, std::nullopt, std::nullopt};
    }
    return std::nullopt;
}

}  // namespace

void ClaudeInboxCollector::passFailed(const std::exception_ptr& failure) {
    assert(isOnStrand());
    importFailed_ = true;
    if (isStarted()) status_ = CollectorStatus::makeError("Could not save agent activity; will retry");
    Log::collectors().failure("Could not import Claude activity; input retained for retry", failure);
}

// Store calls are named lambdas moved into `tryBlocking` (coroutine rules, docs/ARCHITECTURE.md).
asio::awaitable<void> ClaudeInboxCollector::ingestOnce(Self self) {
    if (self->stopped_) co_return;  // a pass queued before the stop
    self->passCountSeen_.store(++self->ingestionPassCount_);
    const int64_t generation = self->generation_;

    if (!self->loadedCheckpoint_) {
        if (self->state_) {
            auto state = self->state_;
            auto load = [state] { return loadCheckpoint(*state); };
            const Attempt<std::optional<ClaudeInboxCheckpoint>> stored = co_await self->tryBlocking(std::move(load));
            if (!stored) {
                self->passFailed(stored.failure());
                co_return;
            }
            if (*stored) self->checkpoint_ = **stored;
        }
        self->loadedCheckpoint_ = true;
    }

    bool hasInput = false;
    try {
        hasInput = ClaudeInboxFiles::hasInput(self->fileURL_);
    } catch (const std::exception&) {
        self->passFailed(std::current_exception());
        co_return;
    }
    if (!hasInput) {
        self->setOffset(0);
        self->importFailed_ = false;
        if (self->isStarted()) self->status_ = CollectorStatus::makeRunning();
        co_return;
    }

    const std::filesystem::path lock = InboxLock::lockURL(self->fileURL_);
    const bool acquired = co_await InboxLock::acquire(lock, InboxLock::timeoutSeconds, InboxLock::staleAfterSeconds);
    if (!acquired) {
        self->importFailed_ = true;
        if (self->isStarted()) self->status_ = CollectorStatus::makeNotice("Inbox busy; will retry");
        co_return;
    }
    if (self->stopped_) {
        InboxLock::release(lock);
        co_return;
    }

    // Under the lock and without suspending: the hook script waits at most about 2 seconds.
    std::optional<ClaudeInboxFiles::Read> read;
    try {
        read = ClaudeInboxFiles::prepare(self->fileURL_, self->checkpoint_);
    } catch (const std::exception&) {
        InboxLock::release(lock);
        self->passFailed(std::current_exception());
        co_return;
    }
    InboxLock::release(lock);
    if (!read) {
        self->importFailed_ = false;
        co_return;
    }

    AgentImport batch;
    try {
        if (!self->paused_ && self->generation_ == generation) {
            for (const ClaudeHookEvent& event : read->result.events) {
                switch (event.kind()) {
                    case ClaudeHookEvent::Kind::userPromptSubmit:
                        batch.prompts.push_back(AgentImport::prompt(tool, event.cwd, event.sessionID, event.ts));
                        if (self->agents_) {
                            batch.actions.push_back(
                                AgentImport::Action::begin(tool, event.cwd, event.sessionID, event.ts, true));
                        }
                        break;
                    case ClaudeHookEvent::Kind::stop:
                    case ClaudeHookEvent::Kind::stopFailure:
                    case ClaudeHookEvent::Kind::sessionEnd:
                        if (self->agents_) batch.actions.push_back(AgentImport::Action::end(tool, event.sessionID, event.ts));
                        break;
                    case ClaudeHookEvent::Kind::other: break;
                }
            }
        }
        if (self->state_ && read->checkpoint != self->checkpoint_) {
            batch.checkpoints[checkpointKey] = Trim::compactJSON(nlohmann::json(read->checkpoint));
            batch.checkpoints[CollectorStateKeys::claudeInboxOffset] =
                read->staged ? "0" : std::to_string(read->checkpoint.offset);
        }
    } catch (const std::exception&) {
        self->passFailed(std::current_exception());
        co_return;
    }

    if (self->state_ && (!batch.prompts.empty() || !batch.actions.empty())) {
        auto state = self->state_;
        auto windows = [state] { return state->captureExclusions(tool); };
        const Attempt<CaptureExclusions> exclusions = co_await self->tryBlocking(std::move(windows));
        if (!exclusions) {
            self->passFailed(exclusions.failure());
            co_return;
        }
        batch = batch.excluding(*exclusions);
    }

    const double timeout = self->agents_ ? self->agents_->importTimeout() : defaultCommitTimeout;
    if (self->stopped_) co_return;
    if (self->paused_ || self->generation_ != generation) {
        batch.prompts.clear();
        batch.actions.clear();
    }

    auto store = self->store_;
    auto commit = [store, batch, timeout] { AgentImportCommit(store->database()).commit(batch, timeout); };
    const Attempt<void> committed = co_await self->tryBlocking(std::move(commit));
    if (!committed) {
        self->passFailed(committed.failure());
        co_return;
    }
    self->checkpoint_ = read->checkpoint;
    self->setOffset(read->checkpoint.offset);
    if (read->more) self->ingesting_.requestPass();  // the read is bounded; the rest comes next

    bool removed = false;
    try {
        removed = ClaudeInboxFiles::removeCommitted(*read);
    } catch (const std::exception&) {
        self->passFailed(std::current_exception());
        co_return;
    }
    if (removed) {
        self->setOffset(0);
        auto inbox = platform::files::FileStatus::read(self->fileURL_.string());
        if (inbox && inbox->size > 0) self->ingesting_.requestPass();
    }
    if (self->isStarted()) self->status_ = CollectorStatus::makeRunning();
    self->importFailed_ = false;

    if (self->agents_ && !batch.actions.empty()) co_await self->agents_->refreshAfterImport();
    if (self->isStarted() && inode(self->fileURL_) != self->watchedInode_) self->armWatcher();
}

}  // namespace morrowlake
